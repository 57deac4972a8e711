#include "link/datatransfer.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <cstring>

#include "link/commandpacket.h"
#include "link/datareader.h"
#include "link/datawriter.h"
#include "link/dspevents.h"
#include "link/payloads.h"
#include "link/reqinfo.h"
#include "link/spinwait.h"

namespace {
void registerMetaTypes()
{
    static const bool done = [] {
        qRegisterMetaType<UCharBuffer>("UCharBuffer");
        qRegisterMetaType<CmdCode>("CmdCode");
        qRegisterMetaType<RequestId>("RequestId");
        return true;
    }();
    Q_UNUSED(done);
}

int largestChunk(CmdCode cmd)
{
    return isFirmwareImageCmd(cmd) ? CHUNK_MAX_IMAGE_WORDS : CHUNK_MAX_WORDS;
}
}

DataTransfer::DataTransfer(QObject *parent)
    : QObject(parent)
    , reader(new DataReader(this))
    , writer(new DataWriter)
    , writerThread(new QThread(this))
{
    registerMetaTypes();
    writer->moveToThread(writerThread);
    writerThread->setObjectName(QStringLiteral("DSP writer"));
    reader->setObjectName(QStringLiteral("DSP reader"));
    // Runs on the new thread once its event dispatcher exists.
    connect(writerThread, &QThread::started, writer, &DataWriter::spinWhileBusy, Qt::DirectConnection);
    writerThread->start();
    connect(reader, &DataReader::dataRecieved, this, &DataTransfer::doDataRecieved, Qt::QueuedConnection);
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &DataTransfer::spinForReply,
                Qt::DirectConnection);
}

DataTransfer::~DataTransfer()
{
    reader->stopReading();
    writerThread->quit();
    writerThread->wait();
    delete writer;
}

int DataTransfer::pendingRequestCount() const
{
    return int(QSet<ReqInfo *>(requests.cbegin(), requests.cend()).size() + startedWaiting.size());
}

bool DataTransfer::unitPresent() const
{
    const HidDevicePtr strong = linkedDevice.toStrongRef();
    return strong && strong->isOpen();
}

RequestId DataTransfer::startWrite(CmdCode cmd, const UCharBuffer &data, bool forceMulti, int timeoutMs)
{
    return start(StartedRequest { 0, cmd, data, true, int(data.size()), forceMulti, timeoutMs });
}

RequestId DataTransfer::startRead(CmdCode cmd, int byteCount, bool forceMulti, int timeoutMs,
                                  const UCharBuffer &requestPayload)
{
    return start(StartedRequest { 0, cmd, requestPayload, false, qMax(byteCount, 0), forceMulti, timeoutMs });
}

RequestId DataTransfer::start(StartedRequest started)
{
    if (!unitPresent())
        return 0;
    started.id = ++lastRequestId;
    startedWaiting.append(started);
    runStartedRequests();
    return started.id;
}

void DataTransfer::runStartedRequests()
{
    while (!startedRunning && !startedWaiting.isEmpty()) {
        const StartedRequest next = startedWaiting.takeFirst();
        if (!unitPresent()) {
            reportFailure(next.id, next.cmd);
            continue;
        }
        auto *req = new ReqInfo(this);
        req->cmds = { next.cmd };
        if (!next.isWrite)
            req->sendPayload = next.data;
        req->data = next.isWrite ? next.data : UCharBuffer(next.count, 0);
        req->timeout = next.timeoutMs;
        req->totalWords = qMax(1, (next.count + 3) / 4);
        req->Cmd = next.cmd;
        req->isWrite = next.isWrite;
        req->multi = next.count > PACKET_PAYLOAD_SIZE || next.forceMulti;
        requests.insert(next.cmd, req);
        connect(req, &ReqInfo::reload, this, &DataTransfer::reloadData);
        startedRunning = req;
        startedRunningId = next.id;
        if (!sendPacket(req)) {
            emit cmdSendError(next.cmd);
            forget(req);
            discard(req); // reports the failure
            continue;
        }
        if (req->timeout > 0)
            req->timer->start(req->timeout);
    }
}

void DataTransfer::reportFailure(RequestId id, CmdCode cmd)
{
    // Never from inside the call that started or abandoned the request.
    QMetaObject::invokeMethod(
        this,
        [this, id, cmd] {
            emit requestFinished(id, false, cmd, UCharBuffer());
            runStartedRequests();
        },
        Qt::QueuedConnection);
}

void DataTransfer::setDevice(const HidDeviceRef &device)
{
    linkedDevice = device;
    reader->setDevice(device);
    const HidDevicePtr strong = device.toStrongRef();
    if (strong && strong->isOpen() && !reader->isReading())
        reader->startReading();
    QCoreApplication::postEvent(writer, new HidChangeEvent(device));
}

