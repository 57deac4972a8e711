// A parameter block of arbitrary bytes as a unit may report it, taken in by
// the session as after a complete read, then read through everything that
// shows it: the parameter model and its channel handles, the raw block,
// speaker types, delay conversions, the unit's identity, `dsplink show` as
// text and JSON, and the response computation. Whatever the block holds
// (NaN, infinities, huge numbers, unknown codes), every reading must be
// sensible: the JSON valid, responses finite, out-of-range indexes read as 0,
// and no undefined behaviour on the way.
//
// Input: the block's bytes (a shorter input replaces the start of the
// virtual unit's default block, so that mutations of any size land in a
// block of the right length).
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "cli/commandline.h"
#include "cli/showreport.h"
#include "cli/speakernames.h"
#include "fuzz/fuzzapp.h"
#include "fuzz/unitlessmodel.h"
#include "link/cmdcode.h"
#include "link/datatransfer.h"
#include "link/dspdevice.h"
#include "model/datamanager.h"
#include "model/delayunitconver.h"
#include "model/devmanager.h"
#include "unitdata/dspconfig.h"
#include "unitdata/paramlimits.h"
#include "model/outputchannel.h"
#include "model/response.h"
#include "model/speakertypes.h"

using Fuzz::check;

namespace {

// Fixture holding the default block for 12 outputs and 8 inputs. Each fuzz input is copied over a
// copy of these bytes.
struct Rig : Fuzz::UnitlessModel
{
    QByteArray defaults;

