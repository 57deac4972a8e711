#pragma once

#include <QHashFunctions>
#include <QList>
#include <optional>

#include "link/cmdcode.h"
#include "unitdata/uchar_buffer.h"

class DspConfig;

// The part of the unit's block one plain parameter write sets: its command
// plus the channel, band or input (and, for the mix commands, the source)
// its payload names. The writer names it along with the payload. Two writes of one record set the same fields, so a
// later one makes an earlier one that has not gone out yet pointless.
struct WriteRecord
{
    CmdCode cmd = 0;
    int channel = -1;
    int index = -1;  // band or input
    int source = -1; // mix commands only

    // The records of the setter commands, named by what the write sets.
    static WriteRecord unitWide(CmdCode cmd) { return { cmd, -1, -1, -1 }; }
    static WriteRecord channelWide(CmdCode cmd, int channel) { return { cmd, channel, -1, -1 }; }
    static WriteRecord band(CmdCode cmd, int channel, int band) { return { cmd, channel, band, -1 }; }
    static WriteRecord mixGain(int channel, int input, int source) { return { CMD_SET_MIX_GAIN, channel, input, source }; }
    static WriteRecord mixRouting(int channel, int source) { return { CMD_SET_MIX_ROUTING, channel, -1, source }; }

    // Copies the record's fields from one block into another. inputCount
    // bounds the analog routing flags a routing write sets.
    void copyFields(const DspConfig &from, DspConfig &to, int inputCount) const;

    friend bool operator==(const WriteRecord &a, const WriteRecord &b)
    {
        return a.cmd == b.cmd && a.channel == b.channel && a.index == b.index && a.source == b.source;
    }
    friend bool operator!=(const WriteRecord &a, const WriteRecord &b) { return !(a == b); }
};

inline size_t qHash(const WriteRecord &record, size_t seed = 0)
{
    return qHashMulti(seed, record.cmd, record.channel, record.index, record.source);
}
