/*
 * Keeps the GUI-side record of each request handed to the link thread and turns the thread's
 * queued reports into signals. start() numbers a request, records it in pending and submits it;
 * doFinished() settles it. A waited entry is kept and marked done so that its caller's local event
 * loop can take the result, and other entries are erased. cancel() and clearRequests() abandon
 * entries and announce them through a zero-delay timer. A device generation counter makes reports
 * about an earlier device be ignored.
 */
#include "link/datatransfer.h"

#include <QDebug>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <cstring>

#include "link/commandpacket.h"
#include "link/datawriter.h"
#include "link/linkthread.h"
#include "link/quitwatch.h"
#include "link/reqinfo.h"
#include "link/waitscale.h"

namespace {
// Registers the types that queued signals carry between the link thread and this object. The
// static initializer makes it run once per process, however many engines are built.
void registerMetaTypes()
{
    static const bool done = [] {
        qRegisterMetaType<UCharBuffer>("UCharBuffer");
        qRegisterMetaType<CmdCode>("CmdCode");
        qRegisterMetaType<RequestId>("RequestId");
        qRegisterMetaType<LinkOutcome>("LinkOutcome");
        return true;
    }();
    Q_UNUSED(done);
}

UCharBuffer copyOf(const unsigned char *data, int count)
{
    // A null pointer or a count that is not positive gives an empty payload.
    if (!data || count <= 0)
        return UCharBuffer();
    return UCharBuffer(data, data + count);
}
}

DataTransfer::DataTransfer(QObject *parent)
    : QObject(parent)
    , link(new LinkThread(this))
{
    registerMetaTypes();
    // These connections are queued because the link thread emits from its own thread, and each
    // slot must run here, where pending lives.
    connect(link, &LinkThread::progress, this, &DataTransfer::doProgress, Qt::QueuedConnection);
    connect(link, &LinkThread::timedOut, this, &DataTransfer::doTimedOut, Qt::QueuedConnection);
    connect(link, &LinkThread::finished, this, &DataTransfer::doFinished, Qt::QueuedConnection);
    connect(link, &LinkThread::deviceLost, this, &DataTransfer::doDeviceLost, Qt::QueuedConnection);
    connect(link, &LinkThread::unitSilent, this, &DataTransfer::doUnitSilent, Qt::QueuedConnection);
    link->start();
}

DataTransfer::~DataTransfer()
{
    link->stop();
    // Callers still waiting find the engine gone and return false.
    for (Pending &entry : pending) {
        if (entry.loop)
            entry.loop->exit(1);
    }
}

int DataTransfer::pendingRequestCount() const
{
    // Counts entries still in flight. A done entry is a waited result whose caller has not taken
    // it yet.
    int count = 0;
    for (const Pending &entry : pending)
        count += entry.done ? 0 : 1;
    return count;
}

void DataTransfer::setDevice(const HidDeviceRef &device)
{
    const HidDevicePtr strong = device.toStrongRef();
    deviceSet = strong && strong->isOpen();
    // Each call bumps the generation, so doDeviceLost and doUnitSilent drop reports about an
    // earlier device.
    link->setDevice(deviceSet ? strong : HidDevicePtr(), ++deviceGeneration);
}

RequestId DataTransfer::start(CmdCode cmd, bool isWrite, const UCharBuffer &data, const UCharBuffer &sendPayload,
                              int count, bool forceMulti, int timeoutMs, Kind kind)
{
    if (!deviceSet)
        return 0;
    count = qMax(count, 0);
    // A request is chunked when its data exceeds one payload or the caller forces it. Only a
    // single packet is size-checked: a write by its data, a read by its request payload.
    const bool multi = count > PACKET_PAYLOAD_SIZE || forceMulti;
    if (!multi) {
        const int single = isWrite ? count : int(sendPayload.size());
        if (!DataWriter::acceptPayloadSize(single))
            return 0;
    }
    ReqInfo req;
    // Ids start at 1, so 0 stays free to mean refused.
    req.id = ++lastId;
    req.cmd = cmd;
    req.isWrite = isWrite;
    req.multi = multi;
    req.sendPayload = sendPayload;
    // The buffer is always count zero bytes. A write copies at most count bytes into it, so
    // shorter data goes out padded with zeros.
    req.data = UCharBuffer(count, 0);
    if (isWrite && !data.isEmpty())
        std::memcpy(req.data.data(), data.constData(), size_t(qMin(count, int(data.size()))));
    req.timeout = WaitScale::scaledReply(timeoutMs);
    // Four-byte words, rounded up and at least one: count 10 gives (10+3)/4 = 3, and count 0 gives
    // 1.
    req.totalWords = qMax(1, (count + 3) / 4);

    Pending entry;
    entry.cmd = cmd;
    entry.kind = kind;
    entry.isWrite = isWrite;
    // The entry is recorded before submit, so a queued report finds it unless it was abandoned
    // meanwhile.
    pending.insert(req.id, entry);
    link->submit(req);
    return req.id;
}

