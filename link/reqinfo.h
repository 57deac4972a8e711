#pragma once

#include <QHash>
#include <QtGlobal>
#include <QByteArray>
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
    // Sends of the packet on the link (at most kMaxTries in all, whether
    // its replies were lost or bad) and what each unsuccessful one got:
    // 'n' no answer, 'c' a corrupted answer, 'e' an empty chunk answer.
    // Both start afresh with each new chunk.
    int packetSends = 0;
    QByteArray tryResults;
    // Time-outs in the whole request, bounded by timeOutBudget().
    int transferTimeOuts = 0;
    // Words the last chunk asked for (reads: the largest chunk).
    int chunkWords = 0;
    bool hasDeadline = false;
    Clock::time_point deadline;
    Clock::time_point sentAt; // when the packet on the link last went out
    // Packets sent and not yet answered, by chunk offset (-1: a single
    // packet). What is left when the request ends may still be answered:
    // the link keeps those replies in doubt (LinkThread).
    QHash<int, int> unanswered;
    int packetsSent = 0;
    // The link's own question that proves no earlier reply is still on its
    // way (LinkThread): a one-word parameter read at fenceOffset; never
    // reported.
    bool fence = false;
    int fenceOffset = 0;
    // A fence went ahead of this request already.
    bool fenced = false;

    int packetCount(int largestChunk) const
    {
        return multi ? (totalWords + largestChunk - 1) / largestChunk : 1;
    }
};
