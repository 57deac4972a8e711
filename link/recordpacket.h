#pragma once

#include "link/cmdcode.h"
#include "link/writerecord.h"
#include "unitdata/uchar_buffer.h"
#include "unitdata/configrecord.h"

// The setter command that writes one record of a block to the unit with the
// values the block holds. A record that no command carries gives code 0.
struct RecordPacket
{
    CmdCode cmd = 0;
    UCharBuffer payload;
    WriteRecord record; // what the write sets, for the session's write queue
};

// `inputs` is the unit's analog input count: the routing bits of sources 0
// and 1 cover that many inputs.
RecordPacket recordPacket(const ConfigRecord &record, const DspConfig &values, int inputs);
