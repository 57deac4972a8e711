#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <chrono>

#include "link/cmdcode.h"
#include "link/hiddevice.h"
#include "link/uchar_buffer.h"

class DataReader;
class DataWriter;
class QThread;
class ReqInfo;

// Identifies one request started with startWrite or startRead; 0 is none.
using RequestId = quint64;

// The request engine: turns the packet link into requests. Short requests
// travel in one packet, long ones in chunks of at most 10 words (8 for
// firmware images) that the unit acknowledges one by one. Replies are matched
// by command code; a packet without a reply is resent twice, then the request
// fails. Owns the reader thread, the writer and the writer thread.
class DataTransfer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxRetries = 2;
    // After sending a packet the engine's thread spins for the reply before
    // its event loop blocks, so the reply is not delayed by a wake-up: at
    // least kReplySpinUs, or as long as recent replies took when that is
    // under kMaxReplySpinUs (a unit that answers on the next USB frame).
    // Once per packet; an idle engine never spins.
    static constexpr int kReplySpinUs = 150;
    static constexpr int kMaxReplySpinUs = 1500;

    explicit DataTransfer(QObject *parent = nullptr);
    ~DataTransfer() override;

    // The general form. A write always waits; a read waits when buffer is
    // given (the data is copied there) and otherwise reports it through
    // dataRecieved. Returns, for a waiting request, whether it completed;
    // for one that does not wait, whether its first packet was posted.
    bool request(const QList<CmdCode> &cmds, const UCharBuffer &sendPayload, bool isWrite, int count,
                 unsigned char *buffer, CmdCode *resultCmd, bool forceMulti, int timeoutMs);
    bool read(CmdCode cmd, int count, unsigned char *buffer, bool forceMulti, int timeoutMs);
    bool readWithRequest(CmdCode cmd, const unsigned char *requestData, int requestCount, int replyCount,
                         unsigned char *replyBuffer, bool forceMulti, int timeoutMs);
    bool write(CmdCode cmd, const unsigned char *data, int count, bool forceMulti, int timeoutMs);

    // Start a request and return at once; 0 when it could not start (no
    // unit), and then no signal follows. Otherwise requestFinished reports
    // it exactly once, always later from the event loop. These requests are
    // carried out one at a time in start order.
    RequestId startWrite(CmdCode cmd, const UCharBuffer &data, bool forceMulti, int timeoutMs);
    RequestId startRead(CmdCode cmd, int byteCount, bool forceMulti, int timeoutMs,
                        const UCharBuffer &requestPayload = UCharBuffer());

    // Abandons every pending request: waiting callers return false.
    void clearRequests();
    // Hands the device to the reader and the writer (empty: none); starts
    // the reader thread with the first open device.
    void setDevice(const HidDeviceRef &device);

    DataWriter *dataWriter() const { return writer; }
    DataReader *dataReader() const { return reader; }
    int pendingRequestCount() const;

signals:
    void dataRecieved(CmdCode cmd, UCharBuffer dat);
    void progressChanged(CmdCode cmd, int cur, int total);
    void cmdSendError(CmdCode cmd);
    // A request ended because its packet got no answer after the resends.
    void requestFailed(CmdCode cmd);
    void reloadTimeOut();
    // The end of a request from startWrite or startRead: ok is false after
    // the tries, on a send failure, clearRequests or removal; reads carry
    // their data.
    void requestFinished(RequestId id, bool ok, CmdCode cmd, UCharBuffer data);

public slots:
    void doDataRecieved(UCharBuffer dat, bool bError);
    void reloadData();

private:
    // Sends the next packet, or completes the request when all words are done.
    bool continueRequest(ReqInfo *req);
    bool sendPacket(ReqInfo *req);
    // Ends a waiting request's loop with the given result.
    void finish(ReqInfo *req, bool ok);
    // Removes every table entry that points at req.
    void forget(ReqInfo *req);
    void discard(ReqInfo *req);
    void spinForReply();

    // Requests started with startWrite / startRead that wait for their turn.
    struct StartedRequest
    {
        RequestId id = 0;
        CmdCode cmd = 0;
        UCharBuffer data; // to write, or the single-packet read's payload
        bool isWrite = false;
        int count = 0;
        bool forceMulti = false;
        int timeoutMs = 0;
    };
    RequestId start(StartedRequest started);
    void runStartedRequests();
    void reportFailure(RequestId id, CmdCode cmd);
    bool unitPresent() const;

    QMap<CmdCode, ReqInfo *> requests;
    DataReader *reader;
    DataWriter *writer;
    QThread *writerThread;
    bool awaitingReply = false; // a packet went out since the last spin
    quint64 reportsBeforeSend = 0;
    std::chrono::steady_clock::time_point sentAt;
    qint64 typicalReplyUs = 0; // running average of send-to-reply times
    QList<StartedRequest> startedWaiting;
    ReqInfo *startedRunning = nullptr;
    RequestId startedRunningId = 0;
    RequestId lastRequestId = 0;
    HidDeviceRef linkedDevice;
};
