#include "link/writequeue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include "link/dspevents.h"
#include "link/dspsessionlimits.h"
#include "link/quitwatch.h"
#include "link/writejob.h"

using namespace DspSession;

WriteQueue::WriteQueue(DataTransfer *transfer, QObject *parent)
    : QObject(parent)
    , transfer(transfer)
{
    stepTimer = new QTimer(this);
    stepTimer->setSingleShot(true);
    stepTimer->setTimerType(Qt::PreciseTimer);
    connect(stepTimer, &QTimer::timeout, this, &WriteQueue::onStepTimeout);
    connect(transfer, &DataTransfer::requestFinished, this, &WriteQueue::onRequestFinished);
}

WriteQueue::~WriteQueue() = default;

bool WriteQueue::queueRecord(const WriteRecord &record, const UCharBuffer &payload)
{
    if (!linkUp) {
        if (notOnUnit.contains(record))
            notOnUnit.insert(record, payload);
        return false;
    }
    const QSharedPointer<WriteJob> job = WriteJob::single(record.cmd, payload, kWriteTimeoutMs);
    job->record = record;
    return enqueue(job);
}

bool WriteQueue::queueCommand(CmdCode cmd, const UCharBuffer &payload)
{
    return enqueue(WriteJob::single(cmd, payload, kWriteTimeoutMs));
}

bool WriteQueue::queueCommandAndWait(CmdCode cmd, const UCharBuffer &payload)
{
    return runAndWait(WriteJob::single(cmd, payload, kWriteTimeoutMs));
}

bool WriteQueue::enqueue(const QSharedPointer<WriteJob> &job)
{
    if (!linkUp || (exiting && !job->record))
        return false;
    if (job->record) {
        emit recordQueued(*job->record);
        // The waiting write of the same record takes the new value in its
        // place. Jobs that must go out as they are end the search, so that
        // nothing moves ahead of them.
        for (int i = int(queue.size()) - 1; i >= 0 && queue[i]->record; --i) {
            if (*queue[i]->record == *job->record) {
                queue[i]->steps = job->steps;
                return true;
            }
        }
    }
    queue.append(job);
    QCoreApplication::postEvent(this, new QEvent(DSP_WRITE_QUEUE_EVENT));
    return true;
}

bool WriteQueue::runAndWait(const QSharedPointer<WriteJob> &job)
{
    // A command asked for while the program exits would only be sent by
    // the final flush of the queue, after its caller has given up.
    if (QuitWatch::isQuitting() || !enqueue(job))
        return false;
    // The queue works from the engine's reports, never from this stack, so
    // a wait here holds nothing up, at whatever depth of loops it runs.
    if (!job->finished) {
        QEventLoop loop;
        job->waiter = &loop;
        loop.exec();
        job->waiter = nullptr;
    }
    if (!job->finished) {
        // The application's exit ended the wait: the caller gives up, so
        // the job must not go out later, nor go on if it is on its way.
        QuitWatch::noteCutShort();
        abandon(job);
    }
    return job->finished && job->result;
}

void WriteQueue::abandon(const QSharedPointer<WriteJob> &job)
{
    if (job == current) {
        transfer->cancel(currentRequest);
        finishCurrent(false, LinkOutcome::Cancelled);
        pump();
        return;
    }
    if (!queue.removeOne(job))
        return;
    job->result = false;
    job->finished = true;
    job->failedStep = job->nextStep;
    job->outcome = LinkOutcome::Cancelled;
}

void WriteQueue::prepareForExit()
{
    exiting = true;
    // Only the user's own parameter writes may still go out: scene
    // commands, resets and upgrade steps belong to flows that have ended.
    // The queued ones first, so that the job on its way is followed by a
    // parameter write, if by anything.
    const QList<QSharedPointer<WriteJob>> queued = queue;
    for (const QSharedPointer<WriteJob> &job : queued)
        if (!job->record)
            abandon(job);
    if (current && !current->record)
        abandon(current);
}

void WriteQueue::customEvent(QEvent *event)
{
    if (event->type() != DSP_WRITE_QUEUE_EVENT) {
        QObject::customEvent(event);
        return;
    }
    pump();
}

void WriteQueue::pump()
{
    while (!current && !queue.isEmpty()) {
        if (!linkUp) {
            failAll();
            return;
        }
        current = queue.takeFirst();
        current->nextStep = 0;
        runSteps();
    }
    if (isIdle())
        emit drained();
}

