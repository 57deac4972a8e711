/*
 * Implements the parameter writes. Each public write checks its channel, input, band or source, in
 * some cases returns early when the live block already holds the value, queues one command through
 * queueRecordWrite and stores the value in m_config. The queue's result is ignored, so the live
 * block changes even when no unit takes the command. Output fields all go through
 * sendOutputRecord, which resends the channel's whole output record, and every band write goes
 * through sendBand, which limits the filter values and picks the command.
 */
#include "link/dspdevice.h"

#include "link/dspsessionlimits.h"
#include "link/payloads.h"
#include "link/sessionui.h"
#include "unitdata/paramlimits.h"

using namespace DspLayout;
using namespace DspSession;

bool DSPDevice::validChannel(int channel) const
{
    // Bounded by both the unit's output count and the block's fixed channel count, so a unit
    // reporting more outputs than the block holds cannot index past it.
    return channel >= 0 && channel < outputCount() && channel < kChannelCount;
}

bool DSPDevice::validInput(int input) const
{
    // Likewise bounded by the analog slots the block has room for.
    return input >= 0 && input < inputCount() && input < kAnalogSlots;
}

// One output command carries the whole record: a value the unit would not
// accept, read from it or from a file, is limited here rather than echoed
// back along with the field the user changed.
bool DSPDevice::sendOutputRecord(int channel)
{
    // Limiting and storing the record before sending keeps the live block equal to what the unit
    // receives.
    const OutputRecord r = ParamLimits::limited(m_config.outputRecord(channel));
    m_config.setOutputRecord(channel, r);
    const UCharBuffer payload = outputPayload(channel, r.volume, r.delay, r.phase, r.outputOn, r.eqBypass);
    // Keyed per channel, so a later output edit on the same channel replaces this write while it
    // still waits; since each write carries the whole record, nothing is lost.
    return queueRecordWrite(WriteRecord::channelWide(CMD_SET_OUTPUT, channel), payload);
}

bool DSPDevice::sendBand(int channel, int band, const EqBand &unchecked)
{
    const EqBand values = ParamLimits::limited(band, unchecked);
    // The high-pass and low-pass band indices have their own commands; every other band uses the
    // EQ command.
    const CmdCode cmd = band == kBandHighPass ? CMD_SET_HIGH_PASS
        : band == kBandLowPass                ? CMD_SET_LOW_PASS
                                              : CMD_SET_EQ_BAND;
    const UCharBuffer payload =
        eqBandPayload(channel, band, values.enable, values.freq, values.gain, values.q, values.kind);
    return queueRecordWrite(WriteRecord::band(cmd, channel, band), payload);
}

bool DSPDevice::writeMain(double word0, double volume, bool word2, bool on)
{
    // Compared in float because the block stores floats, and flags count as on when nonzero. For
    // example, 0.1 passed again narrows to the stored 0.1f and returns without sending.
    if (float(word0) == m_config.mainWord0() && float(volume) == m_config.mainVolume()
        && word2 == (m_config.mainWord2() != 0.0f) && on == (m_config.mainOn() != 0.0f))
        return true;
    const UCharBuffer payload = mainPayload(word0, volume, word2, on);
    queueRecordWrite(WriteRecord::unitWide(CMD_SET_MAIN), payload);
    m_config.setMainRecord(MainRecord { float(word0), float(volume), flag(word2), flag(on) });
    return true;
}

bool DSPDevice::writeChannelVolume(int channel, double volume, bool on)
{
    if (!validChannel(channel))
        return false;
    if (float(volume) == m_config.volume(channel) && on == (m_config.outputOn(channel) != 0.0f))
        return true;
    // The new values go into the block first because sendOutputRecord builds the command from the
    // block.
    m_config.setVolume(channel, float(volume));
    m_config.setOutputOn(channel, flag(on));
    sendOutputRecord(channel);
    return true;
}

bool DSPDevice::writeChannelDelay(int channel, double delay)
{
    if (!validChannel(channel))
        return false;
    if (float(delay) == m_config.delay(channel))
        return true;
    m_config.setDelay(channel, float(delay));
    sendOutputRecord(channel);
    return true;
}

bool DSPDevice::writeChannelPhase(int channel, double phase)
{
    if (!validChannel(channel))
        return false;
    if (float(phase) == m_config.phase(channel))
        return true;
    m_config.setPhase(channel, float(phase));
    sendOutputRecord(channel);
    return true;
}

bool DSPDevice::writeEqBypass(int channel, bool on)
{
    if (!validChannel(channel))
        return false;
    if (on == (m_config.eqBypass(channel) != 0.0f))
        return true;
    m_config.setEqBypass(channel, flag(on));
    sendOutputRecord(channel);
    return true;
}

bool DSPDevice::writeMixGain(int channel, int input, double gain)
{
    // The gain belongs to the block's current source, so the same call edits a different entry
    // after writeSource.
    const int source = m_config.source();
    if (!validChannel(channel) || !validInput(input) || !validSource(source))
        return false;
    const float value = float(gain);
    StereoMix mix;
    if (source < kFirstDigitalSource) {
        if (value == m_config.analogGain(channel, source, input))
            return true;
    } else {
        mix = m_config.digitalMix(channel, source - kFirstDigitalSource);
        // Digital sources hold a stereo pair: an even input edits the left gain, an odd one the
        // right, so input 3 edits gainR.
        float &side = input % 2 == 0 ? mix.gainL : mix.gainR;
        if (value == side)
            return true;
        side = value;
    }
    const UCharBuffer payload = mixGainPayload(channel, input, gain, source);
    // The record key includes the source, so queued gains of different sources never replace each
    // other.
    queueRecordWrite(WriteRecord::mixGain(channel, input, source), payload);
    if (source < kFirstDigitalSource)
        m_config.setAnalogGain(channel, source, input, value);
    else
        m_config.setDigitalMix(channel, source - kFirstDigitalSource, mix);
    return true;
}