RequestId DataTransfer::startWrite(CmdCode cmd, const UCharBuffer &data, bool forceMulti, int timeoutMs)
{
    return start(cmd, true, data, UCharBuffer(), int(data.size()), forceMulti, timeoutMs, Kind::Async);
}

RequestId DataTransfer::startRead(CmdCode cmd, int byteCount, bool forceMulti, int timeoutMs,
                                  const UCharBuffer &requestPayload)
{
    return start(cmd, false, UCharBuffer(), requestPayload, byteCount, forceMulti, timeoutMs, Kind::Async);
}

bool DataTransfer::read(CmdCode cmd, int count, unsigned char *buffer, bool forceMulti, int timeoutMs)
{
    return request({ cmd }, UCharBuffer(), false, count, buffer, nullptr, forceMulti, timeoutMs);
}

bool DataTransfer::readWithRequest(CmdCode cmd, const unsigned char *requestData, int requestCount, int replyCount,
                                   unsigned char *replyBuffer, bool forceMulti, int timeoutMs)
{
    return request({ cmd }, copyOf(requestData, requestCount), false, replyCount, replyBuffer, nullptr, forceMulti,
                   timeoutMs);
}

bool DataTransfer::write(CmdCode cmd, const unsigned char *data, int count, bool forceMulti, int timeoutMs)
{
    return request({ cmd }, UCharBuffer(), true, count, const_cast<unsigned char *>(data), nullptr, forceMulti,
                   timeoutMs);
}

bool DataTransfer::request(const QList<CmdCode> &cmds, const UCharBuffer &sendPayload, bool isWrite, int count,
                           unsigned char *buffer, CmdCode *resultCmd, bool forceMulti, int timeoutMs)
{
    if (cmds.isEmpty())
        return false;
    const CmdCode cmd = cmds.first();
    // A write waits for its outcome. A read waits only when it has a buffer to fill; without one
    // it runs in the background.
    const bool waits = isWrite || buffer != nullptr;
    // On the way out nothing new is asked of the unit, and a wait could not
    // last anyway.
    if (QuitWatch::isQuitting())
        return false;
    if (!waits) {
        // Another background read of the same code continues the pending
        // one (its current packet goes out again) instead of starting anew.
        for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
            if (!it->done && it->kind == Kind::Background && it->cmd == cmd) {
                link->resend(it.key());
                return true;
            }
        }
    }
    const UCharBuffer data = isWrite ? copyOf(buffer, count) : UCharBuffer();
    const RequestId id =
        start(cmd, isWrite, data, sendPayload, count, forceMulti, timeoutMs, waits ? Kind::Waited : Kind::Background);
    if (id == 0) {
        if (deviceSet)
            emit cmdSendError(cmd); // refused: the payload does not fit one packet
        return false;
    }
    if (!waits)
        return true;

    QEventLoop loop;
    // The entry stays in pending until this call takes it. doFinished and clearRequests only mark
    // a waited entry done and end its loop.
    pending[id].loop = &loop;
    QPointer<DataTransfer> guard(this);
    if (!pending[id].done)
        loop.exec();
    if (!guard)
        return false; // the engine itself went away meanwhile
    const Pending entry = pending.take(id);
    if (!entry.done) {
        // The loop was ended from outside (the program quits): give it up,
        // and let the flows that would try again know.
        QuitWatch::noteCutShort();
        link->cancel({ id });
        announceLater(id, LinkOutcome::Cancelled, cmd);
        return false;
    }
    if (entry.ok) {
        if (resultCmd)
            *resultCmd = cmd;
        if (!isWrite && buffer && count > 0)
            std::memcpy(buffer, entry.data.constData(), size_t(qMin(count, int(entry.data.size()))));
    }
    return entry.ok;
}

void DataTransfer::cancel(RequestId id)
{
    const auto it = pending.find(id);
    // A waited entry belongs to the caller blocked in request(), and a done one is already
    // settled.
    if (it == pending.end() || it->done || it->kind == Kind::Waited)
        return;
    const CmdCode cmd = it->cmd;
    // The entry is erased first, so a late doFinished for this id finds nothing and emits nothing.
    pending.erase(it);
    link->cancel({ id });
    announceCancelled({ { id, cmd } });
}

