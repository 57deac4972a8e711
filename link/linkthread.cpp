/*
 * Runs the link on its own thread. Other threads hand it requests, cancellations, resends,
 * injected reports and device changes through mutex-guarded inboxes and wake it. run() moves these
 * into its own queue, sends one request at a time, reads reports until the packet's deadline and
 * matches each report to the request on the link. Packets still unanswered when a request ends
 * become doubts. A later request of the same command is then preceded by a one-word fence read,
 * whose answer proves the older packets answered or lost. Time-outs adapt to measured round trips,
 * and each request's outcome is emitted through finished().
 */
#include "link/linkthread.h"

#include <QtGlobal>
#include <cstring>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

#include "link/commandpacket.h"
#include "link/datareader.h"
#include "link/payloads.h"
#include "link/waitscale.h"

namespace {
using Clock = ReqInfo::Clock;

int largestChunk(CmdCode cmd)
{
    return isFirmwareImageCmd(cmd) ? CHUNK_MAX_IMAGE_WORDS : CHUNK_MAX_WORDS;
}

// Rounds up to whole milliseconds, so a wait never ends before the deadline: 1001 us left gives 2
// ms, and a deadline already passed gives 0.
int msUntil(Clock::time_point when)
{
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(when - Clock::now()).count();
    return left <= 0 ? 0 : int((left + 999) / 1000);
}
}

LinkThread::LinkThread(QObject *parent)
    : QThread(parent)
{
    setObjectName(QStringLiteral("DSP link"));
}

LinkThread::~LinkThread()
{
    stop();
}

// The flag is set under the lock, but notifying and the device's wake() happen after unlocking.
// The strong reference keeps the device alive during that call.
void LinkThread::wakeLocked(std::unique_lock<std::mutex> &lock)
{
    wakePending = true;
    const HidDevicePtr target = wakeTarget.toStrongRef();
    lock.unlock();
    wakeUp.notify_all();
    if (target)
        target->wake();
}

void LinkThread::setDevice(const HidDevicePtr &newDevice, quint64 newGeneration)
{
    std::unique_lock<std::mutex> lock(mutex);
    nextDevice = newDevice;
    nextGeneration = newGeneration;
    deviceChanged = true;
    wakeLocked(lock);
    // Waits up to kHandOverMs for run() to apply this generation, so the old handle is no longer
    // in use on return unless the wait timed out. A thread that is not running has nothing to hand
    // over.
    if (!isRunning())
        return;
    lock.lock();
    handedOver.wait_for(lock, std::chrono::milliseconds(kHandOverMs),
                        [&] { return appliedGeneration >= newGeneration || stopping; });
}

void LinkThread::submit(const ReqInfo &request)
{
    std::unique_lock<std::mutex> lock(mutex);
    inbox.push_back(request);
    wakeLocked(lock);
}

void LinkThread::cancel(const QList<quint64> &ids)
{
    // An empty list returns without taking the lock or waking the thread.
    if (ids.isEmpty())
        return;
    std::unique_lock<std::mutex> lock(mutex);
    for (quint64 id : ids)
        cancelled.insert(id);
    wakeLocked(lock);
}

void LinkThread::resend(quint64 id)
{
    std::unique_lock<std::mutex> lock(mutex);
    resends.append(id);
    wakeLocked(lock);
}

void LinkThread::injectReport(const UCharBuffer &bytes, bool bad)
{
    std::unique_lock<std::mutex> lock(mutex);
    // Injected reports pass through handleReport() as if read from the device; bad marks one as
    // corrupted.
    injected.append({ bytes, bad });
    wakeLocked(lock);
}

void LinkThread::stop()
{
    {
        std::unique_lock<std::mutex> lock(mutex);
        stopping = true;
        wakeLocked(lock);
    }
    wait();
    // QThread::wait() joins through Qt's own lock, which thread checkers do
    // not see; meeting the thread's last act under our mutex makes what the
    // thread did before it ended visibly happen before what follows here.
    std::lock_guard<std::mutex> lock(mutex);
}

