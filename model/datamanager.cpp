/*
 * Turns the window's reads and edits of output-channel parameters into reads of the device
 * session's live parameter block and writes through that session, and relays the session's
 * signals. Readings go through live() and flat(), which fall back to a static empty block without
 * a session, and ParamLimits clamps them the way the unit would take them back. Each edit creates
 * an EditScope first, even when the edit is then refused. It then checks its channel, band and
 * number, writes, and emits the signals the window follows. EQ edits made on the selected channel
 * spread to the linked set, minus locked channels other than the selected one. The model
 * constructed last is the one instance() returns.
 */
#include "model/datamanager.h"
#include "model/livesettings.h"
#include "model/datamanager_editscope.h"

#include <cmath>
#include <limits>

#include "link/dspdevice.h"
#include "link/dspsessionlimits.h"
#include "link/sessionui.h"
#include "model/channelnames.h"
#include "model/delayunitconver.h"
#include "model/devmanager.h"
#include "unitdata/dspconfig.h"
#include "model/outputchannel.h"
#include "unitdata/paramlimits.h"
#include "model/speakertypes.h"

namespace {
// Every constructor sets this, so a later model replaces an earlier one as instance().
DataManager *g_dataManager = nullptr;

// Q changes smaller than this are the graph's rounding, not an edit.
constexpr double kMinQStep = 0.001;
// A switch value this close to the wanted one counts as already set.
constexpr double kEnableTolerance = 0.01;
// A converter this close to the stored delay already shows it (the block keeps single floats).
constexpr double kDelayTolerance = 1e-5;

// These are the output and input counts assumed when no DevManager registry exists.
constexpr int kFamilyStartOutputs = 12;
constexpr int kFamilyStartInputs = 8;

bool isNumber(double v)
{
    return std::isfinite(v);
}

// A block read from a unit may hold anything: a frequency that is not a
// number reads as 0 Hz, and one beyond the int range stops at its ends
// instead of wrapping round to a frequency of the other sign.
int wholeHz(double f)
{
    if (!std::isfinite(f))
        return 0;
    // Example: 999.6 rounds to 1000; 3e9 gives the largest int and -3e9 the smallest.
    const double whole = std::round(f);
    if (whole >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (whole <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(whole);
}
}

DataManager::DataManager(DSPDevice *session, QObject *parent)
    : QObject(parent), device(session)
{
    // One OutputChannel is built per output the registry reports, or 12 without a registry.
    // validChannel checks both this list and the registry's current count, so a registry that
    // later reports more outputs still cannot index past the list.
    const DevManager *registry = DevManager::instance();
    const int count = registry ? registry->outputCount() : kFamilyStartOutputs;
    channels.reserve(count);
    for (int i = 0; i < count; ++i)
        channels.append(new OutputChannel(i, this));

    // Without a session nothing is connected, and most edits below return early.
    if (device) {
        connect(device, &DSPDevice::dspParaLoaded, this, &DataManager::doDspParaLoaded);
        connect(device, &DSPDevice::micSpectrumChanged, this, &DataManager::micSpectrumChanged);
        connect(device, &DSPDevice::freqSweepChanged, this, &DataManager::freqSweepChanged);
        connect(device, &DSPDevice::speakerStateChanged, this, &DataManager::speakerStateChanged);
    }
    g_dataManager = this;
}

DataManager::~DataManager()
{
    if (g_dataManager == this)
        g_dataManager = nullptr;
}

DataManager *DataManager::instance()
{
    return g_dataManager;
}

// ---------------------------------------------------------------- helpers

const DspConfig &DataManager::live() const
{
    // A static empty block means that readings without a session come from a default-constructed
    // DspConfig rather than a null session.
    static const DspConfig empty;
    return device ? device->config() : empty;
}

const DspConfig &DataManager::flat() const
{
    static const DspConfig empty;
    return device ? device->defaultConfig() : empty;
}

bool DataManager::validChannel(int ch) const
{
    const DevManager *registry = DevManager::instance();
    const int count = registry ? registry->outputCount() : kFamilyStartOutputs;
    // Both limits apply: the registry's count and the number of channel objects actually built.
    return ch >= 0 && ch < count && ch < channels.size();
}

bool DataManager::validInput(int input) const
{
    const DevManager *registry = DevManager::instance();
    // Inputs have no objects of their own, so only the registry's count (8 without a registry)
    // bounds them.
    const int count = registry ? registry->inputCount() : kFamilyStartInputs;
    return input >= 0 && input < count;
}

bool DataManager::isLinked(int ch) const
{
    for (const OutputChannel *c : linked) {
        if (c->index() == ch)
            return true;
    }
    return false;
}

QList<OutputChannel *> DataManager::spreadSet() const
{
    // These are the channels an EQ edit reaches: every linked one that is unlocked, plus the
    // selected one even when it is locked.
    QList<OutputChannel *> set;
    for (OutputChannel *c : linked) {
        if (c == selected || !isChannelLocked(c->index()))
            set.append(c);
    }
    return set;
}

QList<int> DataManager::linkedWith(int ch) const
{
    // The channel itself always comes first, locked or not.
    QList<int> reached{ch};
    // The links of the strips; else the linked set the EQ edits go to.
    QList<int> group = linkGroup;
    // Example: with linkGroup {1,3,5} and ch 3 the result is {3,1,5}, minus locked channels; ch 2
    // is outside the group, so it takes the EQ linked set when it belongs to that set, and
    // otherwise gets only {2}.
    if (!group.contains(ch)) {
        group.clear();
        if (isLinked(ch)) {
            for (const OutputChannel *c : linked)
                group.append(c->index());
        }
    }
    for (int k : qAsConst(group)) {
        if (k != ch && validChannel(k) && !isChannelLocked(k))
            reached.append(k);
    }
    return reached;
}

void DataManager::setLinkedChannels(const QList<int> &list)
{
    QList<int> kept;
    for (int ch : list) {
        // Out-of-range and repeated indices are dropped and the order is kept: {4,4,-1,7} becomes
        // {4,7}.
        if (ch >= 0 && ch < channels.size() && !kept.contains(ch))
            kept.append(ch);
    }
    // One channel alone is linked with nothing.
    if (kept.size() < 2)
        kept.clear();
    linkGroup = kept;
}

void DataManager::setChannelLocked(int ch, bool locked)
{
    // Out-of-range and no-change calls return early, so lockedChannels holds each index at most
    // once.
    if (ch < 0 || ch >= channels.size() || locked == lockedChannels.contains(ch))
        return;
    if (locked)
        lockedChannels.append(ch);
    else
        lockedChannels.removeAll(ch);
}

OutputChannel *DataManager::channel(int index) const
{
    return index >= 0 && index < channels.size() ? channels.at(index) : nullptr;
}

// ---------------------------------------------------------------- readings

double DataManager::mainVolume() const
{
    return ParamLimits::limitedVolume(live().mainVolume());
}

bool DataManager::mainOn() const
{
    // Any nonzero float counts as on, and so does NaN, since NaN compares unequal to 0.
    return live().mainOn() != 0.0f;
}

double DataManager::channelVolume(int ch) const
{
    // A block read from a unit is shown as the unit would take it back.
    return validChannel(ch) ? ParamLimits::limitedVolume(live().volume(ch)) : 0.0;
}

double DataManager::channelDelay(int ch) const
{
    return validChannel(ch) ? ParamLimits::limitedDelay(live().delay(ch)) : 0.0;
}

double DataManager::channelPhase(int ch) const
{
    return validChannel(ch) ? ParamLimits::limitedPhase(live().phase(ch)) : 0.0;
}

bool DataManager::channelOn(int ch) const
{
    return validChannel(ch) && live().outputOn(ch) != 0.0f;
}

bool DataManager::eqBypass(int ch) const
{
    return validChannel(ch) && live().eqBypass(ch) != 0.0f;
}

double DataManager::bandGain(int ch, int band) const
{
    if (!validChannel(ch) || !validBand(band))
        return 0.0;
    // The band comes from flatViewBand over the live and flat blocks, and is then clamped for its
    // band index.
    return ParamLimits::limited(band, flatViewBand(live(), flat(), ch, band)).gain;
}

double DataManager::bandQ(int ch, int band) const
{
    if (!validChannel(ch) || !validBand(band))
        return 0.0;
    return ParamLimits::limited(band, flatViewBand(live(), flat(), ch, band)).q;
}

int DataManager::bandFreq(int ch, int band) const
{
    if (!validChannel(ch) || !validBand(band))
        return 0;
    return wholeHz(ParamLimits::limited(band, flatViewBand(live(), flat(), ch, band)).freq);
}

int DataManager::bandKind(int ch, int band) const
{
    if (!validChannel(ch) || !validBand(band))
        return 0;
    // The kind is stored as a float and is rounded to the nearest int without clamping.
    return int(std::lround(live().band(ch, band).kind));
}

double DataManager::bandEnable(int ch, int band) const
{
    if (!validChannel(ch) || !validBand(band))
        return 0.0;
    return ParamLimits::limited(band, live().band(ch, band)).enable;
}

bool DataManager::isRouted(int ch, int input) const
{
    if (!validChannel(ch) || !validInput(input))
        return false;
    // Sources 0 and 1 read the analog routing table for that source. Sources 2 up to
    // kSourceCount-1 read the digital stereo mixes, where even inputs take the left flag and odd
    // inputs the right. Example: source 3 with input 5 reads digitalMix(ch, 1).routedR.
    const int s = live().source();
    if (s == 0 || s == 1)
        return live().analogRouted(ch, s, input) != 0.0f;
    if (s >= 2 && s < kSourceCount) {
        const StereoMix mix = live().digitalMix(ch, s - 2);
        return (input % 2 == 0 ? mix.routedL : mix.routedR) != 0.0f;
    }
    return false;
}

int DataManager::source() const
{
    const int s = live().source();
    // A source outside the range reads as 1.
    return s >= 0 && s < kSourceCount ? s : 1;
}

int DataManager::speakerType(int ch) const
{
    return validChannel(ch) ? live().speakerType(ch) : 0;
}

QString DataManager::channelName(int ch) const
{
    // Names are kept per model id, so the same channel on another model shows its speaker type's
    // name.
    const QString own = validChannel(ch) ? ChannelNames::stored(live().modelId(), ch) : QString();
    return own.isEmpty() ? ChannelNames::defaultName(speakerType(ch)) : own;
}

bool DataManager::hasOwnChannelName(int ch) const
{
    return validChannel(ch) && !ChannelNames::stored(live().modelId(), ch).isEmpty();
}

void DataManager::setChannelName(int ch, const QString &name)
{
    if (!validChannel(ch))
        return;
    // An invalid channel neither stores nor emits; a blank name removes the stored one.
    ChannelNames::store(live().modelId(), ch, name);
    emit channelNamesChanged();
}

int DataManager::currentScene() const
{
    const int scene = live().currentScene();
    // An out-of-range scene number from the unit reads as scene 0.
    return scene >= 0 && scene < kSlotCount ? scene : 0;
}

QVector<bool> DataManager::usedSceneSlots() const
{
    QVector<bool> used(kSlotCount, false);
    const quint32 mask = live().sceneMask();
    for (int n = 0; n < kSlotCount; ++n)
        used[n] = (mask >> n) & 1u;
    return used;
}

int DataManager::selectedSlot() const
{
    return device ? device->selectedSlot() : -1;
}

// ---------------------------------------------------------------- edits

void DataManager::setMainVolume(int dB, bool on)
{
    const EditScope scope(this, {EditKey::MainVolume});
    // Out-of-range dB is refused here, not clamped as channel volume is.
    if (!device || dB < kMainVolumeMin || dB > kMainVolumeMax)
        return;
    const DspConfig &block = live();
    // The record's first word is carried as it is, unless it is no number.
    const float word0 = std::isfinite(block.mainWord0()) ? block.mainWord0() : 0.0f;
    // The third record word is passed on as a bool, so any nonzero value becomes true.
    device->writeMain(word0, dB, block.mainWord2() != 0.0f, on);
}

void DataManager::setChannelVolume(int ch, double dB, bool on)
{
    const EditScope scope(this, {EditKey::ChannelVolume, ch});
    if (!device || !validChannel(ch) || !isNumber(dB))
        return;
    // The unit's output stage takes -40 ... +6 dB, as the strips' knobs do.
    device->writeChannelVolume(ch, qBound(double(kChannelVolumeMin), dB, double(kChannelVolumeMax)), on);
    // The output stage is no part of the EQ: the EQ panels and graph stay as they are.
    emit outputVolumeChanged(ch);
}

void DataManager::setChannelDelay(int ch, double ms)
{
    const EditScope scope(this, {EditKey::ChannelDelay, ch});
    if (!device || !validChannel(ch) || !isNumber(ms))
        return;
    // The unit takes 0 ... 10 ms; the converters already hold delays there.
    device->writeChannelDelay(ch, qBound(0.0, ms, delayUnitConver::kMaxMs));
    emit outputDelayChanged(ch);
}

void DataManager::setChannelPhase(int ch, double degrees)
{
    const EditScope scope(this, {EditKey::ChannelPhase, ch});
    // Polarity is normal (0) or inverted (180); nothing in between exists.
    if (!device || !validChannel(ch) || (degrees != 0.0 && degrees != 180.0))
        return;
    device->writeChannelPhase(ch, degrees);
    emit outputPhaseChanged(ch);
}

void DataManager::setEqBypass(int ch, bool on)
{
    const EditScope scope(this, {EditKey::EqBypass, ch});
    if (!device || !validChannel(ch))
        return;
    device->writeEqBypass(ch, on);
    emit eqByPassChanged(on);
    emit eqParamChanged();
}

void DataManager::setRoutingGain(int ch, int input, double dB)
{
    const EditScope scope(this, {EditKey::RoutingGain, ch, input});
    if (!device || !validChannel(ch) || !validInput(input) || !isNumber(dB))
        return;
    device->writeMixGain(ch, input, dB);
}

void DataManager::setRoutingMask(int ch, quint32 mask)
{
    const EditScope scope(this, {EditKey::RoutingMask, ch});
    if (!device || !validChannel(ch))
        return;
    device->writeMixRouting(ch, int(mask));
}

void DataManager::setSource(int code)
{
    const EditScope scope(this, {EditKey::Source});
    // An out-of-range code writes nothing, yet sourceChanged is still emitted, as it is without a
    // session.
    if (device && code >= 0 && code < kSourceCount)
        device->writeSource(code);
    emit sourceChanged();
}

void DataManager::setEqType(int type)
{
    // Only Parametric and Graphic are taken, and repeating the current mode emits nothing. No
    // write goes to the unit: the mode only changes how bands are edited here.
    if (type != Parametric && type != Graphic)
        return;
    if (type == eqMode)
        return;
    eqMode = type;
    emit eqTypeChanged();
}

void DataManager::setSpeakerType(int ch, int type, int aux)
{
    const EditScope scope(this, {EditKey::SpeakerType, ch});
    if (!device || !validChannel(ch))
        return;
    device->writeSpeakerType(ch, type, aux);
    // Changing the type also re-sends both crossover bands from the type's row: the row's filter
    // frequencies at fixed gain and base Q, with the on or off slope the row gives.
    const SpeakerTypeRow &row = SpeakerTypes::row(type);
    device->writeBandFull(ch, kHighPassBand, row.highPassFreq, kCrossoverGain, kCrossoverBaseQ,
                          row.highPassOn ? SpeakerTypes::kOnSlope : SpeakerTypes::kOffSlope);
    device->writeBandFull(ch, kLowPassBand, row.lowPassFreq, kCrossoverGain, kCrossoverBaseQ,
                          row.lowPassOn ? SpeakerTypes::kOnSlope : SpeakerTypes::kOffSlope);
    emit speakerTypeChanged();
    emit eqParamChanged();
}

// ---------------------------------------------------------------- group EQ edits

void DataManager::setBandGain(int band, double gain)
{
    const EditScope scope(this, {EditKey::BandGain, selected ? selected->index() : -1, band});
    if (!device || !selected || !validBand(band) || !isNumber(gain))
        return;
    const int sel = selected->index();
    // Bands from kHighPassBand up are crossovers, and the requested gain is ignored for them.
    if (band >= kHighPassBand) {
        // A crossover's gain is fixed: only re-send the selected channel's filter.
        device->writeBand(sel, band, bandFreq(sel, band), kCrossoverGain, bandQ(sel, band), true);
        emit eqParamChanged();
        return;
    }
    // The change is taken as a difference on the selected channel and added to each reached
    // channel's own gain. Example: the selected channel at -2 dB set to +1 gives d = 3, so a
    // linked channel at 4 dB goes to 7, clamped to gainMax.
    const double d = gain - bandGain(sel, band);
    // Every reached channel is written at the selected channel's frequency, so the linked bands
    // end up on one frequency.
    const int freq = bandFreq(sel, band);
    for (const OutputChannel *c : spreadSet()) {
        const int ch = c->index();
        const double newGain = qBound(gainMin, bandGain(ch, band) + d, gainMax);
        device->writeBand(ch, band, freq, newGain, bandQ(ch, band), true);
    }
    emit eqParamChanged();
}

void DataManager::setBandFreq(int band, double freq)
{
    const EditScope scope(this, {EditKey::BandFreq, selected ? selected->index() : -1, band});
    // Frequency takes no difference: every reached channel gets the same clamped value. Bands
    // fixed in graphic mode are refused.
    if (!device || fixedInGraphicMode(band) || !validBand(band) || linked.isEmpty() || !isNumber(freq))
        return;
    const int value = wholeHz(qBound(freqMin, freq, freqMax));
    for (const OutputChannel *c : spreadSet()) {
        // The comparison uses the unclamped request: a channel already at 1000 Hz skips a request
        // of 1000.0 but not one of 999.7.
        if (bandFreq(c->index(), band) != freq)
            device->writeBandFreq(c->index(), band, value);
    }
    emit eqParamChanged();
}

void DataManager::setBandQ(int band, double q)
{
    const EditScope scope(this, {EditKey::BandQ, selected ? selected->index() : -1, band});
    if (!device || fixedInGraphicMode(band) || !validBand(band) || linked.isEmpty() || !selected || !isNumber(q))
        return;
    const int sel = selected->index();
    const double d = q - bandQ(sel, band);
    if (std::fabs(d) < kMinQStep)
        return;
    const int freq = bandFreq(sel, band);
    for (const OutputChannel *c : spreadSet()) {
        const int ch = c->index();
        // Each channel's Q moves by the same amount and is clamped on its own, so linked channels
        // with different Qs keep their offset until one reaches a limit.
        const double newQ = qBound(qMin, bandQ(ch, band) + d, qMax);
        device->writeBand(ch, band, freq, bandGain(ch, band), newQ, true);
    }
    emit eqParamChanged();
}

void DataManager::setBandEnable(int band, double value)
{
    const EditScope scope(this, {EditKey::BandEnable, selected ? selected->index() : -1, band});
    if (!device || !validBand(band) || linked.isEmpty() || !isNumber(value))
        return;
    // Linked channels are switched together, so one that already holds the
    // value means the rest were switched by the same gesture before.
    for (const OutputChannel *c : spreadSet()) {
        // Returning here also means no eqParamChanged is emitted.
        if (std::fabs(bandEnable(c->index(), band) - value) <= kEnableTolerance)
            return;
        device->writeBandEnable(c->index(), band, value);
    }
    emit eqParamChanged();
}

void DataManager::setBandKind(int band, int kind)
{
    const EditScope scope(this, {EditKey::BandKind, selected ? selected->index() : -1, band});
    if (!device || linked.isEmpty() || !selected || !validBand(band))
        return;
    const int sel = selected->index();
    // Only the selected channel's kind changes; linked channels keep their own.
    if (bandKind(sel, band) == kind)
        return;
    device->writeBandKind(sel, band, kind);
    emit eqParamChanged();
}

void DataManager::setBandFromGraph(int ch, int band, int freq, double gain, double q)
{
    const EditScope scope(this, {EditKey::BandFromGraph, ch, band});
    // The channel must be in the linked set; the graph's frequency is clamped once for all
    // channels.
    if (!device || !isLinked(ch) || !validBand(band) || !isNumber(gain) || !isNumber(q))
        return;
    const double dg = gain - bandGain(ch, band);
    const double dq = q - bandQ(ch, band);
    const int newFreq = wholeHz(qBound(freqMin, double(freq), freqMax));
    for (const OutputChannel *c : spreadSet()) {
        const int target = c->index();
        const double newGain = qBound(gainMin, bandGain(target, band) + dg, gainMax);
        // In graphic mode, EQ bands keep their frequency and Q and take only the gain difference.
        // Crossovers, and any band in parametric mode, take the new frequency and the Q
        // difference, with crossovers held at kCrossoverGain.
        if (eqMode == Graphic && band < kBandCount) {
            device->writeBand(target, band, bandFreq(target, band), newGain, bandQ(target, band), true);
        } else {
            const double newQ = qBound(qMin, bandQ(target, band) + dq, qMax);
            device->writeBand(target, band, newFreq, band < kBandCount ? newGain : kCrossoverGain, newQ, true);
        }
    }
    emit eqParamChanged();
}

// ---------------------------------------------------------------- resets

void DataManager::crossoversOffAll()
{
    const EditScope scope(this, {EditKey::CrossoversOff});
    if (!device)
        return;
    // Every built channel within the current count gets both crossovers switched to the off slope;
    // the other bands are left as they are.
    for (const OutputChannel *c : channels) {
        if (!validChannel(c->index()))
            continue;
        device->writeBandEnable(c->index(), kHighPassBand, SpeakerTypes::kOffSlope);
        device->writeBandEnable(c->index(), kLowPassBand, SpeakerTypes::kOffSlope);
    }
    emit eqParamChanged();
}

void DataManager::resetChannelEq(int ch)
{
    // A fresh default block sized by the session's counts supplies each band's defaults. Graphic
    // mode restores only the gain, while parametric mode also restores frequency and Q. Only EQ
    // bands below kBandCount are touched, not crossovers.
    DspConfig defaults;
    makeDefaultConfig(defaults, DspSession::outputCount(), DspSession::inputCount());
    for (int b = 0; b < kBandCount; ++b) {
        const EqBand d = defaults.band(ch, b);
        if (eqMode == Graphic)
            device->writeBand(ch, b, bandFreq(ch, b), d.gain, bandQ(ch, b), true);
        else
            device->writeBand(ch, b, wholeHz(d.freq), d.gain, d.q, true);
    }
}

void DataManager::resetEq(int ch)
{
    const EditScope scope(this, {EditKey::ResetEq, ch});
    if (!device || !validChannel(ch))
        return;
    // resetChannelEq writes without checking for a session, so every caller checks first.
    resetChannelEq(ch);
    emit eqParamChanged();
}

void DataManager::resetAllEq()
{
    // The guard runs only with a session; without one, resetEveryEq returns at its own session
    // check.
    if (device && !device->guardStep({ReplacingStep::ResetAllEq, {}, false, true}))
        return;
    resetEveryEq();
}

void DataManager::resetEveryEq()
{
    const EditScope scope(this, {EditKey::ResetAllEq});
    if (!device)
        return;
    for (const OutputChannel *c : channels) {
        if (validChannel(c->index()))
            resetChannelEq(c->index());
    }
    emit allEqReset();
}

bool DataManager::resetAll()
{
    // The question comes first and the guard second; a no to either returns false before anything
    // changes.
    if (!SessionUi::current()->askQuestion(tr("Reset ALL resets every channel: EQ, crossovers, delay, polarity, volume and speaker type go back to "
                                                         "their defaults. A backup is kept. Reset every channel?")))
        return false;
    if (device && !device->guardStep({ReplacingStep::ResetAll, {}, false, true}))
        return false;
    const EditScope scope(this, {EditKey::ResetAll});
    resetEveryEq();
    QVector<delayUnitConver *> &converters = delayConverters();
    for (const OutputChannel *c : channels) {
        const int ch = c->index();
        // Setting each converter to 0 alongside the 0 ms delay write keeps the strips' delay
        // display in step; channels without a converter still get the delay write.
        if (ch < converters.size())
            converters.at(ch)->setMs(0.0);
        setChannelDelay(ch, 0.0);
        setChannelPhase(ch, 0.0);
        setChannelVolume(ch, 0.0, true);
        setSpeakerType(ch, 0, 0);
    }
    return true;
}

// ---------------------------------------------------------------- scenes and unit

bool DataManager::selectScene(int slot)
{
    if (!device || slot < 0 || slot >= kSlotCount)
        return false;
    const bool ok = device->setCurrentScene(slot);
    // paramStateChanged is emitted whether the command succeeded or not.
    emit paramStateChanged();
    return ok;
}

bool DataManager::saveScene(int slot)
{
    if (!device || slot < 0 || slot >= kSlotCount)
        return false;
    const bool ok = device->sceneCommand(DSPDevice::SceneSave, slot);
    emit paramStateChanged();
    return ok;
}

bool DataManager::loadScene(int slot)
{
    if (!device || slot < 0 || slot >= kSlotCount)
        return false;
    const bool ok = device->sceneCommand(DSPDevice::SceneRecall, slot);
    emit paramStateChanged();
    return ok;
}

bool DataManager::deleteScene(int slot)
{
    if (!device || slot < 0 || slot >= kSlotCount)
        return false;
    // Deleting the scene that plays recalls another in its place (when one
    // is left): the live settings go too unless a memory keeps them. The
    // deletion itself was asked about by whoever asked for it.
    const QVector<bool> used = usedSceneSlots();
    // Example: with slots 0 and 1 used, deleting playing slot 1 recalls another; if no memory
    // holds the live settings, the guard is told they will be lost.
    const bool recallsAnother = slot == currentScene() && used.count(true) >= 2;
    const bool liveLost = recallsAnother && LiveSettings::memoryHolding(device) < 0;
    if (!device->guardStep({ReplacingStep::SceneDelete, {slot}, false, liveLost}))
        return false;
    const bool ok = device->sceneCommand(DSPDevice::SceneDelete, slot);
    emit paramStateChanged();
    return ok;
}

bool DataManager::readScene(UCharBuffer &buffer, int slot)
{
    // A negative slot stands for the live parameters.
    if (!device || slot >= kSlotCount)
        return false;
    return device->readSceneData(buffer, slot);
}

bool DataManager::writeScene(const UCharBuffer &data, int slot)
{
    if (!device || slot >= kSlotCount)
        return false;
    const bool ok = device->writeSceneData(data, slot);
    // Only a successful write emits paramStateChanged, unlike the scene commands above.
    if (ok)
        emit paramStateChanged();
    return ok;
}

void DataManager::loadDspConfigs()
{
    if (device)
        device->loadDspConfigs();
}

bool DataManager::factoryReset()
{
    // Nothing to erase and nobody to answer: say so instead of asking.
    if (!device || !device->isConnected()) {
        SessionUi::current()->showNotice(tr("No unit is connected. Connect the unit and try again."), QString(),
                                         true);
        return false;
    }
    return device->factoryReset();
}

bool DataManager::firmwareUpgrade()
{
    // Without a session both upgrades return false at once.
    return device && device->upgradeFirmware();
}

bool DataManager::remoteFirmwareUpgrade()
{
    return device && device->upgradeRemoteFirmware();
}


// ---------------------------------------------------------------- selection

void DataManager::selectChannel(OutputChannel *c)
{
    // Reselecting the current channel, or picking one this model does not own, changes nothing.
    if (!c || c == selected || !channels.contains(c))
        return;
    selected = c;
    // If c was linked, the set is kept and c is moved to its end; otherwise the set shrinks to c
    // alone. Example: with linked {1,2,3}, selecting 2 gives {1,3,2}.
    QList<OutputChannel *> list = linked;
    if (list.contains(c)) {
        list.removeAll(c);
        list.append(c);
        setLinkedSet(list);
    } else {
        setLinkedSet({c});
    }
    emit selectedChannelChanged(c);
}

void DataManager::setLinkedSet(QList<OutputChannel *> list)
{
    // Only this model's own handles, each once: a stray or repeated entry
    // would send the same edit twice or to nowhere.
    QList<OutputChannel *> kept;
    for (OutputChannel *c : list) {
        if (c && channels.contains(c) && !kept.contains(c))
            kept.append(c);
    }
    // The selected channel is kept last, where selectChannel also puts it.
    if (selected && kept.contains(selected)) {
        kept.removeAll(selected);
        kept.append(selected);
    }
    linked = kept;
    emit eqChannelChanged();
}

void DataManager::beginEditGroup(const QString &description)
{
    // Only the outermost begin emits editStarted; nested groups only raise the count.
    if (editDepth++ == 0)
        emit editStarted({EditKey::Group, -1, -1, description});
}

void DataManager::endEditGroup()
{
    // An unmatched end is ignored, so the depth never drops below zero.
    if (editDepth <= 0)
        return;
    if (--editDepth == 0)
        emit editFinished();
}

void DataManager::announceRestored()
{
    // The strips show delays through the converters; they follow the block.
    QVector<delayUnitConver *> &converters = delayConverters();
    for (int ch = 0; ch < converters.size() && ch < channels.size(); ++ch) {
        // Only converters off by more than 1e-5 ms are set, so single-float rounding does not
        // reset them.
        if (std::fabs(converters.at(ch)->ms() - channelDelay(ch)) > kDelayTolerance)
            converters.at(ch)->setMs(channelDelay(ch));
    }
    // Every signal a reading depends on is then emitted, with the output-stage ones sent per
    // channel, so each view rereads the restored block.
    emit dspParamLoaded();
    emit eqParamChanged();
    emit sourceChanged();
    emit speakerTypeChanged();
    for (const OutputChannel *c : qAsConst(channels)) {
        emit outputVolumeChanged(c->index());
        emit outputDelayChanged(c->index());
        emit outputPhaseChanged(c->index());
    }
}

void DataManager::doDspParaLoaded()
{
    // A fresh load from the unit emits only the block-wide signals, not the per-channel output
    // ones that announceRestored adds.
    emit dspParamLoaded();
    emit eqParamChanged();
    emit sourceChanged();
}
