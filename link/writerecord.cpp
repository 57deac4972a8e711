/*
 * Copies from one block into another just the fields that one record's write sets. It picks the
 * DspConfig getter and setter pair by the record's command and passes along the record's channel,
 * index and source. Equalizer, high-pass and low-pass records all copy one band, chosen by channel
 * and index.
 */
#include "link/writerecord.h"

#include "unitdata/dspconfig.h"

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
    // Any other command copies nothing and leaves `to` as it was.
    default:
        break;
    }
}