void LinkThread::run()
{
#ifdef Q_OS_LINUX
    // Waits here end on a reply's arrival or a deadline; without this the
    // kernel may let them end up to 50 us late.
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
#endif
    for (;;) {
        QList<Injected> reports;
        QList<quint64> resendIds;
        bool detached = false;
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (stopping)
                break;
            // Cleared before the inboxes are taken, so a wake that arrives during this pass is
            // kept for the next wait.
            wakePending = false;
            for (ReqInfo &request : inbox)
                queue.push_back(std::move(request));
            inbox.clear();
            if (!cancelled.isEmpty()) {
                // A non-fence request on the link that is cancelled drops its packets into doubts;
                // queued ones are simply erased.
                if (current && !current->fence && cancelled.contains(current->id)) {
                    leaveDoubts(*current);
                    current.reset();
                }
                for (auto it = queue.begin(); it != queue.end();)
                    it = cancelled.contains(it->id) ? queue.erase(it) : it + 1;
                cancelled.clear();
                // A fence whose request was given up is given up too.
                if (current && current->fence && (queue.empty() || !queue.front().fenced)) {
                    leaveDoubts(*current);
                    current.reset();
                }
            }
            if (deviceChanged) {
                deviceChanged = false;
                // replaced means one device swapped for another, as opposed to attaching or
                // detaching.
                const bool replaced = device && nextDevice && device != nextDevice;
                if (device != nextDevice)
                    forgetDevice(); // nothing is in flight on another handle
                device = nextDevice;
                nextDevice.reset();
                generation = nextGeneration;
                wakeTarget = device;
                writer.setDevice(device);
                readErrors = 0;
                // Failing everything on a detach happens after the lock is released, below.
                detached = !device;
                appliedGeneration = generation;
                handedOver.notify_all();
                // A request under way goes on with the new device.
                if (replaced && current)
                    resendIds.append(current->id);
            }
            // Swapping takes all injected reports at once and leaves the inbox empty.
            reports.swap(injected);
            resendIds.append(resends);
            resends.clear();
        }
        if (detached)
            failAll(NoDevice);
        for (const Injected &report : reports)
            handleReport(report.bytes, report.bad);
        for (quint64 id : resendIds) {
            // Only a request still on the link is resent; an id that has since finished or been
            // cancelled is ignored.
            if (current && current->id == id)
                sendCurrent(true);
        }
        startNext();

        if (!device) {
            waitForWake(-1);
            continue;
        }
        // Reads until the packet's deadline, or for kIdleReadMs with nothing pending. A device
        // that cannot be woken reads in slices of at most kUnwakeableSliceMs, so new work is seen
        // within one slice.
        int waitMs = current && current->hasDeadline ? msUntil(current->deadline) : kIdleReadMs;
        if (!device->canWake())
            waitMs = qMin(waitMs, kUnwakeableSliceMs);
        const DataReader::Report report = DataReader::read(*device, waitMs);
        if (report.result > 0) {
            readErrors = 0;
            handleReport(report.bytes, report.bad);
        } else if (report.result < 0) {
            // After kLostAfterReadErrors failed reads in a row the device is dropped and
            // wakeTarget cleared, so other threads stop waking it. Everything fails with NoDevice,
            // and deviceLost carries the lost generation, so a newer device is not mistaken for
            // it.
            if (++readErrors >= kLostAfterReadErrors) {
                const quint64 lost = generation;
                device.reset();
                forgetDevice();
                writer.setDevice(device);
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    wakeTarget.clear();
                }
                failAll(NoDevice);
                emit deviceLost(lost);
                continue;
            }
            // A single error pauses, ending early on new work, rather than reading again at once.
            waitForWake(kErrorPauseMs);
        }
        // Checked after every read: a report that did not answer the current request leaves its
        // deadline running.
        if (current && current->hasDeadline && Clock::now() >= current->deadline)
            handleTimeout();
    }
    device.reset();
    writer.setDevice(device);
    std::lock_guard<std::mutex> lock(mutex); // pairs with the lock after wait() in stop()
}

void LinkThread::waitForWake(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers spurious wake-ups and a wake that came before this wait, because
    // wakePending is cleared only at the top of run()'s loop.
    if (timeoutMs < 0)
        wakeUp.wait(lock, [this] { return wakePending || stopping; });
    else
        wakeUp.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return wakePending || stopping; });
}

