#pragma once

#include <QtGlobal>
#include <chrono>

#include "link/cmdcode.h"
#include "unitdata/uchar_buffer.h"

// One request as the link thread carries it out: what to send or receive,
// how far it got, how many tries it used and when its packet times out.
struct ReqInfo
{
    using Clock = std::chrono::steady_clock;

    quint64 id = 0;
    CmdCode cmd = 0;         // goes out in every packet; replies are matched by it
    UCharBuffer sendPayload; // payload of a single-packet read
    UCharBuffer data;        // data to write, or the data read
    int timeout = 0;         // ms per packet; no deadline when 0 or less
    int totalWords = 1;
    int curWord = 0;
    bool isWrite = false;
    bool multi = false;
    // Tries of the packet on the link: resends after time-outs, and bad or
    // empty replies it got. Both start afresh with each new chunk.
    int retries = 0;
    int badReplies = 0;
    // Time-outs in the whole request, bounded by timeOutBudget().
    int transferTimeOuts = 0;
    // Words the last chunk asked for (reads: the largest chunk).
    int chunkWords = 0;
    bool hasDeadline = false;
    Clock::time_point deadline;
    // Packets sent, and bad replies that can only have been to them (none
    // was owed to an earlier request then): what a single-packet request
    // leaves owed when it ends.
    int packetsSent = 0;
    int ownBadReplies = 0;
    // Good replies it took (the answer, each chunk's, out-of-step ones).
    int repliesTaken = 0;
    // The link's own question that makes sure no earlier reply is still on
    // its way (LinkThread); never reported.
    bool fence = false;
    // A fence went ahead of this request already.
    bool fenced = false;

    int packetCount(int largestChunk) const
    {
        return multi ? (totalWords + largestChunk - 1) / largestChunk : 1;
    }
};