bool DSPDevice::writeMixRouting(int channel, int bits)
{
    const int source = m_config.source();
    if (!validChannel(channel) || !validSource(source))
        return false;
    // Routing has no unchanged check and always sends.
    const UCharBuffer payload = mixRoutingPayload(channel, quint32(bits), source);
    queueRecordWrite(WriteRecord::mixRouting(channel, source), payload);
    const quint32 mask = quint32(bits);
    if (source < kFirstDigitalSource) {
        // Bit i of the mask routes analog input i.
        for (int i = 0; i < inputCount() && i < kAnalogSlots; ++i)
            m_config.setAnalogRouted(channel, source, i, flag(mask & (1u << i)));
    } else {
        StereoMix mix = m_config.digitalMix(channel, source - kFirstDigitalSource);
        // For example, source 6 reads bits 12 and 13 for left and right.
        mix.routedL = flag(mask & (1u << (2 * source)));
        mix.routedR = flag(mask & (1u << (2 * source + 1)));
        m_config.setDigitalMix(channel, source - kFirstDigitalSource, mix);
    }
    return true;
}

// Band writes always send all five values of the filter. A crossover's gain
// is always -3; an EQ band goes to the unit switched on.

bool DSPDevice::writeBandFreq(int channel, int band, int frequency)
{
    // Refused while the channel's EQ is bypassed; writeBandEnable and writeBandKind are not.
    if (!validChannel(channel) || !isValidBand(band) || m_config.eqBypass(channel) != 0.0f)
        return false;
    EqBand stored = m_config.band(channel, band);
    if (isCrossoverBand(band))
        stored.gain = kCrossoverGain;
    stored.freq = float(frequency);
    // Only the copy sent is switched on; the live block keeps the band's own enable value.
    EqBand sent = stored;
    if (!isCrossoverBand(band))
        sent.enable = 1.0f;
    sendBand(channel, band, sent);
    // Limited the same way sendBand limits, so the stored band matches what went out.
    m_config.setBand(channel, band, ParamLimits::limited(band, stored));
    return true;
}

bool DSPDevice::writeBandEnable(int channel, int band, double value)
{
    if (!validChannel(channel) || !isValidBand(band))
        return false;
    EqBand stored = m_config.band(channel, band);
    if (isCrossoverBand(band))
        stored.gain = kCrossoverGain;
    // The enable value goes out and is stored exactly as given, with no forcing.
    stored.enable = float(value);
    sendBand(channel, band, stored);
    m_config.setBand(channel, band, ParamLimits::limited(band, stored));
    return true;
}

bool DSPDevice::writeBandKind(int channel, int band, int value)
{
    if (!validChannel(channel) || !isValidBand(band))
        return false;
    EqBand stored = m_config.band(channel, band);
    if (isCrossoverBand(band))
        stored.gain = kCrossoverGain;
    stored.kind = float(value);
    EqBand sent = stored;
    if (!isCrossoverBand(band))
        sent.enable = 1.0f;
    sendBand(channel, band, sent);
    m_config.setBand(channel, band, ParamLimits::limited(band, stored));
    return true;
}

bool DSPDevice::writeBand(int channel, int band, int frequency, double gain, double q, bool send)
{
    if (!validChannel(channel) || !isValidBand(band) || m_config.eqBypass(channel) != 0.0f)
        return false;
    EqBand values = m_config.band(channel, band);
    // Unlike writeBandFreq, the stored band is switched on as well.
    if (!isCrossoverBand(band))
        values.enable = 1.0f;
    values.freq = float(frequency);
    values.gain = isCrossoverBand(band) ? kCrossoverGain : float(gain);
    values.q = float(q);
    // With send false only the live block changes; the next write of this band carries all five
    // values to the unit.
    if (send)
        sendBand(channel, band, values);
    m_config.setBand(channel, band, ParamLimits::limited(band, values));
    return true;
}

bool DSPDevice::writeBandFull(int channel, int band, int frequency, double gain, double q, double enable)
{
    if (!validChannel(channel) || !isValidBand(band) || m_config.eqBypass(channel) != 0.0f)
        return false;
    EqBand values = m_config.band(channel, band);
    // The enable is taken as given, for EQ bands too.
    values.enable = float(enable);
    values.freq = float(frequency);
    values.gain = isCrossoverBand(band) ? kCrossoverGain : float(gain);
    values.q = float(q);
    sendBand(channel, band, values);
    m_config.setBand(channel, band, ParamLimits::limited(band, values));
    return true;
}

bool DSPDevice::writeSpeakerType(int channel, int type, int aux)
{
    if (!validChannel(channel))
        return false;
    // No unchanged check and no limiting; aux is stored next to the type.
    const UCharBuffer payload = speakerTypePayload(channel, type, aux);
    queueRecordWrite(WriteRecord::channelWide(CMD_SET_SPEAKER_TYPE, channel), payload);
    m_config.setSpeakerType(channel, type);
    m_config.setSpeakerTypeAux(channel, aux);
    return true;
}

bool DSPDevice::writeSource(int source)
{
    // Later mix writes address the entries of this source.
    if (!validSource(source))
        return false;
    const UCharBuffer payload = sourcePayload(source);
    queueRecordWrite(WriteRecord::unitWide(CMD_SET_SOURCE), payload);
    m_config.setSource(source);
    return true;
}