void LinkThread::forgetDevice()
{
    // Doubts and round-trip estimates belong to one handle, so a new or lost device starts clean
    // and the silence clock restarts.
    doubts.clear();
    fenceDoubts.clear();
    roundTrips.clear();
    silentRequests = 0;
    lastReplyAt = Clock::now();
}

bool LinkThread::needsFence(const ReqInfo &request) const
{
    // A request that already had its fence needs none, and neither does a firmware command.
    // Otherwise any doubt on the same command, at any offset, calls for a fence.
    if (request.fenced || isFirmwareCmd(request.cmd))
        return false;
    for (auto it = doubts.cbegin(); it != doubts.cend(); ++it) {
        if (it.key().first == request.cmd)
            return true;
    }
    return false;
}

void LinkThread::sendFence()
{
    int offset = 0;
    // Takes the next of kFenceOffsets slots and skips offsets still in doubt, so an older fence's
    // late answer cannot prove this one. If all are in doubt, the last slot tried is used.
    for (int i = 0; i < kFenceOffsets; ++i) {
        offset = kFenceOffsetStep * nextFenceSlot + kFenceOffsetBase;
        nextFenceSlot = (nextFenceSlot + 1) % kFenceOffsets;
        if (!fenceDoubts.contains(offset) && !doubts.contains({ kFenceCmd, offset }))
            break;
    }
    anyReplySinceRequest = false;
    ReqInfo fence;
    fence.fence = true;
    fence.cmd = kFenceCmd;
    fence.multi = true;
    fence.fenceOffset = offset;
    fence.curWord = offset;
    // curWord = offset and totalWords = offset + 1 make the fence a single one-word read chunk.
    fence.totalWords = offset + 1;
    fence.timeout = WaitScale::scaledReply(kFenceTimeoutMs);
    current = std::move(fence);
    sendCurrent(true);
}

void LinkThread::startNext()
{
    while (!current && !queue.empty()) {
        if (device && needsFence(queue.front())) {
            // The request stays at the queue's front, marked fenced, while the fence goes first;
            // needsFence() is false for it on the next call.
            queue.front().fenced = true;
            sendFence();
            return;
        }
        current = std::move(queue.front());
        queue.pop_front();
        // Without a device each queued request fails at once with NoDevice, and the loop goes on
        // to the next.
        if (!device) {
            finishCurrent(NoDevice);
            continue;
        }
        anyReplySinceRequest = false;
        sendCurrent(true);
    }
}

std::chrono::microseconds LinkThread::packetTimeout(const ReqInfo &req) const
{
    const std::chrono::microseconds ceiling(qint64(req.timeout) * 1000);
    const auto it = roundTrips.constFind(req.cmd);
    if (isLongStepCmd(req.cmd) || it == roundTrips.cend())
        return ceiling;
    // Smoothed time plus four deviations, floored at kMinTimeoutUs, then doubled once per earlier
    // send of this packet, never past req.timeout. E.g. 2000 us smoothed and 500 us deviation give
    // 4000 us on the first send, 8000 us on the second and 16000 us on the third, unless the
    // ceiling is lower.
    qint64 us = qMax<qint64>(kMinTimeoutUs, qint64(it->smoothedUs + 4 * it->deviationUs));
    // Each time-out of the same packet doubles it.
    for (int i = 1; i < req.packetSends && us < ceiling.count(); ++i)
        us *= 2;
    return qMin(ceiling, std::chrono::microseconds(us));
}

void LinkThread::measureRoundTrip(const ReqInfo &req)
{
    // Only a packet sent once says how long its answer took.
    if (req.packetSends != 1)
        return;
    const double sample = double(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - req.sentAt).count());
    const auto it = roundTrips.find(req.cmd);
    if (it == roundTrips.end()) {
        // The first sample seeds the mean, and half of it the deviation. Later samples weigh in at
        // 1/8 for the mean and 1/4 for the deviation, measured against the old mean.
        roundTrips.insert(req.cmd, { sample, sample / 2 });
        return;
    }
    it->deviationUs = 0.75 * it->deviationUs + 0.25 * qAbs(it->smoothedUs - sample);
    it->smoothedUs = 0.875 * it->smoothedUs + 0.125 * sample;
}

