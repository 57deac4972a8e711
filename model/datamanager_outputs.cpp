// The output-stage edits of the parameter model that act on more than one
// value at once: linked volume, delay and polarity, the routing of a strip's
// input buttons, the automatic delay, and sizing to the unit's family. The
// window's panels and dsplink both call these, so the rules exist once.

#include "model/datamanager.h"
#include "model/datamanager_editscope.h"

#include <algorithm>
#include <cmath>

#include "link/dspdevice.h"
#include "unitdata/configrecord.h"
#include "model/delayunitconver.h"
#include "model/devmanager.h"
#include "model/outputchannel.h"
#include "model/speakertypes.h"

namespace {
constexpr double kInverted = 180.0;
constexpr double kNormal = 0.0;
// A polarity this far from 0 counts as inverted, as the strips show it.
constexpr double kInvertedFrom = 0.1;
// The strips show delays to the hundredth of their unit.
constexpr double kShownDelaySteps = 100.0;
// Per-input sources route each input; the digital ones carry a left and a
// right signal on inputs 0 and 1.
constexpr int kLastPerInputSource = 1;
constexpr double kRoutedGain = 0.0;
constexpr double kDigitalRoutedGain = -15.0;
constexpr double kUnroutedGain = -40.0;

double inUnit(double ms, int unit)
{
    if (unit == delayUnitConver::Centimetres)
        return ms * delayUnitConver::kCmPerMs;
    if (unit == delayUnitConver::Inches)
        return ms * delayUnitConver::kInchPerMs;
    return ms;
}
}

void DataManager::setVolumeLinked(int ch, double dB, bool on)
{
    const EditScope scope(this, {EditKey::ChannelVolume, ch});
    if (!validChannel(ch) || !std::isfinite(dB))
        return;
    // Measured against the edited channel's value before this edit.
    const double step = dB - channelVolume(ch);
    const bool switched = on != channelOn(ch);
    for (int k : linkedWith(ch)) {
        if (k != ch)
            setChannelVolume(k, channelVolume(k) + step, switched ? on : channelOn(k));
    }
    setChannelVolume(ch, dB, on);
}

void DataManager::setMuteLinked(int ch, bool muted)
{
    const EditScope scope(this, {EditKey::ChannelVolume, ch});
    if (!validChannel(ch))
        return;
    for (int k : linkedWith(ch))
        setChannelVolume(k, channelVolume(k), !muted);
}

void DataManager::setDelayLinked(int ch, double ms)
{
    const EditScope scope(this, {EditKey::ChannelDelay, ch});
    if (!validChannel(ch) || !std::isfinite(ms))
        return;
    const QList<int> reached = linkedWith(ch);
    if (reached.size() > 1) {
        // The step is taken in the unit the strips show, and each partner's
        // delay lands on a value its strip can show, within its limits.
        const QVector<delayUnitConver *> &converters = delayConverters();
        const int unit = ch < converters.size() ? converters.at(ch)->currentUnit() : 0;
        const double step = inUnit(ms, unit) - inUnit(channelDelay(ch), unit);
        for (int k : reached) {
            if (k == ch || k >= converters.size())
                continue;
            delayUnitConver *conv = converters.at(k);
            const double shownBefore = std::round(inUnit(channelDelay(k), unit) * kShownDelaySteps) / kShownDelaySteps;
            const double wanted = qBound(0.0, inUnit(channelDelay(k), unit) + step, conv->maxInUnit());
            const double shown = std::round(wanted * kShownDelaySteps) / kShownDelaySteps;
            if (shown == shownBefore)
                continue;
            conv->setFromUnit(shown);
            setChannelDelay(k, conv->ms());
        }
    }
    setChannelDelay(ch, ms);
}

void DataManager::setPhaseLinked(int ch, double degrees)
{
    const EditScope scope(this, {EditKey::ChannelPhase, ch});
    if (!validChannel(ch))
        return;
    // Each linked channel turns its own polarity over; none copies the value.
    if (degrees != channelPhase(ch)) {
        for (int k : linkedWith(ch)) {
            if (k != ch)
                setChannelPhase(k, std::fabs(channelPhase(k)) >= kInvertedFrom ? kNormal : kInverted);
        }
    }
    setChannelPhase(ch, degrees);
}

