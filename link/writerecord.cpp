#include "link/writerecord.h"

#include <QtEndian>
#include "unitdata/dspconfig.h"

namespace {
// Payload offsets of the words that name the record.
constexpr int kChannelAt = 0;
constexpr int kBandAt = 4;
constexpr int kMixInputAt = 8;
constexpr int kMixSourceAt = 20;

int intAt(const UCharBuffer &payload, int offset)
{
    return qFromLittleEndian<qint32>(payload.constData() + offset);
}
} // namespace

std::optional<WriteRecord> WriteRecord::of(CmdCode cmd, const UCharBuffer &payload)
{
    WriteRecord record;
    record.cmd = cmd;
    int needed = 0;
    switch (cmd) {
    case CMD_SET_MAIN:
    case CMD_SET_SOURCE:
        needed = 4;
        break;
    case CMD_SET_OUTPUT:
    case CMD_SET_SPEAKER_TYPE:
        needed = kChannelAt + 4;
        break;
    case CMD_SET_EQ_BAND:
    case CMD_SET_HIGH_PASS:
    case CMD_SET_LOW_PASS:
        needed = kBandAt + 4;
        break;
    case CMD_SET_MIX_GAIN:
    case CMD_SET_MIX_ROUTING:
        needed = kMixSourceAt + 4;
        break;
    default:
        return std::nullopt;
    }
    if (payload.size() < needed)
        return std::nullopt;
    if (cmd != CMD_SET_MAIN && cmd != CMD_SET_SOURCE)
        record.channel = intAt(payload, kChannelAt);
    if (cmd == CMD_SET_EQ_BAND || cmd == CMD_SET_HIGH_PASS || cmd == CMD_SET_LOW_PASS)
        record.index = intAt(payload, kBandAt);
    if (cmd == CMD_SET_MIX_GAIN)
        record.index = intAt(payload, kMixInputAt);
    if (cmd == CMD_SET_MIX_GAIN || cmd == CMD_SET_MIX_ROUTING)
        record.source = intAt(payload, kMixSourceAt);
    return record;
}

void WriteRecord::copyFields(const DspConfig &from, DspConfig &to, int inputCount) const
{
    switch (cmd) {
    case CMD_SET_MAIN:
        to.setMainRecord(from.mainRecord());
        break;
    case CMD_SET_SOURCE:
        to.setSource(from.source());
        break;
    case CMD_SET_OUTPUT:
        to.setOutputRecord(channel, from.outputRecord(channel));
        break;
    case CMD_SET_SPEAKER_TYPE:
        to.setSpeakerType(channel, from.speakerType(channel));
        to.setSpeakerTypeAux(channel, from.speakerTypeAux(channel));
        break;
    case CMD_SET_EQ_BAND:
    case CMD_SET_HIGH_PASS:
    case CMD_SET_LOW_PASS:
        to.setBand(channel, index, from.band(channel, index));
        break;
    case CMD_SET_MIX_GAIN:
        to.setMixGain(channel, source, index, from.mixGain(channel, source, index));
        break;
    case CMD_SET_MIX_ROUTING:
        to.setMixRouting(channel, source, from.mixRouting(channel, source, inputCount), inputCount);
        break;
    default:
        break;
    }
}