void LinkThread::sendCurrent(bool freshDeadline)
{
    ReqInfo &req = *current;
    // Single packets are counted under key -1 and chunks under their word offset, so answers and
    // doubts match one packet.
    const int key = req.multi ? req.curWord : -1;
    req.packetSends += 1;
    req.packetsSent += 1;
    req.unanswered[key] += 1;
    req.sentAt = Clock::now();
    if (freshDeadline) {
        // A timeout of 0 means the packet has no deadline.
        req.hasDeadline = req.timeout > 0;
        req.deadline = req.sentAt + packetTimeout(req);
    }
    if (!req.multi) {
        // Sizes were checked when the request was made.
        const UCharBuffer &payload = req.isWrite ? req.data : req.sendPayload;
        writer.sendCmd(req.cmd, payload.constData(), int(payload.size()));
        return;
    }
    const int largest = largestChunk(req.cmd);
    UCharBuffer payload;
    if (req.isWrite) {
        // A write chunk covers up to largest words. Only bytes that data still holds are passed,
        // so a short buffer yields a chunk with fewer data bytes than words.
        const int words = qMin(req.totalWords - req.curWord, largest);
        const int start = req.curWord * 4;
        const int available = qBound(0, int(req.data.size()) - start, words * 4);
        req.chunkWords = words;
        payload = chunkPayload(quint32(req.curWord), quint32(words),
                               available > 0 ? req.data.constData() + start : nullptr, available,
                               isFirmwareImageCmd(req.cmd) ? req.totalWords : -1);
    } else {
        // Reads ask for a full chunk, or one word for a fence; the reply may carry fewer.
        req.chunkWords = req.fence ? 1 : largest;
        payload = chunkPayload(quint32(req.curWord), quint32(req.chunkWords), nullptr, 0, -1);
    }
    writer.sendCmd(req.cmd, payload.constData(), int(payload.size()));
}

void LinkThread::settleLateReply(CmdCode cmd, bool isChunk, int offset)
{
    // Decrements one count, erases it at zero, and tells whether the key was there.
    auto settle = [](auto &table, const auto &key) {
        const auto it = table.find(key);
        if (it == table.end())
            return false;
        if (--it.value() <= 0)
            table.erase(it);
        return true;
    };
    // A single-packet doubt of this command is settled first. For chunks, the current request's
    // own counts come next, then chunk doubts, then fence doubts.
    if (settle(doubts, QPair<CmdCode, int>(cmd, -1)))
        return;
    if (!isChunk)
        return;
    if (current && current->cmd == cmd && settle(current->unanswered, offset))
        return;
    if (settle(doubts, QPair<CmdCode, int>(cmd, offset)))
        return;
    if (cmd == kFenceCmd)
        settle(fenceDoubts, offset);
}