void DataManager::setRoutedInputs(int ch, quint32 inputs)
{
    const EditScope scope(this, {EditKey::RoutingMask, ch});
    if (!validChannel(ch))
        return;
    const int s = source();
    quint32 mask = 0;
    if (s <= kLastPerInputSource) {
        for (int input = 0; validInput(input); ++input) {
            const bool routed = (inputs >> input) & 1u;
            if (routed)
                mask |= 1u << input;
            if (routed != isRouted(ch, input))
                setRoutingGain(ch, input, routed ? kRoutedGain : kUnroutedGain);
        }
    } else {
        const bool left = inputs & 1u;
        const bool right = (inputs >> 1) & 1u;
        setRoutingGain(ch, 0, left ? kDigitalRoutedGain : kUnroutedGain);
        setRoutingGain(ch, 1, right ? kDigitalRoutedGain : kUnroutedGain);
        mask = (left ? 1u << (2 * s) : 0u) | (right ? 1u << (2 * s + 1) : 0u);
    }
    setRoutingMask(ch, mask);
}

void DataManager::adoptUnitFamily()
{
    DevManager *registry = DevManager::instance();
    if (!device || !registry)
        return;
    const int family = DevManager::familyOfModel(device->modelId());
    if (family != DevManager::kNoFamily)
        registry->setFamily(family);
}

double DataManager::msOfCentimetres(double cm)
{
    if (cm > delayUnitConver::kMaxCm)
        return delayUnitConver::kMaxMs;
    if (cm < 0.0)
        return 0.0;
    return cm / delayUnitConver::kCmPerMs;
}

QList<int> DataManager::setDelaysFromDistances(const QVector<double> &distancesCm)
{
    const EditScope scope(this, {EditKey::AutoDelay});
    QList<int> notMeasured;
    const auto measured = [](double cm) { return std::isfinite(cm) && cm > 0.0; };
    float farthest = 0.0f;
    for (double cm : distancesCm) {
        if (measured(cm))
            farthest = std::max(farthest, float(cm));
    }
    QVector<delayUnitConver *> &converters = delayConverters();
    for (int ch = 0; ch < distancesCm.size(); ++ch) {
        if (!validChannel(ch))
            continue;
        if (!measured(distancesCm.at(ch))) {
            notMeasured.append(ch);
            continue;
        }
        const double ms = msOfCentimetres(farthest - float(distancesCm.at(ch)));
        if (ch < converters.size())
            converters.at(ch)->setMs(ms);
        setChannelDelay(ch, ms);
    }
    return notMeasured;
}

void DataManager::clearDelays()
{
    const EditScope scope(this, {EditKey::ClearDelays});
    for (const OutputChannel *c : qAsConst(channels))
        setChannelDelay(c->index(), 0.0);
}

int DataManager::mirrorChannel(int ch) const
{
    if (!validChannel(ch))
        return -1;
    const int wanted = SpeakerTypes::mirror(speakerType(ch));
    if (wanted < 0)
        return -1;
    for (int k = 0; validChannel(k); ++k) {
        if (k != ch && speakerType(k) == wanted)
            return k;
    }
    return -1;
}

void DataManager::copyChannel(int from, const QList<int> &to, int parts)
{
    const EditScope scope(this, {EditKey::CopyChannel, -1, from});
    if (!device || !validChannel(from))
        return;
    // The stored filters are copied as they are, also those a bypass hides.
    DspConfig values = live();
    for (int target : to) {
        if (target == from || !validChannel(target))
            continue;
        for (int band = 0; band <= kLowPassBand; ++band) {
            if (!(parts & (band < kBandCount ? CopyEq : CopyCrossover)))
                continue;
            const EqBand wanted = values.band(from, band);
            if (values.band(target, band) == wanted)
                continue;
            values.setBand(target, band, wanted);
            device->writeRecord(ConfigRecord(ConfigRecord::Band, target, band), values);
        }
        // Delay and polarity travel in the channel's output record: one packet.
        if ((parts & CopyDelay)
            && (values.delay(target) != values.delay(from) || values.phase(target) != values.phase(from))) {
            values.setDelay(target, values.delay(from));
            values.setPhase(target, values.phase(from));
            device->writeRecord(ConfigRecord(ConfigRecord::Output, target), values);
            emit outputDelayChanged(target);
            emit outputPhaseChanged(target);
        }
    }
    if (parts & (CopyEq | CopyCrossover))
        emit eqParamChanged();
}
