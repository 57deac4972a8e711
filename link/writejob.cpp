/*
 * Builds write-queue jobs: create() numbers each one, single() makes a one-write job, and the add
 * methods append steps in the order they run.
 */
#include "link/writejob.h"

#include <climits>
#include <cstring>

namespace {
int g_nextJobId = 0;
}

QSharedPointer<WriteJob> WriteJob::create()
{
    auto job = QSharedPointer<WriteJob>::create();
    job->id = g_nextJobId;
    // Wraps to 0 after INT_MAX instead of overflowing.
    g_nextJobId = g_nextJobId == INT_MAX ? 0 : g_nextJobId + 1;
    return job;
}

UCharBuffer WriteJob::payloadOf(const void *data, int count)
{
    UCharBuffer payload;
    // Null data or a count of 0 or less gives an empty payload.
    if (data && count > 0) {
        payload.resize(count);
        std::memcpy(payload.data(), data, size_t(count));
    }
    return payload;
}

QSharedPointer<WriteJob> WriteJob::single(CmdCode cmd, const void *data, int count, int timeoutMs)
{
    // The raw bytes are copied into a buffer, then handled as a buffer payload.
    return single(cmd, payloadOf(data, count), timeoutMs);
}

QSharedPointer<WriteJob> WriteJob::single(CmdCode cmd, const UCharBuffer &payload, int timeoutMs)
{
    QSharedPointer<WriteJob> job = create();
    job->addWrite(cmd, payload, timeoutMs);
    return job;
}

void WriteJob::addWrite(CmdCode cmd, const UCharBuffer &payload, int timeoutMs)
{
    Step step;
    step.kind = Step::Write;
    step.cmd = cmd;
    step.payload = payload;
    // Here ms is the per-packet time-out; addPause stores its wait in the same field.
    step.ms = timeoutMs;
    steps.append(step);
}

void WriteJob::addRead(CmdCode cmd, int count, int timeoutMs)
{
    Step step;
    step.kind = Step::Read;
    step.cmd = cmd;
    step.count = count;
    step.ms = timeoutMs;
    steps.append(step);
}

void WriteJob::addPause(int ms, std::function<void()> onStart)
{
    Step step;
    step.kind = Step::Pause;
    step.ms = ms;
    step.onStart = std::move(onStart);
    steps.append(step);
}