void DataTransfer::clearRequests()
{
    QList<RequestId> ids;
    QList<QPair<RequestId, CmdCode>> announced;
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->done) {
            ++it;
            continue;
        }
        ids.append(it.key());
        announced.append({ it.key(), it->cmd });
        // A waited entry is kept but failed, and its loop is ended so that request() returns
        // false; every other kind is erased at once.
        if (it->kind == Kind::Waited) {
            it->done = true;
            it->ok = false;
            if (it->loop)
                it->loop->exit(1);
            ++it;
        } else {
            it = pending.erase(it);
        }
    }
    link->cancel(ids);
    announceCancelled(announced);
}

void DataTransfer::announceCancelled(const QList<QPair<RequestId, CmdCode>> &ids)
{
    if (ids.isEmpty())
        return;
    // This object is the timer's context, so the signals come from the event loop after the caller
    // returns, and not at all once this object is gone.
    QTimer::singleShot(0, this, [this, ids] {
        for (const auto &entry : ids)
            emit requestFinished(entry.first, LinkOutcome::Cancelled, entry.second, UCharBuffer());
    });
}

void DataTransfer::announceLater(RequestId id, LinkOutcome outcome, CmdCode cmd)
{
    QTimer::singleShot(0, this, [this, id, outcome, cmd] { emit requestFinished(id, outcome, cmd, UCharBuffer()); });
}

void DataTransfer::doDataRecieved(UCharBuffer dat, bool bError)
{
    link->injectReport(dat, bError);
}

void DataTransfer::doProgress(quint64 id, CmdCode cmd, int cur, int total)
{
    const auto it = pending.constFind(id);
    // Progress for an abandoned or settled request may still be queued; it is dropped.
    if (it == pending.cend() || it->done)
        return;
    emit progressChanged(cmd, cur, total);
}

void DataTransfer::doTimedOut(quint64 id, CmdCode cmd)
{
    const auto it = pending.constFind(id);
    if (it == pending.cend() || it->done)
        return;
    qDebug("recive data timeout, pReq->Cmd:%#x  !!!!", cmd);
}

void DataTransfer::doFinished(quint64 id, int outcome, CmdCode cmd, UCharBuffer data, QString detail)
{
    const auto it = pending.find(id);
    if (it == pending.end() || it->done)
        return; // abandoned meanwhile: already reported
    static_assert(int(LinkOutcome::Completed) == LinkThread::Completed && int(LinkOutcome::TimedOut) == LinkThread::TimedOut
                      && int(LinkOutcome::BadReplies) == LinkThread::BadReplies
                      && int(LinkOutcome::NoDevice) == LinkThread::NoDevice,
                  "the link thread's outcomes are handed on as they are");
    const LinkOutcome result = LinkOutcome(outcome);
    const bool ok = succeeded(result);
    const Kind kind = it->kind;
    const bool isWrite = it->isWrite;
    // A waited entry keeps its data for request() to copy out.
    if (kind == Kind::Waited) {
        it->done = true;
        it->ok = ok;
        it->data = data;
        if (it->loop)
            it->loop->exit(ok ? 0 : 1);
    } else {
        pending.erase(it);
    }
    // Any emit may reach a slot that deletes this object; the guard stops the remaining emits
    // then.
    QPointer<DataTransfer> guard(this);
    if (result == LinkOutcome::TimedOut || result == LinkOutcome::BadReplies) {
        emit requestFailed(cmd, result == LinkOutcome::BadReplies, detail);
        if (!guard)
            return;
        emit reloadTimeOut();
        if (!guard)
            return;
    }
    // Only a successful background read hands its data to dataRecieved. Other requests get their
    // data through request() or requestFinished.
    if (ok && kind == Kind::Background && !isWrite) {
        emit dataRecieved(cmd, data);
        if (!guard)
            return;
    }
    emit requestFinished(id, result, cmd, data);
}

void DataTransfer::doDeviceLost(quint64 generation)
{
    if (generation != deviceGeneration || !deviceSet)
        return;
    // From now on start() refuses, so nothing more goes to the lost unit, and the same device
    // cannot report the loss twice.
    deviceSet = false;
    qDebug("DataTransfer: the unit keeps failing to read; handled as removed");
    emit deviceLost();
}

void DataTransfer::doUnitSilent(quint64 generation)
{
    if (generation != deviceGeneration || !deviceSet)
        return;
    qDebug("DataTransfer: the unit has stopped answering");
    emit unitSilent();
}