    Rig()
    {
        DspConfig block;
        makeDefaultConfig(block, 12, 8);
        defaults = block.bytes();
    }
};

Rig &rig()
{
    static Rig *instance = new Rig; // kept to the end: the session's threads must not be torn down at exit
    return *instance;
}

// Indexes every reader must survive: negatives, the int extremes, a large number, and values near
// the ends of the channel and band ranges.
const int kOddIndexes[] = { -1, INT_MIN, INT_MAX, 1000, 12, 13, 33, 34 };

// What a whole-Hz reading of a stored frequency may show: 0 for a value that
// is not a number, else the nearest whole number, kept to the int range.
bool sensibleWholeHz(int shown, float stored)
{
    // A stored NaN or infinity must show as 0.
    if (!std::isfinite(stored))
        return shown == 0;
    const double nearest = std::nearbyint(double(stored));
    // Stored values beyond the int range show clamped: 3e9 must read INT_MAX and -3e9 INT_MIN.
    if (nearest >= double(INT_MAX))
        return shown == INT_MAX;
    if (nearest <= double(INT_MIN))
        return shown == INT_MIN;
    // Within range a shown value must lie within half a hertz. Stored 1000.4 allows only 1000,
    // while 1000.5 allows both 1000 and 1001, so either rounding passes.
    return std::fabs(double(shown) - double(stored)) <= 0.5;
}

// Every model reading taken with an odd channel, band or input index must give zero, false or no
// handle instead of reading from the block.
void checkOutOfRange(const DataManager &model)
{
    for (int ch : kOddIndexes) {
        check(model.channelVolume(ch) == 0.0 && model.channelDelay(ch) == 0.0 && model.channelPhase(ch) == 0.0
                  && !model.channelOn(ch) && !model.eqBypass(ch) && model.speakerType(ch) == 0,
              "a channel out of range reads other than 0");
        check(model.bandGain(ch, 0) == 0.0 && model.bandFreq(ch, 0) == 0 && model.bandQ(ch, 0) == 0.0
                  && model.bandEnable(ch, 0) == 0.0 && model.bandKind(ch, 0) == 0 && !model.isRouted(ch, 0),
              "a band of a channel out of range reads other than 0");
        check(model.channel(ch) == nullptr || (ch >= 0 && ch < model.allChannels().size()),
              "a channel handle for a number out of range");
        // Odd values that are also valid band indexes, such as 12 and 13, are skipped, because
        // they name real bands of channel 0.
        if (ch < 0 || ch > DspLayout::kBandIndexMax) {
            check(model.bandGain(0, ch) == 0.0 && model.bandFreq(0, ch) == 0 && model.bandQ(0, ch) == 0.0
                      && model.bandEnable(0, ch) == 0.0 && model.bandKind(0, ch) == 0,
                  "a band index out of range reads other than 0");
        }
        // Here the odd value is the input index of channel 0, which must never read as routed.
        check(!model.isRouted(0, ch), "an input out of range reads as routed");
    }
}

// Compares one channel three ways: the handle against the model, the model against the block's
// values passed through ParamLimits, and the band readings against flatViewBand of the block and
// the default block.
void checkChannelReadings(const DataManager &model, const DspConfig &block, const DspConfig &flat, int ch)
{
    const OutputChannel *handle = model.channel(ch);
    check(handle && handle->index() == ch, "no handle for a channel of the family");
    // NaN never equals itself, so two NaN readings count as the same here.
    auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    check(same(handle->volume(), model.channelVolume(ch)) && same(handle->delay(), model.channelDelay(ch))
              && same(handle->phase(), model.channelPhase(ch)) && handle->speakerType() == model.speakerType(ch),
          "a channel handle reads other values than the model");
    // What a unit's block holds is shown as the unit accepts it: finite, within the limits.
    check(model.channelVolume(ch) == ParamLimits::limitedVolume(block.volume(ch))
              && model.channelDelay(ch) == ParamLimits::limitedDelay(block.delay(ch))
              && model.channelPhase(ch) == ParamLimits::limitedPhase(block.phase(ch)),
          "the model reads other values than the block holds, limited");

    // Walks every band index up to kBandIndexMax, the crossover slots included.
    for (int band = 0; band <= DspLayout::kBandIndexMax; ++band) {
        const EqBand shown = flatViewBand(block, flat, ch, band);
        const EqBand limited = ParamLimits::limited(band, shown);
        // Frequencies show as whole hertz, so they are compared with sensibleWholeHz and must also
        // fall within kFreqMin to kFreqMax.
        check(sensibleWholeHz(model.bandFreq(ch, band), limited.freq) && model.bandFreq(ch, band) >= ParamLimits::kFreqMin
                  && model.bandFreq(ch, band) <= ParamLimits::kFreqMax,
              "a frequency shown far from the stored one, or outside the limits");
        check(model.bandGain(ch, band) == double(limited.gain) && model.bandQ(ch, band) == double(limited.q)
                  && std::isfinite(model.bandGain(ch, band)) && std::isfinite(model.bandQ(ch, band)),
              "a gain or Q shown other than the stored one, limited");
        // The handle must give the same five band readings as the model for the same channel and
        // band.
        check(handle->freq(band) == model.bandFreq(ch, band) && same(handle->gain(band), model.bandGain(ch, band))
                  && same(handle->q(band), model.bandQ(ch, band)) && same(handle->enable(band), model.bandEnable(ch, band))
                  && handle->kind(band) == model.bandKind(ch, band),
              "a channel handle reads another band than the model");
        // Whatever the block stores, a crossover band must show the fixed kCrossoverGain.
        if (DspLayout::isCrossoverBand(band))
            check(model.bandGain(ch, band) == double(DspLayout::kCrossoverGain), "a crossover gain that is not -3");
    }

    // Speaker types: unknown codes show as the first row.
    const int type = model.speakerType(ch);
    // An unknown code shows as the first row. The row's name must map back to the same code
    // through speakerTypeCode.
    const SpeakerTypeRow &row = SpeakerTypes::row(type);
    check(row.code >= 0 && row.code < SpeakerTypes::kCount && row.name, "a speaker row outside the table");
    check((type >= 0 && type < SpeakerTypes::kCount) ? row.code == type : row.code == 0,
          "an unknown speaker type not shown as NOTUSED");
    check(speakerTypeCode(QString::fromLatin1(SpeakerTypes::name(type))) == row.code, "a speaker name that does not read back");

    // Delay conversions: the stored delay, whatever it is, shows within 0 ... 10 ms in every unit.
    delayUnitConver converter;
    // The converter is fed the model's delay and then set to each unit from milliseconds to
    // inches. perMs scales the limit for each unit, so the limit in centimetres is kMaxMs times
    // kCmPerMs.
    converter.setMs(model.channelDelay(ch));
    for (int unit = delayUnitConver::Milliseconds; unit <= delayUnitConver::Inches; ++unit) {
        converter.setUnit(unit);
        const double perMs = unit == delayUnitConver::Centimetres ? delayUnitConver::kCmPerMs
                           : unit == delayUnitConver::Inches      ? delayUnitConver::kInchPerMs
                                                                   : 1.0;
        const double ms = converter.ms();
        const double value = converter.valueInUnit();
        check(std::isfinite(ms) && ms >= 0.0 && ms <= delayUnitConver::kMaxMs, "a delay shown outside 0 ... 10 ms");
        check(std::isfinite(value) && value >= 0.0 && value <= delayUnitConver::kMaxMs * perMs + 1e-9,
              "a delay shown outside its unit's range");
        // Writing the shown value back must give the same milliseconds to within 1e-9.
        converter.setFromUnit(value);
        check(std::fabs(converter.ms() - ms) < 1e-9, "a shown delay that does not read back");
        // Stored values typed back in any unit stay within range too.
        converter.setFromUnit(model.channelVolume(ch));
        check(converter.ms() >= 0.0 && converter.ms() <= delayUnitConver::kMaxMs, "a typed delay outside 0 ... 10 ms");
        // Puts the shown delay back, so each unit starts from the same value.
        converter.setMs(ms);
    }
}

// Evaluates the channel's response at the ends of the allowed range, at three fixed frequencies,
// and at the frequency of each filter that shapes the curve. A non-finite total first prints every
// non-finite filter term to stderr, then fails.
void checkResponse(const DataManager &model, int ch)
{
    const Response::ChannelFilters filters = Response::channelFilters(model, ch);
    // The ends of what `dsplink response` allows, and where each filter that
    // shapes the curve acts (a sum is finite only when every part is).
    QVector<double> frequencies = { Cli::kResponseMinHz, 20.0, 1000.0, 24000.0, Cli::kResponseMaxHz };
    for (int slot = 0; slot < Response::kSlotCount; ++slot) {
        const Response::Filter &f = filters[slot];
        // Slots from kHighPassSlot on shape the curve once enabled. EQ slots also need a non-zero
        // gain.
        const bool shapes = slot >= Response::kHighPassSlot ? f.enable != 0.0 : f.enable != 0.0 && f.gain != 0.0;
        if (shapes && std::isfinite(f.freq) && f.freq >= Cli::kResponseMinHz && f.freq <= Cli::kResponseMaxHz)
            frequencies.append(f.freq);
    }
    for (double f : frequencies) {
        if (std::isfinite(Response::channelDb(filters, f)))
            continue;
        for (int slot = 0; slot < Response::kSlotCount; ++slot) {
            const Response::Filter &x = filters[slot];
            const double db = Response::filterDb(slot, x, f);
            if (!std::isfinite(db))
                std::fprintf(stderr, "CH%d slot %d (enable %g, freq %g, gain %g, q %g) at %g Hz: %g dB\n", ch + 1,
                             slot, x.enable, x.freq, x.gain, x.q, f, db);
        }
        Fuzz::fail("a channel's response is not a number");
    }
    // The order comes from the high-pass slot's enable value and the display type from the
    // low-pass slot's Q. Both must fall within their tables, even for odd stored values.
    const int order = Response::crossoverOrder(filters[Response::kHighPassSlot].enable);
    check(order >= 0 && order <= Response::kMaxCrossoverOrder, "a crossover order outside 0 ... 8");
    const int type = Response::crossoverDisplayType(filters[Response::kLowPassSlot].q);
    check(type >= 0 && type < DspLayout::kCrossoverTypeCount, "a crossover type outside the three");
}

QJsonObject parsedJson(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // The output must parse without error, and its top level must be an object.
    check(error.error == QJsonParseError::NoError && document.isObject(), "dsplink show --json is not valid JSON");
    return document.object();
}

// Checks `show --json` against the active family: one channel per output, every source, speaker
// and filter type by a known name, slopes in kSlopeStep steps up to kSlopeIndexMax steps, and all
// 31 bands. The text form must start with the main volume and hold one "\nCH" per output.
void checkShow(const DataManager &model, const DevManager &registry)
{
    const QJsonObject root = parsedJson(ShowReport::json(model, registry));
    check(Cli::sourceNames().contains(root.value(QStringLiteral("source")).toString()), "a source shown by no name");
    const QJsonArray channels = root.value(QStringLiteral("channels")).toArray();
    check(channels.size() == registry.outputCount(), "not one channel per output shown");
    const QStringList speakers = speakerTypeNames();
    for (const QJsonValue &value : channels) {
        const QJsonObject channel = value.toObject();
        check(speakers.contains(channel.value(QStringLiteral("speaker")).toString()), "a speaker type shown by no name");
        // Sources 0 and 1 offer the family's inputs; any other source offers two.
        const int inputCount = model.source() <= 1 ? registry.inputCount() : 2;
        for (const QJsonValue &input : channel.value(QStringLiteral("inputs")).toArray())
            check(input.toInt() >= 1 && input.toInt() <= inputCount, "a routed input outside the family's inputs");
        for (const char *name : { "highPass", "lowPass" }) {
            const QJsonObject filter = channel.value(QLatin1String(name)).toObject();
            const int slope = filter.value(QStringLiteral("slope")).toInt(-1);
            check(slope >= 0 && slope <= Cli::kSlopeIndexMax * Cli::kSlopeStep && slope % Cli::kSlopeStep == 0,
                  "a crossover slope shown outside 0 ... 48 dB per octave");
            check(Cli::filterTypeNames().contains(filter.value(QStringLiteral("type")).toString()),
                  "a crossover type shown by no name");
        }
        check(channel.value(QStringLiteral("bands")).toArray().size() == DspLayout::kEqBandCount, "not 31 bands shown");
    }
    const QString text = ShowReport::text(model, registry);
    check(text.startsWith(QStringLiteral("main volume: ")), "dsplink show without its first line");
    check(text.count(QStringLiteral("\nCH")) == registry.outputCount(), "dsplink show without one block per channel");
}

void checkIdentity(const DataManager &model, const DspConfig &block)
{
    // Model name and version text are derived from whatever model id the block holds. Both must
    // give text, even for ids with no family.
    const quint32 id = block.modelId();
    const int family = DevManager::familyOfModel(id);
    check(family == DevManager::kNoFamily || (family >= 0 && family < DevManager::kFamilyCount), "a family out of the table");
    check(!DevManager::modelName(id).isEmpty(), "a model without a name");
    check(DevManager::versionText(true, id, block.version()).contains(QStringLiteral("-DSP V")), "a version without its text");
    check(model.currentScene() >= 0 && model.currentScene() < DspLayout::kSceneSlotCount, "a current scene outside 1 ... 10");
    const int selected = model.selectedSlot();
    // The selected slot is -1 or a slot that usedSceneSlots marks as holding a scene.
    check(selected == -1 || (selected >= 0 && selected < DspLayout::kSceneSlotCount && model.usedSceneSlots().value(selected)),
          "a selected slot that holds no scene");
    check(model.usedSceneSlots().size() == DspLayout::kSceneSlotCount, "not ten scene slots");
    check(model.source() >= 0 && model.source() < DspLayout::kSourceCount, "a source outside the five");
}

// Calls each raw accessor with indexes one past each end and with byte offsets across the block's
// edges. The results are added into a volatile so the reads cannot be dropped.
void checkRawBlock(const DspConfig &block)
{
    // Every accessor with indexes in and out of range: no reading beyond the block.
    volatile float sink = 0.0f;
    for (int ch = -1; ch <= DspLayout::kChannelCount; ++ch) {
        for (int source = -1; source <= DspLayout::kSourceCount; ++source) {
            for (int input = -1; input <= DspLayout::kAnalogSlots; ++input) {
                sink = sink + block.mixGain(ch, source, input) + float(block.isMixRouted(ch, source, input));
            }
            for (int inputs : { -1, 0, 8, 14, 40, INT_MAX })
                sink = sink + float(block.mixRouting(ch, source, inputs));
        }
        for (int index = -1; index <= DspLayout::kDigitalMixCount; ++index)
            sink = sink + block.digitalMix(ch, index).gainL;
        sink = sink + block.outputRecord(ch).volume + float(block.speakerTypeAux(ch));
    }
    for (int i = -1; i <= DspLayout::kInputReservedCount; ++i)
        sink = sink + block.inputReserved(i);
    // The offsets include kConfigSize - 3, where a four-byte read would run one byte past the end,
    // and INT_MAX.
    for (int offset : { -4, -1, 0, DspLayout::kConfigSize - 4, DspLayout::kConfigSize - 3, DspLayout::kConfigSize, INT_MAX })
        sink = sink + block.floatAt(offset) + float(block.int32At(offset)) + float(block.uint32At(offset));
    check(block.sceneData().size() == DspLayout::kSceneDataSize, "scene data not 11908 bytes");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApplication();
    rig();
    return 0;
}

// Each input replaces at most kConfigSize bytes at the start of the defaults. A longer input is
// cut, and a shorter one leaves the rest of the default block.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Rig &r = rig();
    QByteArray bytes = r.defaults;
    if (size > 0)
        std::memcpy(bytes.data(), data, std::min(size, size_t(DspLayout::kConfigSize)));