void WriteQueue::runSteps()
{
    // Starts the current job's next step; ends the job when none is left or
    // the step cannot start.
    if (!current)
        return;
    if (current->nextStep >= current->steps.size()) {
        finishCurrent(true, LinkOutcome::Completed);
        return;
    }
    const QSharedPointer<WriteJob> job = current;
    const WriteJob::Step &step = job->steps.at(job->nextStep);
    if (step.onStart)
        step.onStart();
    if (current != job)
        return;
    switch (step.kind) {
    case WriteJob::Step::Pause:
        stepTimer->start(step.ms);
        return;
    case WriteJob::Step::Write:
        currentRequest = transfer->startWrite(step.cmd, step.payload, false, step.ms);
        break;
    case WriteJob::Step::Read:
        currentRequest = transfer->startRead(step.cmd, step.count, false, step.ms);
        break;
    }
    if (currentRequest == 0)
        finishCurrent(false, LinkOutcome::NoDevice);
}

void WriteQueue::onStepTimeout()
{
    if (!current)
        return;
    current->nextStep += 1;
    runSteps();
    pump();
}

void WriteQueue::onRequestFinished(RequestId id, LinkOutcome outcome, CmdCode, const UCharBuffer &data)
{
    if (id == 0 || !current || id != currentRequest)
        return;
    currentRequest = 0;
    if (!succeeded(outcome)) {
        current->failedStep = current->nextStep;
        finishCurrent(false, outcome);
    } else {
        if (current->steps.at(current->nextStep).kind == WriteJob::Step::Read)
            current->readData = data;
        current->nextStep += 1;
        runSteps();
        emit unitAnswered();
    }
    pump();
}

void WriteQueue::finishCurrent(bool ok, LinkOutcome outcome)
{
    const QSharedPointer<WriteJob> job = current;
    current.reset();
    currentRequest = 0;
    stepTimer->stop();
    if (!job)
        return;
    if (!ok && job->failedStep < 0)
        job->failedStep = job->nextStep;
    job->result = ok;
    job->outcome = outcome;
    job->finished = true;
    if (job->record) {
        const UCharBuffer &payload = job->firstStep().payload;
        setNotOnUnit(*job->record, ok ? nullptr : &payload);
    }
    if (job->waiter)
        job->waiter->quit();
}

void WriteQueue::failAll(LinkOutcome why)
{
    // Without a unit nothing will ever send them: fail them now, so callers
    // waiting return false at once. The job on its way goes first: it is
    // older than every queued one, and a record's mark must keep the value
    // of its newest write.
    if (current)
        finishCurrent(false, why);
    const QList<QSharedPointer<WriteJob>> queued = queue;
    queue.clear();
    for (const QSharedPointer<WriteJob> &job : queued) {
        job->result = false;
        job->finished = true;
        job->failedStep = job->nextStep;
        job->outcome = why;
        if (job->record)
            setNotOnUnit(*job->record, &job->firstStep().payload);
        if (job->waiter)
            job->waiter->quit();
    }
    if (!current)
        emit drained();
}

QSet<WriteRecord> WriteQueue::recordsUnderway() const
{
    QSet<WriteRecord> records;
    if (current && current->record)
        records.insert(*current->record);
    for (const QSharedPointer<WriteJob> &job : queue)
        if (job->record)
            records.insert(*job->record);
    return records;
}

void WriteQueue::setNotOnUnit(const WriteRecord &record, const UCharBuffer *payload)
{
    const int before = notOnUnitCount();
    if (payload)
        notOnUnit.insert(record, *payload);
    else
        notOnUnit.remove(record);
    if (notOnUnitCount() != before)
        emit notOnUnitCountChanged(notOnUnitCount());
}

void WriteQueue::keepNotOnUnitOnly(const QSet<WriteRecord> &kept)
{
    const int before = notOnUnitCount();
    for (auto it = notOnUnit.begin(); it != notOnUnit.end();) {
        if (kept.contains(it.key()))
            ++it;
        else
            it = notOnUnit.erase(it);
    }
    if (notOnUnitCount() != before)
        emit notOnUnitCountChanged(notOnUnitCount());
}

void WriteQueue::resendNotOnUnit()
{
    if (notOnUnit.isEmpty() || !linkUp)
        return;
    // A write of the record on its way or waiting carries a newer value.
    const QSet<WriteRecord> underway = recordsUnderway();
    for (auto it = notOnUnit.cbegin(); it != notOnUnit.cend(); ++it) {
        if (underway.contains(it.key()))
            continue;
        const QSharedPointer<WriteJob> job = WriteJob::single(it.key().cmd, it.value(), kWriteTimeoutMs);
        job->record = it.key();
        enqueue(job);
    }
}
