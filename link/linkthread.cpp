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
    if (ids.isEmpty())
        return;
    std::unique_lock<std::mutex> lock(mutex);
    for (quint64 id : ids)
        cancelled.insert(id);
    wakeLocked(lock);
}

void LinkThread::forgetLateReplies()
{
    std::unique_lock<std::mutex> lock(mutex);
    forgetReplies = true;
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
            wakePending = false;
            for (ReqInfo &request : inbox)
                queue.push_back(std::move(request));
            inbox.clear();
            if (!cancelled.isEmpty()) {
                if (current && cancelled.contains(current->id))
                    current.reset();
                for (auto it = queue.begin(); it != queue.end();)
                    it = cancelled.contains(it->id) ? queue.erase(it) : it + 1;
                cancelled.clear();
            }
            if (forgetReplies) {
                forgetReplies = false;
                owed.clear();
            }
            if (deviceChanged) {
                deviceChanged = false;
                const bool replaced = device && nextDevice && device != nextDevice;
                if (device != nextDevice)
                    owed.clear(); // nothing is in flight on another handle
                device = nextDevice;
                nextDevice.reset();
                generation = nextGeneration;
                wakeTarget = device;
                writer.setDevice(device);
                readErrors = 0;
                detached = !device;
                appliedGeneration = generation;
                handedOver.notify_all();
                // A request under way goes on with the new device.
                if (replaced && current)
                    resendIds.append(current->id);
            }
            reports.swap(injected);
            resendIds.append(resends);
            resends.clear();
        }
        if (detached)
            failAll(NoDevice);
        for (const Injected &report : reports)
            handleReport(report.bytes, report.bad);
        for (quint64 id : resendIds) {
            if (current && current->id == id)
                sendCurrent(true);
        }
        startNext();

        if (!device) {
            waitForWake(-1);
            continue;
        }
        int waitMs = current && current->hasDeadline ? msUntil(current->deadline) : kIdleReadMs;
        if (!device->canWake())
            waitMs = qMin(waitMs, kUnwakeableSliceMs);
        const DataReader::Report report = DataReader::read(*device, waitMs);
        if (report.result > 0) {
            readErrors = 0;
            handleReport(report.bytes, report.bad);
        } else if (report.result < 0) {
            if (++readErrors >= kLostAfterReadErrors) {
                const quint64 lost = generation;
                device.reset();
                owed.clear();
                writer.setDevice(device);
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    wakeTarget.clear();
                }
                failAll(NoDevice);
                emit deviceLost(lost);
                continue;
            }
            waitForWake(kErrorPauseMs);
        }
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
    if (timeoutMs < 0)
        wakeUp.wait(lock, [this] { return wakePending || stopping; });
    else
        wakeUp.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return wakePending || stopping; });
}

bool LinkThread::needsFence(const ReqInfo &request)
{
    if (request.fenced || isFirmwareCmd(request.cmd))
        return false;
    const auto it = owed.find(request.cmd);
    if (it == owed.end())
        return false;
    if (Clock::now() >= it->until) {
        owed.erase(it);
        return false;
    }
    return true;
}

void LinkThread::startNext()
{
    while (!current && !queue.empty()) {
        if (device && needsFence(queue.front())) {
            queue.front().fenced = true;
            ReqInfo fence;
            fence.fence = true;
            fence.cmd = kFenceCmd;
            fence.data = UCharBuffer(kFenceReplyBytes, 0);
            fence.timeout = WaitScale::scaledReply(kFenceTimeoutMs);
            current = std::move(fence);
            sendCurrent(true);
            return;
        }
        current = std::move(queue.front());
        queue.pop_front();
        if (!device) {
            finishCurrent(NoDevice);
            continue;
        }
        sendCurrent(true);
    }
}

void LinkThread::sendCurrent(bool freshDeadline)
{
    ReqInfo &req = *current;
    req.packetsSent += 1;
    if (freshDeadline) {
        req.hasDeadline = req.timeout > 0;
        req.deadline = Clock::now() + std::chrono::milliseconds(req.timeout);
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
        const int words = qMin(req.totalWords - req.curWord, largest);
        const int start = req.curWord * 4;
        const int available = qBound(0, int(req.data.size()) - start, words * 4);
        req.chunkWords = words;
        payload = chunkPayload(quint32(req.curWord), quint32(words),
                               available > 0 ? req.data.constData() + start : nullptr, available,
                               isFirmwareImageCmd(req.cmd) ? req.totalWords : -1);
    } else {
        req.chunkWords = largest;
        payload = chunkPayload(quint32(req.curWord), quint32(largest), nullptr, 0, -1);
    }
    writer.sendCmd(req.cmd, payload.constData(), int(payload.size()));
}

