#pragma once

// The parameter block seen as the records the unit's setter commands carry:
// one command writes exactly one record. Comparing two blocks record by
// record tells which commands turn one into the other; the undo history and
// the sending of offline edits both work this way.

#include <QList>
#include <QPair>

#include "unitdata/dspconfig.h"

struct ConfigRecord
{
    enum Kind {
        Main,        // the main-output record
        Source,      // the input source
        Output,      // a channel's volume, delay, phase, on flag and EQ bypass
        SpeakerType, // a channel's speaker type and its second word
        Band,        // one EQ band or crossover filter (index = band index 0 ... 32)
        MixGain,     // one routing gain (source 0 ... 4; index = input, or 0/1 for left/right of a digital source)
        MixRouting,  // the routing flags of one source of a channel
    };

    ConfigRecord(Kind kind = Main, int channel = -1, int index = -1, int source = -1)
        : kind(kind), channel(channel), index(index), source(source)
    {
    }

    Kind kind;
    int channel;
    int index;
    int source;

    friend bool operator==(const ConfigRecord &a, const ConfigRecord &b)
    {
        return a.kind == b.kind && a.channel == b.channel && a.index == b.index && a.source == b.source;
    }
    friend bool operator!=(const ConfigRecord &a, const ConfigRecord &b) { return !(a == b); }
};

namespace ConfigRecords {

// Every record the program's edits can change, for the first `outputs`
// channels and `inputs` analog inputs, in the order they are best written:
// whole-unit records first, then channel by channel.
QList<ConfigRecord> all(int outputs, int inputs);

// The records of all() whose bytes differ between the two blocks.
QList<ConfigRecord> differing(const DspConfig &a, const DspConfig &b, int outputs, int inputs);

// The byte ranges (offset, length) of a record; empty for a record that
// does not exist. Routing flags cover the first `inputs` analog inputs.
QList<QPair<int, int>> byteRanges(const ConfigRecord &record, int inputs);

bool equal(const DspConfig &a, const DspConfig &b, const ConfigRecord &record, int inputs);
// Copies the record's bytes from `from` into `to`.
void copy(DspConfig &to, const DspConfig &from, const ConfigRecord &record, int inputs);

} // namespace ConfigRecords