    // As after a load: the family the window and dsplink pick from the block's model id.
    r.registry->setFamily(DevManager::kStartFamily);
    // The slot selection is cleared, so no selection from an earlier input carries over.
    r.session->setSelectedSlot(-1);
    // The bytes arrive as the reply to CMD_READ_CONFIG, taking the same path as a completed read
    // from a unit.
    emit r.session->dataTransfer()->dataRecieved(
        CMD_READ_CONFIG, UCharBuffer(bytes.cbegin(), bytes.cend()));
    const DspConfig &block = r.session->config();
    // The session must store the bytes unchanged; the checks below read from this stored block.
    check(block.bytes() == bytes, "the session did not take the block as it came");
    // The family follows the block's model id. An id with no family keeps kStartFamily, set before
    // the read.
    const int family = DevManager::familyOfModel(r.session->modelId());
    if (family != DevManager::kNoFamily)
        r.registry->setFamily(family);
    // Channel handles are indexed by output, so a family may not have more outputs than the model
    // has channels.
    check(r.registry->outputCount() <= r.model->allChannels().size(), "a family with more outputs than the model has channels");

    checkOutOfRange(*r.model);
    // Only the active family's outputs are read channel by channel.
    for (int ch = 0; ch < r.registry->outputCount(); ++ch) {
        checkChannelReadings(*r.model, block, r.session->defaultConfig(), ch);
        checkResponse(*r.model, ch);
    }
    checkIdentity(*r.model, block);
    checkRawBlock(block);
    checkShow(*r.model, *r.registry);
    return 0;
}
