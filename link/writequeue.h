#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSharedPointer>

#include "link/cmdcode.h"
#include "link/datatransfer.h"
#include "link/linkoutcome.h"
#include "link/writerecord.h"
#include "unitdata/uchar_buffer.h"

class QTimer;
struct WriteJob;

// The session's write queue. The unit receives queued jobs one at a time, in
// order, each acknowledged or failed before the next; a job's steps (writes,
// reads and pauses) run with nothing of another job between them. A plain
// parameter write names the record it sets and replaces a write of the same
// record that still waits (never one on its way, never across a job that
// must go out as it is). Records whose last write failed after its tries
// are marked "not on unit" and go out again with their latest values as
// soon as the unit answers anything. Everything runs on the GUI thread; the
// queue moves on from the engine's reports, never from a caller's stack.
class WriteQueue : public QObject
{
    Q_OBJECT
public:
    WriteQueue(DataTransfer *transfer, QObject *parent = nullptr);
    ~WriteQueue() override;

    // Whether a unit is open. Without one nothing is queued, and the
    // queue's jobs fail when it goes (failAll).
    void setLinkUp(bool up) { linkUp = up; }

    // A plain parameter write of `record`. Without a unit the value is not
    // sent; a record marked not on the unit takes it as its latest value
    // (that is what goes out once a unit answers). False when not queued.
    bool queueRecord(const WriteRecord &record, const UCharBuffer &payload);
    // A write that goes out as it is (scene commands, resets, loader steps).
    bool queueCommand(CmdCode cmd, const UCharBuffer &payload);
    // The same, waiting for the unit's acknowledgement in a local event
    // loop; callable at any depth of nested loops.
    bool queueCommandAndWait(CmdCode cmd, const UCharBuffer &payload);
    // Runs a job of several steps and waits for its end. False without a
    // unit, when the program quits, or when a step failed (job->failedStep,
    // job->outcome say which and why).
    bool runAndWait(const QSharedPointer<WriteJob> &job);

    // From now on only plain parameter writes are taken; every other job
    // queued or on its way ends unsent.
    void prepareForExit();
    // Fails every job queued or on its way (the unit went away): callers
    // waiting return false, parameter writes become "not on unit".
    void failAll(LinkOutcome why = LinkOutcome::NoDevice);

    // Jobs queued or on their way.
    int size() const { return int(queue.size()) + (current ? 1 : 0); }
    bool isIdle() const { return !current && queue.isEmpty(); }
    // The records of the plain writes queued or on their way.
    QSet<WriteRecord> recordsUnderway() const;

    int notOnUnitCount() const { return int(notOnUnit.size()); }
    QList<WriteRecord> notOnUnitRecords() const { return notOnUnit.keys(); }
    // The unit's own block has been read: marks of records not in `kept`
    // are dropped, as the live block now shows what the unit holds.
    void keepNotOnUnitOnly(const QSet<WriteRecord> &kept);
    // Queues the latest value of every marked record that no queued write
    // replaces.
    void resendNotOnUnit();

signals:
    void notOnUnitCountChanged(int count);
    // Nothing queued and nothing on its way (may be said more than once).
    void drained();
    // The unit acknowledged a step: it is reachable.
    void unitAnswered();
    // A plain write of this record was queued (or replaced a waiting one).
    void recordQueued(const WriteRecord &record);

protected:
    void customEvent(QEvent *event) override;

private:
    bool enqueue(const QSharedPointer<WriteJob> &job);
    // Takes a job out of the queue, or stops it on its way, as failed.
    void abandon(const QSharedPointer<WriteJob> &job);
    void pump();
    void runSteps();
    void finishCurrent(bool ok, LinkOutcome outcome);
    void setNotOnUnit(const WriteRecord &record, const UCharBuffer *payload);
    void onRequestFinished(RequestId id, LinkOutcome outcome, CmdCode cmd, const UCharBuffer &data);
    void onStepTimeout();

    DataTransfer *transfer;
    QList<QSharedPointer<WriteJob>> queue;
    QSharedPointer<WriteJob> current;
    RequestId currentRequest = 0;
    QTimer *stepTimer = nullptr;
    // The latest payload of each record that is not on the unit.
    QHash<WriteRecord, UCharBuffer> notOnUnit;
    bool linkUp = false;
    bool exiting = false;
};