bool DataTransfer::read(CmdCode cmd, int count, unsigned char *buffer, bool forceMulti, int timeoutMs)
{
    return request({ cmd }, UCharBuffer(), false, count, buffer, nullptr, forceMulti, timeoutMs);
}

bool DataTransfer::readWithRequest(CmdCode cmd, const unsigned char *requestData, int requestCount, int replyCount,
                                   unsigned char *replyBuffer, bool forceMulti, int timeoutMs)
{
    UCharBuffer payload;
    if (requestData && requestCount > 0) {
        payload.resize(requestCount);
        std::memcpy(payload.data(), requestData, size_t(requestCount));
    }
    return request({ cmd }, payload, false, replyCount, replyBuffer, nullptr, forceMulti, timeoutMs);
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
    count = qMax(count, 0);
    const bool waits = isWrite || buffer != nullptr;
    ReqInfo *pending = requests.value(cmds.first());
    // Another background read of the same code continues the pending one; any
    // other kind of call starts afresh and takes the code over, so a caller
    // never ends up waiting on a request whose result goes elsewhere.
    if (pending && !waits && !pending->waits && !pending->isWrite)
        return continueRequest(pending);

    auto *req = new ReqInfo(this);
    req->cmds = cmds;
    req->sendPayload = sendPayload;
    req->data = UCharBuffer(count, 0);
    if (isWrite && buffer && count > 0)
        std::memcpy(req->data.data(), buffer, size_t(count));
    req->timeout = timeoutMs;
    req->totalWords = qMax(1, (count + 3) / 4);
    req->curWord = 0;
    req->Cmd = cmds.first();
    req->isWrite = isWrite;
    req->multi = count > PACKET_PAYLOAD_SIZE || forceMulti;
    req->waits = waits;
    for (CmdCode code : cmds)
        requests.insert(code, req);
    connect(req, &ReqInfo::reload, this, &DataTransfer::reloadData);

    if (!sendPacket(req)) {
        emit cmdSendError(req->cmds.first());
        forget(req);
        discard(req);
        return false;
    }
    if (req->timeout > 0)
        req->timer->start(req->timeout);
    if (!req->waits)
        return true;

    QEventLoop loop;
    req->loop = &loop;
    QPointer<ReqInfo> guard(req);
    loop.exec();
    if (!guard)
        return false; // the engine itself went away meanwhile
    const bool ok = req->outcome > 0;
    if (ok) {
        if (resultCmd)
            *resultCmd = req->Cmd;
        if (!isWrite && buffer && count > 0)
            std::memcpy(buffer, req->data.constData(), size_t(count));
    }
    req->loop = nullptr;
    forget(req);
    discard(req);
    return ok;
}

bool DataTransfer::continueRequest(ReqInfo *req)
{
    if (req->curWord < req->totalWords) {
        if (!sendPacket(req)) {
            if (req->loop) {
                finish(req, false);
                return false;
            }
            emit cmdSendError(req->cmds.first());
            forget(req);
            discard(req);
            return false;
        }
        if (req->timeout > 0)
            req->timer->start(req->timeout);
        return true;
    }
    if (req->loop) {
        finish(req, true);
        return true;
    }
    // The request leaves the table before its data is announced, so that a
    // receiver may at once start a new request under the same code.
    forget(req);
    if (req == startedRunning) {
        const RequestId id = startedRunningId;
        startedRunning = nullptr;
        startedRunningId = 0;
        QPointer<DataTransfer> self(this);
        emit requestFinished(id, true, req->Cmd, req->isWrite ? UCharBuffer() : req->data);
        if (!self)
            return true;
        discard(req);
        runStartedRequests();
        return true;
    }
    if (!req->isWrite)
        emit dataRecieved(req->Cmd, req->data);
    discard(req);
    return true;
}

void DataTransfer::spinForReply()
{
    if (!awaitingReply)
        return;
    awaitingReply = false;
    qint64 windowUs = kReplySpinUs;
    const qint64 expectedUs = typicalReplyUs + typicalReplyUs / 4;
    if (expectedUs > windowUs && expectedUs <= kMaxReplySpinUs)
        windowUs = expectedUs;
    const quint64 seen = reportsBeforeSend;
    const auto window = std::chrono::microseconds(windowUs)
        - std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - sentAt);
    if (window.count() > 0)
        SpinWait::spinUntil([this, seen] { return reader->reportsPosted() != seen; }, window);
}