void LinkThread::handleReport(const UCharBuffer &bytes, bool bad)
{
    // Only a reply naming the command of the request on the link is looked
    // at; anything else (another command, a stray or garbled report too
    // short to name one) is ignored and the deadline keeps running.
    const CmdCode cmd = packetCommand(bytes);
    bad = bad || bytes.size() != PACKET_SIZE;
    if (!bad && takeOwedReply(cmd))
        return; // the answer to an earlier packet
    if (!current || cmd != current->cmd)
        return;
    ReqInfo &req = *current;
    const unsigned char *payload = bytes.constData() + PACKET_PAYLOAD_OFFSET;
    if (!req.multi) {
        if (bad) {
            if (!owed.contains(cmd))
                req.ownBadReplies += 1;
            tryAgain();
            return;
        }
        if (!req.isWrite && !req.data.isEmpty())
            std::memcpy(req.data.data(), payload, size_t(qMin(int(req.data.size()), PACKET_PAYLOAD_SIZE)));
        req.repliesTaken += 1;
        req.curWord = req.totalWords;
        finishCurrent(Completed);
        return;
    }
    const ChunkHeader header = bad ? ChunkHeader() : readChunkHeader(payload);
    if (!bad && header.wordOffset != quint32(req.curWord)) {
        req.repliesTaken += 1; // an earlier, resent chunk's: the deadline keeps running
        return;
    }
    const bool empty = bad || header.wordCount == 0;
    if (!empty)
        req.repliesTaken += 1;
    else if (!owed.contains(cmd))
        req.ownBadReplies += 1;
    if (!empty) {
        const int remaining = req.totalWords - req.curWord;
        const int start = req.curWord * 4;
        if (!req.isWrite) {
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
        req.retries = 0;
        req.badReplies = 0;
    }
    emit progress(req.id, req.cmd, req.curWord, req.totalWords);
    if (empty)
        tryAgain();
    else if (req.curWord >= req.totalWords)
        finishCurrent(Completed);
    else
        sendCurrent(true);
}

bool LinkThread::takeOwedReply(CmdCode cmd)
{
    const auto it = owed.find(cmd);
    if (it == owed.end())
        return false;
    const bool late = Clock::now() < it->until;
    if (!late || --it->replies <= 0)
        owed.erase(it);
    return late;
}

int LinkThread::timeOutBudget(const ReqInfo &request)
{
    const int packets = request.packetCount(largestChunk(request.cmd));
    return kMaxRetries + (packets + kPacketsPerSpareTimeOut - 1) / kPacketsPerSpareTimeOut;
}

void LinkThread::tryAgain()
{
    if (current->badReplies >= kMaxRetries) {
        finishCurrent(BadReplies);
        return;
    }
    current->badReplies += 1;
    sendCurrent(false);
}

void LinkThread::handleTimeout()
{
    emit timedOut(current->id, current->cmd);
    current->transferTimeOuts += 1;
    // Replies owed to earlier microphone reads (a silent unit leaves many)
    // may have taken the fence's answer: they are given up, so that the
    // fence's next answer ends it.
    if (current->fence)
        owed.remove(kFenceCmd);
    if (current->retries >= kMaxRetries || current->transferTimeOuts > timeOutBudget(*current)) {
        finishCurrent(TimedOut);
        return;
    }
    current->retries += 1;
    sendCurrent(true);
}

void LinkThread::finishCurrent(Outcome outcome)
{
    ReqInfo done = std::move(*current);
    current.reset();
    if (done.fence && outcome == Completed) {
        // Everything sent before the fence has been answered by now, or lost.
        owed.clear();
        return;
    }
    // Every packet it sent is answered by the unit unless lost; the replies
    // it did not take may still come.
    const int owedReplies = done.packetsSent - done.ownBadReplies - done.repliesTaken;
    if (owedReplies > 0 && outcome != NoDevice) {
        Owed &late = owed[done.cmd];
        late.replies += owedReplies;
        const int deadline = done.timeout > 0 ? done.timeout : kIdleReadMs;
        late.until = qMax(late.until,
                          Clock::now() + std::chrono::milliseconds(qint64(deadline) * kLateWindowDeadlines));
    }
    if (done.fence)
        return;
    emit finished(done.id, outcome, done.cmd, outcome == Completed && !done.isWrite ? done.data : UCharBuffer());
}

void LinkThread::failAll(Outcome outcome)
{
    if (current)
        finishCurrent(outcome);
    while (!queue.empty()) {
        current = std::move(queue.front());
        queue.pop_front();
        finishCurrent(outcome);
    }
}
