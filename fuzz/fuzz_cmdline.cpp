// dsplink's command line from arbitrary argument lists: the input is split
// on NUL bytes into arguments. A parse that succeeds must have kept every
// limit the tool promises before anything reaches a unit; a refusal must say
// why in one line.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QStringList>

#include "cli/commandline.h"
#include "cli/helptexts.h"
#include "cli/valuepath.h"
#include "fuzz/fuzzapp.h"

using namespace Cli;
using Fuzz::check;

namespace {

// True only for a finite v with lo <= v <= hi, so a NaN or an infinity never passes, whatever the
// bounds.
bool finiteIn(double v, double lo, double hi)
{
    return std::isfinite(v) && v >= lo && v <= hi;
}

// Checks the global options of an accepted parse: the wait and every simulation value within
// bounds, packet lists without repeats, and no simulation value set unless --simulate was given.
void checkOptions(const Options &o)
{
    check(o.waitMs >= 0 && o.waitMs <= 3600 * 1000, "--wait outside 0 ... 3600 s");
    const SimOptions &sim = o.sim;
    check(sim.latencyMs >= 0 && sim.latencyMs <= 60000, "--sim-latency outside 0 ... 60000 ms");
    // -1 is let through as the "not given" value, the same one the check without --simulate below
    // requires.
    check(sim.loaderDelayMs >= -1 && sim.loaderDelayMs <= 600000, "--sim-loader-delay outside 0 ... 600000 ms");
    // The drop and corrupt lists are checked alike. Packet numbers count from 1, and a repeat
    // shows as indexOf finding an earlier position: in {3, 5, 3}, indexOf(3) is 0, so index 2
    // fails.
    for (const QList<int> *packets : { &sim.drop, &sim.corrupt }) {
        for (int i = 0; i < packets->size(); ++i) {
            check(packets->at(i) >= 1, "a packet number below 1");
            check(packets->indexOf(packets->at(i)) == i, "a packet number listed twice");
        }
    }
    // Late replies are (packet, delay) pairs. Each packet may appear once, so each pair is
    // compared with every pair before it.
    for (int i = 0; i < sim.late.size(); ++i) {
        check(sim.late.at(i).first >= 1, "a late reply to a packet below 1");
        check(sim.late.at(i).second >= 0 && sim.late.at(i).second <= 60000, "a late delay outside 0 ... 60000 ms");
        for (int j = 0; j < i; ++j)
            check(sim.late.at(j).first != sim.late.at(i).first, "a late packet listed twice");
    }
    for (const QList<int> *times : { &sim.plugAtMs, &sim.unplugAtMs })
        for (int ms : *times)
            check(ms >= 0 && ms <= 86400 * 1000, "a plug time outside 0 ... 86400 s");
    // One time may not hold both a plug-in and a pull-out; plug-in times are looked up among the
    // pull-out times.
    for (int ms : sim.plugAtMs)
        check(!sim.unplugAtMs.contains(ms), "a plug-in and a pull-out at the same time");
    check(sim.loaderFault.isEmpty() || SimOptions::loaderFaultNames().contains(sim.loaderFault),
          "an unknown loader fault");
    // Without --simulate every virtual-unit value must keep its default: empty lists, zero
    // latency, loader delay -1, no fault name and no model id.
    if (!sim.simulate) {
        check(sim.stateFile.isEmpty() && sim.latencyMs == 0 && sim.drop.isEmpty() && sim.corrupt.isEmpty()
                  && sim.late.isEmpty() && sim.plugAtMs.isEmpty() && sim.unplugAtMs.isEmpty()
                  && sim.loaderDelayMs == -1 && sim.loaderFault.isEmpty() && !sim.modelId,
              "a virtual-unit option without --simulate");
    }
}

// Channels are 0-based here, while the messages give the 1-based numbers users type.
void checkChannel(int channel)
{
    check(channel >= 0 && channel < kMaxChannels, "a channel outside 1 ... 12");
}

// The three unit-wide targets are checked and left first. Every other target needs a valid channel
// and then its own value ranges.
void checkSet(const SetRequest &s)
{
    switch (s.target) {
    case SetTarget::MainVolume:
        // The main volume must also be whole: floor(2.5) is 2, so 2.5 fails while -12 passes.
        check(finiteIn(s.value, kMainVolumeMin, kMainVolumeMax) && s.value == std::floor(s.value),
              "a main volume that is not a whole number in -40 ... 6");
        return;
    case SetTarget::MainMute:
        return;
    case SetTarget::Source:
        check(s.source >= 0 && s.source < sourceNames().size(), "a source outside the five");
        return;
    default:
        break;
    }
    checkChannel(s.channel);
    switch (s.target) {
    case SetTarget::Volume:
        check(finiteIn(s.value, kVolumeMin, kVolumeMax), "a volume outside -40 ... 6 dB");
        break;
    case SetTarget::Delay:
        check(finiteIn(s.value, 0.0, kDelayMaxMs), "a delay outside 0 ... 10 ms");
        break;
    case SetTarget::Phase:
        check(s.value == 0.0 || s.value == 180.0, "a phase other than 0 or 180");
        break;
    // Route inputs must be 0-based, below kMaxInputs and strictly ascending. {0, 2, 5} passes; {2,
    // 2} and {3, 1} fail.
    case SetTarget::Route:
        for (int i = 0; i < s.inputs.size(); ++i) {
            check(s.inputs.at(i) >= 0 && s.inputs.at(i) < kMaxInputs, "an input outside 1 ... 8");
            check(i == 0 || s.inputs.at(i - 1) < s.inputs.at(i), "inputs not ascending or repeated");
        }
        break;
    // EQ bands, the high-pass and the low-pass share one check. A band index must be below
    // kBandCount, while the high-pass must sit at index 31 and the low-pass at 32.
    case SetTarget::Band:
    case SetTarget::HighPass:
    case SetTarget::LowPass: {
        if (s.target == SetTarget::Band)
            check(s.band >= 0 && s.band < kBandCount, "an EQ band outside 1 ... 31");
        else
            check(s.band == (s.target == SetTarget::HighPass ? 31 : 32), "a crossover on the wrong band index");
        // An edit must set at least one field; an edit that names a band and nothing else is
        // refused.
        check(s.freq || s.gain || s.q || s.enable || s.slopeIndex || s.filterType, "a band edit that sets nothing");
        if (s.freq)
            check(*s.freq >= kFreqMin && *s.freq <= kFreqMax, "a frequency outside 20 ... 20000 Hz");
        if (s.gain)
            check(finiteIn(*s.gain, kGainMin, kGainMax), "a gain outside -18 ... 12 dB");
        if (s.q)
            check(finiteIn(*s.q, kQMin, kQMax), "a Q outside 0.7 ... 9");
        if (s.slopeIndex)
            check(*s.slopeIndex >= 0 && *s.slopeIndex <= kSlopeIndexMax, "a slope outside 0 ... 48 dB per octave");
        if (s.filterType)
            check(*s.filterType >= 0 && *s.filterType < filterTypeNames().size(), "an unknown filter type");
        // A crossover may take frequency, slope and type, but no gain, Q or enable. An EQ band may
        // take frequency, gain, Q and enable, but no slope or type.
        const bool crossover = s.target != SetTarget::Band;
        check(crossover ? !s.gain && !s.q && !s.enable : !s.slopeIndex && !s.filterType,
              "an option that does not belong to this filter");
        break;
    }
    default:
        break;
    }
}

// Checks a parsed request as a whole: the options, a help topic that exists, and then, unless help
// or the version was asked for, the fields of the chosen command.
void checkRequest(const Request &r)
{
    checkOptions(r.options);
    check(r.options.helpTopic.isEmpty() || Help::find(r.options.helpTopic), "help on a command that does not exist");
    // Help and version output need no command, so no command fields are checked for them.
    if (r.options.help || r.options.version)
        return;
    switch (r.command) {
    case Command::None:
        Fuzz::fail("a parse without a command succeeded");
    case Command::Dump:
        check(!r.dumpFile.isEmpty(), "dump to an empty file name");
        break;
    case Command::Upgrade:
        check(!r.upgradeFile.isEmpty(), "upgrade from an empty file name");
        break;
    case Command::Restore:
        check(!r.restoreFile.isEmpty(), "restore from an empty file name");
        break;
    case Command::Show:
        if (r.showChannel != -1)
            checkChannel(r.showChannel);
        break;
    case Command::Get: {
        // A get path has one to three steps, as in ch5.band12.gain. A channel found in it must be
        // valid; -1 means a unit-wide value and is not checked.
        check(!r.getPath.isEmpty() && r.getPath.size() <= 3, "a get name of no or too many steps");
        const int channel = valuePathChannel(r.getPath);
        if (channel != -1)
            checkChannel(channel);
        break;
    }
    case Command::Set:
        checkSet(r.set);
        break;
    case Command::Response: {
        const ResponseRequest &x = r.response;
        checkChannel(x.channel);
        check(finiteIn(x.from, kResponseMinHz, kResponseMaxHz) && finiteIn(x.to, kResponseMinHz, kResponseMaxHz),
              "a response range outside 1 ... 96000 Hz");
        check(x.points >= 1 && x.points <= kResponseMaxPoints, "response points outside 1 ... 10000");
        // One point needs no range. More points need from below to, so a range of 1000 to 20 Hz
        // fails.
        check(x.points == 1 || x.from < x.to, "a response range upside down");
        break;
    }
    case Command::Scene: {
        const SceneRequest &s = r.scene;
        // Export and import take the current and all-slots markers as well as slots 0 to
        // kSlotCount-1. The other scene actions take only a numbered slot.
        const bool transfer = s.action == SceneAction::Export || s.action == SceneAction::Import;
        if (transfer) {
            check((s.slot >= 0 && s.slot < kSlotCount) || s.slot == kSlotCurrent || s.slot == kSlotAll,
                  "a scene transfer slot outside 1 ... 10, current and all");
            check(!s.path.isEmpty(), "a scene transfer with an empty file or folder name");
        } else {
            check(s.slot >= 0 && s.slot < kSlotCount, "a scene slot outside 1 ... 10");
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

// Fuzzer entry. Each NUL byte ends an argument: "set\0ch1" gives two arguments, a trailing NUL
// adds an empty one, and an empty input gives none. A refusal must carry a reason, an acceptance
// must carry none, and an accepted request is then checked field by field.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList arguments;
    if (size > 0) {
        const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
        for (const QByteArray &part : bytes.split('\0'))
            arguments << QString::fromUtf8(part);
    }
    const ParseResult result = parseCommandLine(arguments);
    if (!result.ok) {
        check(!result.error.isEmpty(), "a refused command line without a reason");
        // The reason is checked character by character. Control characters, line feeds among them,
        // and Unicode line or paragraph separators would break the one-line rule.
        for (const QChar c : result.error)
            check(c.category() != QChar::Other_Control && c != QChar::LineSeparator && c != QChar::ParagraphSeparator,
                  "a reason of more than one line, or with control characters in it");
        return 0;
    }
    check(result.error.isEmpty(), "an accepted command line with a reason to refuse it");
    checkRequest(result.request);
    return 0;
}