bool DataTransfer::sendPacket(ReqInfo *req)
{
    reportsBeforeSend = reader->reportsPosted();
    awaitingReply = true;
    sentAt = std::chrono::steady_clock::now();
    const CmdCode cmd = req->cmds.first();
    if (!req->multi) {
        const UCharBuffer &payload = req->isWrite ? req->data : req->sendPayload;
        return writer->sendCmd(cmd, payload.constData(), int(payload.size()));
    }
    const bool image = isFirmwareImageCmd(cmd);
    const int largest = largestChunk(cmd);
    UCharBuffer payload;
    if (req->isWrite) {
        const int words = qMin(req->totalWords - req->curWord, largest);
        const int start = req->curWord * 4;
        const int available = qBound(0, int(req->data.size()) - start, words * 4);
        req->chunkWords = words;
        payload = chunkPayload(quint32(req->curWord), quint32(words),
                               available > 0 ? req->data.constData() + start : nullptr, available,
                               image ? req->totalWords : -1);
    } else {
        req->chunkWords = largest;
        payload = chunkPayload(quint32(req->curWord), quint32(largest), nullptr, 0, -1);
    }
    return writer->sendCmd(cmd, payload.constData(), int(payload.size()));
}

void DataTransfer::doDataRecieved(UCharBuffer dat, bool bError)
{
    const qint64 replyUs =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - sentAt).count();
    typicalReplyUs += (replyUs - typicalReplyUs) / 4;
    const CmdCode cmd = packetCommand(dat);
    ReqInfo *req = requests.value(cmd);
    if (!req || req->outcome != 0)
        return;
    req->Cmd = cmd;
    const unsigned char *payload = dat.constData() + PACKET_PAYLOAD_OFFSET;
    if (req->multi) {
        const ChunkHeader header = bError ? ChunkHeader() : readChunkHeader(payload);
        if (!bError && header.wordOffset != quint32(req->curWord))
            return; // out of step: the timer keeps running
        req->timer->stop();
        if (!bError) {
            const int remaining = req->totalWords - req->curWord;
            const int start = req->curWord * 4;
            if (!req->isWrite) {
                int bytes = int(qMin<quint32>(header.wordCount, quint32(CHUNK_MAX_WORDS))) * 4;
                bytes = qMin(bytes, remaining * 4);
                bytes = qMin(bytes, int(req->data.size()) - start);
                if (bytes > 0)
                    std::memcpy(req->data.data() + start, payload + CHUNK_DATA_OFFSET, size_t(bytes));
            }
            // A unit never takes or returns more than the chunk asked for;
            // a larger count must not skip words that were never moved.
            const int advance = int(qMin<quint32>(header.wordCount, quint32(qMin(req->chunkWords, remaining))));
            req->curWord += advance;
        }
        QPointer<ReqInfo> guard(req);
        emit progressChanged(req->cmds.first(), req->curWord, req->totalWords);
        if (!guard || req->outcome != 0)
            return;
        continueRequest(req);
        return;
    }
    req->timer->stop();
    if (!bError) {
        if (!req->isWrite && !req->data.isEmpty())
            std::memcpy(req->data.data(), payload, size_t(qMin(int(req->data.size()), PACKET_PAYLOAD_SIZE)));
        req->curWord = req->totalWords;
    }
    continueRequest(req);
}

void DataTransfer::reloadData()
{
    auto *req = qobject_cast<ReqInfo *>(sender());
    if (!req || req->outcome != 0)
        return;
    qDebug("recive data timeout, pReq->Cmd:%#x  !!!!", req->cmds.first());
    if (req->retries >= kMaxRetries) {
        const CmdCode failedCmd = req->cmds.first();
        if (req->loop) {
            finish(req, false);
        } else {
            forget(req);
            discard(req);
        }
        emit requestFailed(failedCmd);
        emit reloadTimeOut();
        return;
    }
    req->retries += 1;
    continueRequest(req);
}

void DataTransfer::clearRequests()
{
    QSet<ReqInfo *> pending(requests.cbegin(), requests.cend());
    if (startedRunning)
        pending.insert(startedRunning);
    requests.clear();
    for (ReqInfo *req : pending) {
        if (req->loop)
            finish(req, false);
        else
            discard(req);
    }
    for (const StartedRequest &waiting : qAsConst(startedWaiting))
        reportFailure(waiting.id, waiting.cmd);
    startedWaiting.clear();
}

void DataTransfer::finish(ReqInfo *req, bool ok)
{
    req->timer->stop();
    req->outcome = ok ? 1 : -1;
    // A finished request no longer takes replies, also while its caller is
    // still unwinding nested event loops.
    forget(req);
    if (req->loop)
        req->loop->exit(ok ? 0 : 1);
}

void DataTransfer::forget(ReqInfo *req)
{
    for (auto it = requests.begin(); it != requests.end();) {
        if (it.value() == req)
            it = requests.erase(it);
        else
            ++it;
    }
}

void DataTransfer::discard(ReqInfo *req)
{
    if (req == startedRunning) {
        reportFailure(startedRunningId, req->cmds.first());
        startedRunning = nullptr;
        startedRunningId = 0;
    }
    req->timer->stop();
    req->outcome = req->outcome != 0 ? req->outcome : -1;
    disconnect(req, nullptr, this, nullptr);
    req->deleteLater();
}