void LinkThread::handleReport(const UCharBuffer &bytes, bool bad)
{
    // A reply is only taken as the answer of the request on the link when
    // it names its command (and chunk) and no packet in doubt could have
    // sent the same; anything else (another command, a stray or garbled
    // report too short to name one) is not, and the deadline keeps running.
    const CmdCode cmd = packetCommand(bytes);
    // A report of any size other than PACKET_SIZE is treated as corrupted.
    bad = bad || bytes.size() != PACKET_SIZE;
    // Any report long enough to name a command counts as the unit speaking, even one not for the
    // current request.
    if (bytes.size() >= PACKET_COMMAND_OFFSET + 4) {
        anyReplySinceRequest = true;
        silentRequests = 0;
        lastReplyAt = Clock::now();
    }
    const unsigned char *payload = bytes.constData() + PACKET_PAYLOAD_OFFSET;
    const ChunkHeader header = bad ? ChunkHeader() : readChunkHeader(payload);
    if (!current || cmd != current->cmd) {
        if (!bad)
            settleLateReply(cmd, true, int(header.wordOffset));
        return;
    }
    ReqInfo &req = *current;
    if (!req.multi) {
        const bool anyAnswers = isReadyQueryCmd(cmd);
        // A ready query can be answered by any of its packets, so it is never held in doubt.
        const bool inDoubt = !anyAnswers && doubts.contains({ cmd, -1 });
        if (bad) {
            // Surely its own unless an earlier packet is in doubt.
            if (!inDoubt && req.unanswered.value(-1) > 0)
                req.unanswered[-1] -= 1;
            tryAgain('c');
            return;
        }
        if (inDoubt)
            return; // it may be the answer to an earlier packet
        if (!req.isWrite && !req.data.isEmpty())
            std::memcpy(req.data.data(), payload, size_t(qMin(int(req.data.size()), PACKET_PAYLOAD_SIZE)));
        if (req.unanswered.value(-1) > 0)
            req.unanswered[-1] -= 1;
        measureRoundTrip(req);
        // curWord reaching totalWords marks the request complete.
        req.curWord = req.totalWords;
        finishCurrent(Completed);
        return;
    }
    // A chunk is in doubt when an earlier request, or for a fence an earlier fence, left a packet
    // at the same offset unanswered.
    const bool inDoubt = doubts.contains({ cmd, req.curWord }) || (req.fence && fenceDoubts.contains(req.curWord));
    if (bad) {
        if (!inDoubt && req.unanswered.value(req.curWord) > 0)
            req.unanswered[req.curWord] -= 1;
        tryAgain('c');
        return;
    }
    if (header.wordOffset != quint32(req.curWord)) {
        settleLateReply(cmd, true, int(header.wordOffset)); // an earlier packet's: the deadline keeps running
        return;
    }
    if (inDoubt)
        return;
    if (req.unanswered.value(req.curWord) > 0)
        req.unanswered[req.curWord] -= 1;
    // An answer with no words moves nothing. The same chunk is sent again as a try marked 'e', and
    // progress is still reported for non-fence requests.
    if (header.wordCount == 0) {
        if (!req.fence)
            emit progress(req.id, req.cmd, req.curWord, req.totalWords);
        tryAgain('e');
        return;
    }
    measureRoundTrip(req);
    if (req.fence) {
        proveFence();
        return;
    }
    const int remaining = req.totalWords - req.curWord;
    const int start = req.curWord * 4;
    if (!req.isWrite) {
        // Bounded by the chunk maximum, the words left and the buffer. E.g. a 100-byte buffer at
        // curWord 20 (start 80), with 10 words left and 16 returned, copies 20 bytes.
        int bytesIn = int(qMin<quint32>(header.wordCount, quint32(CHUNK_MAX_WORDS))) * 4;
        bytesIn = qMin(bytesIn, remaining * 4);
        bytesIn = qMin(bytesIn, int(req.data.size()) - start);
        if (bytesIn > 0)
            std::memcpy(req.data.data() + start, payload + CHUNK_DATA_OFFSET, size_t(bytesIn));
    }
    // A unit never takes or returns more than the chunk asked for; a
    // larger count must not skip words that were never moved.
    req.curWord += int(qMin<quint32>(header.wordCount, quint32(qMin(req.chunkWords, remaining))));
    // The next chunk is a new packet with tries of its own.
    req.packetSends = 0;
    // Tries are counted per chunk, so the failure detail describes only the chunk that failed.
    req.tryResults.clear();
    emit progress(req.id, req.cmd, req.curWord, req.totalWords);
    if (req.curWord >= req.totalWords)
        finishCurrent(Completed);
    else
        sendCurrent(true);
}

void LinkThread::proveFence()
{
    // A fence reports no outcome; the fenced request behind it is started by the next startNext().
    const ReqInfo fence = std::move(*current);
    current.reset();
    // The unit answers in order: everything sent before the fence has
    // been answered by now, or lost. Only the fence's own other packets
    // may still be answered.
    doubts.clear();
    fenceDoubts.clear();
    if (fence.unanswered.value(fence.fenceOffset) > 0)
        fenceDoubts.insert(fence.fenceOffset, fence.unanswered.value(fence.fenceOffset));
}

int LinkThread::timeOutBudget(const ReqInfo &request)
{
    const int packets = request.packetCount(largestChunk(request.cmd));
    // kMaxRetries plus one spare time-out per kPacketsPerSpareTimeOut packets, rounded up. With 10
    // per spare, 25 packets give kMaxRetries + 3.
    return kMaxRetries + (packets + kPacketsPerSpareTimeOut - 1) / kPacketsPerSpareTimeOut;
}

