#pragma once

#include <QList>
#include <QSharedPointer>
#include <functional>
#include <optional>

#include "link/cmdcode.h"
#include "link/linkoutcome.h"
#include "unitdata/uchar_buffer.h"
#include "link/writerecord.h"

class QEventLoop;

// One job of the session's write queue: a parameter write, a scene-slot
// command, a scene transfer (select, the unit's settle time, the data) or the
// factory reset. Its steps run one after another with nothing of another job
// between them; a failed step ends the job.
struct WriteJob
{
    struct Step
    {
        enum Kind { Write, Read, Pause };
        Kind kind = Write;
        CmdCode cmd = 0;
        UCharBuffer payload; // Write: the data
        int count = 0;       // Read: bytes to read
        int ms = 0;          // Write, Read: time-out per packet; Pause: the wait
        // Runs when the step begins (a notice between two steps).
        std::function<void()> onStart;
    };

    QList<Step> steps;
    int id = 0;
    int nextStep = 0;
    // Set once the job has ended.
    bool finished = false;
    bool result = false;
    int failedStep = -1;
    // Why the failed step failed, as the link reported it; Completed when
    // the job succeeded, Cancelled when it never reached the link.
    LinkOutcome outcome = LinkOutcome::Cancelled;
    UCharBuffer readData;
    // A plain parameter write, which a later write of its record may replace
    // while it waits; unset for everything that must go out as it is.
    std::optional<WriteRecord> record;
    // The loop of a caller waiting for this job, while it waits.
    QEventLoop *waiter = nullptr;

    // A job with the next id (the first is 0); without steps.
    static QSharedPointer<WriteJob> create();
    // One write step: count bytes of data (may be null) under cmd.
    static QSharedPointer<WriteJob> single(CmdCode cmd, const void *data, int count, int timeoutMs);
    static QSharedPointer<WriteJob> single(CmdCode cmd, const UCharBuffer &payload, int timeoutMs);
    // count bytes of data (may be null) as a payload.
    static UCharBuffer payloadOf(const void *data, int count);

    void addWrite(CmdCode cmd, const UCharBuffer &payload, int timeoutMs);
    void addRead(CmdCode cmd, int count, int timeoutMs);
    void addPause(int ms, std::function<void()> onStart = {});
    const Step &firstStep() const { return steps.first(); }
};