void LinkThread::tryAgain(char result)
{
    current->tryResults.append(result);
    // packetSends counts sends of the current packet and is reset for each chunk, so kMaxTries
    // limits every packet separately.
    if (current->packetSends >= kMaxTries) {
        finishCurrent(BadReplies);
        return;
    }
    sendCurrent(true);
}

void LinkThread::handleTimeout()
{
    emit timedOut(current->id, current->cmd);
    current->transferTimeOuts += 1;
    current->tryResults.append('n');
    // Fails once this packet has used kMaxTries sends or the time-outs across all its packets
    // exceed the request's budget.
    if (current->packetSends >= kMaxTries || current->transferTimeOuts > timeOutBudget(*current)) {
        finishCurrent(TimedOut);
        return;
    }
    sendCurrent(true);
}

void LinkThread::leaveDoubts(const ReqInfo &request)
{
    // Every packet still unanswered becomes a doubt: a fence's by offset alone, others by command
    // and key. Ready queries are skipped.
    for (auto it = request.unanswered.cbegin(); it != request.unanswered.cend(); ++it) {
        if (it.value() <= 0)
            continue;
        if (request.fence)
            fenceDoubts[it.key()] += it.value();
        else if (!isReadyQueryCmd(request.cmd))
            doubts[{ request.cmd, it.key() }] += it.value();
    }
}

namespace {
// "no answer twice, then a corrupted answer"
QString linkTriesInWords(const QByteArray &results)
{
    auto words = [](char result) {
        switch (result) {
        case 'n':
            return QStringLiteral("no answer");
        case 'e':
            return QStringLiteral("an empty answer");
        default:
            return QStringLiteral("a corrupted answer");
        }
    };
    QStringList parts;
    // Runs of the same letter merge: "cnnn" gives "a corrupted answer, then no answer 3 times".
    for (int i = 0; i < results.size();) {
        int run = 1;
        while (i + run < results.size() && results.at(i + run) == results.at(i))
            ++run;
        QString part = words(results.at(i));
        if (run == 2)
            part += QStringLiteral(" twice");
        else if (run > 2)
            part += QStringLiteral(" %1 times").arg(run);
        parts.append(part);
        i += run;
    }
    if (parts.size() <= 1)
        return parts.join(QString());
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QStringLiteral(", then ") + last;
}
}

void LinkThread::finishCurrent(Outcome outcome)
{
    ReqInfo done = std::move(*current);
    current.reset();
    // NoDevice leaves no doubts, since the handle they belong to is gone.
    if (outcome != NoDevice)
        leaveDoubts(done);
    // Counts timed-out requests that heard nothing since they began, and any report resets the
    // count. After kSilentRequests of them and a scaled kSilentMs of silence, unitSilent fires
    // once and the count restarts.
    if (outcome == TimedOut && !anyReplySinceRequest && !done.fence) {
        silentRequests += 1;
        const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastReplyAt).count();
        if (silentRequests >= kSilentRequests && quiet >= WaitScale::scaledReply(kSilentMs)) {
            silentRequests = 0;
            emit unitSilent(generation);
        }
    }
    const QString detail = outcome == Completed || outcome == NoDevice ? QString() : linkTriesInWords(done.tryResults);
    if (done.fence) {
        // The request it stood before fails with it, without having gone out.
        if (outcome != NoDevice && !queue.empty()) {
            current = std::move(queue.front());
            queue.pop_front();
            // The fence's tries are copied, so the request's detail tells what happened to its
            // fence.
            current->tryResults = done.tryResults;
            finishCurrent(outcome);
        }
        return;
    }
    // Data goes out only with a completed read; writes and failures pass an empty buffer.
    emit finished(done.id, outcome, done.cmd, outcome == Completed && !done.isWrite ? done.data : UCharBuffer(), detail);
}

void LinkThread::failAll(Outcome outcome)
{
    // The current request is finished first, then each queued one in order, all with the same
    // outcome.
    if (current)
        finishCurrent(outcome);
    while (!queue.empty()) {
        current = std::move(queue.front());
        queue.pop_front();
        finishCurrent(outcome);
    }
}
