#pragma once

#include <QList>
#include <QMap>
#include <QObject>

#include "link/cmdcode.h"
#include "link/hiddevice.h"
#include "link/linkoutcome.h"
#include "unitdata/uchar_buffer.h"

class LinkThread;
class QEventLoop;

using RequestId = quint64;

// The request engine: turns the packet link into requests. Short requests
// travel in one packet, long ones in chunks of at most 10 words (8 for
// firmware images) that the unit acknowledges one by one. Each packet has
// its own tries: without a reply it is resent twice, then the request fails;
// a bad or empty reply makes it go out again at once, twice at most, so a
// unit that always answers wrongly fails the request after three packets.
// The whole transfer has a budget of time-outs (LinkThread). A reply is
// never taken for the answer of a request it may not belong to (LinkThread's
// fence).
//
// The packets are carried by one link thread that owns the unit's handle;
// this object lives on the GUI thread and hears only progress and outcomes.
// Requests are carried out one at a time, in the order they were started,
// whichever form started them: a waited request started inside another
// one's wait goes after it.
class DataTransfer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxRetries = 2;

    explicit DataTransfer(QObject *parent = nullptr);
    ~DataTransfer() override;

    // Starts a request and returns at once; 0 when it could not start (no
    // unit, or a single-packet payload over 48 bytes): then no signal
    // follows. Otherwise requestFinished(id, …) comes exactly once, always
    // later from the event loop, with the link's outcome: TimedOut or
    // BadReplies after the tries, Cancelled on cancel() or clearRequests(),
    // NoDevice when the unit is detached or lost. progressChanged is
    // emitted for chunked requests; data holds what a read returned.
    RequestId startWrite(CmdCode cmd, const UCharBuffer &data, bool forceMulti, int timeoutMs);
    RequestId startRead(CmdCode cmd, int byteCount, bool forceMulti, int timeoutMs,
                        const UCharBuffer &requestPayload = UCharBuffer());

    // The waiting and background forms. A write always waits; a read waits
    // when buffer is given (the data is copied there) and otherwise reports
    // it through dataRecieved. Waiting runs a local event loop until this
    // request's own outcome, so it works at any nesting depth. Returns, for
    // a waiting request, whether it completed; for one that does not wait,
    // whether it was started. Only the first code of cmds is used. A wait
    // that the application's exit cuts short gives its request up and
    // returns false; while the application exits nothing is started
    // (QuitWatch).
    bool request(const QList<CmdCode> &cmds, const UCharBuffer &sendPayload, bool isWrite, int count,
                 unsigned char *buffer, CmdCode *resultCmd, bool forceMulti, int timeoutMs);
    bool read(CmdCode cmd, int count, unsigned char *buffer, bool forceMulti, int timeoutMs);
    bool readWithRequest(CmdCode cmd, const unsigned char *requestData, int requestCount, int replyCount,
                         unsigned char *replyBuffer, bool forceMulti, int timeoutMs);
    bool write(CmdCode cmd, const unsigned char *data, int count, bool forceMulti, int timeoutMs);

    // Abandons one started request (startWrite, startRead): its packets are
    // no longer resent and requestFinished(id, false, …) follows from the
    // event loop. Waited requests and unknown ids are left alone.
    void cancel(RequestId id);
    // Abandons every pending request: waiting callers return false, and
    // requestFinished(id, false, …) follows from the event loop for each.
    void clearRequests();
    // Hands the device to the link thread (empty: none). Pending requests
    // fail when the device goes.
    void setDevice(const HidDeviceRef &device);
    bool hasDevice() const { return deviceSet; }
    int pendingRequestCount() const;

signals:
    void dataRecieved(CmdCode cmd, UCharBuffer dat);
    void progressChanged(CmdCode cmd, int cur, int total);
    void cmdSendError(CmdCode cmd);
    // A request ended because a packet got no good answer after its tries:
    // badReplies when the last try got a wrong answer; detail says what
    // the tries got ("no answer twice, then a corrupted answer").
    void requestFailed(CmdCode cmd, bool badReplies, QString detail);
    // Requests in a row got no reply at all: the unit is there but silent.
    void unitSilent();
    void reloadTimeOut();
    void requestFinished(RequestId id, LinkOutcome outcome, CmdCode cmd, UCharBuffer data);
    // The open unit keeps failing to read: it is gone although no removal
    // was reported. Its requests have failed; the session closes it.
    void deviceLost();

public slots:
    // A report handed in as if the unit had sent it (it goes through the
    // link thread like any other).
    void doDataRecieved(UCharBuffer dat, bool bError);

private slots:
    void doProgress(quint64 id, CmdCode cmd, int cur, int total);
    void doTimedOut(quint64 id, CmdCode cmd);
    void doFinished(quint64 id, int outcome, CmdCode cmd, UCharBuffer data, QString detail);
    void doUnitSilent(quint64 generation);
    void doDeviceLost(quint64 generation);

private:
    enum class Kind { Async, Waited, Background };
    struct Pending
    {
        CmdCode cmd = 0;
        Kind kind = Kind::Async;
        bool isWrite = false;
        bool done = false;
        bool ok = false;
        UCharBuffer data;
        QEventLoop *loop = nullptr;
    };

    RequestId start(CmdCode cmd, bool isWrite, const UCharBuffer &data, const UCharBuffer &sendPayload, int count,
                    bool forceMulti, int timeoutMs, Kind kind);
    void announceCancelled(const QList<QPair<RequestId, CmdCode>> &ids);
    void announceLater(RequestId id, LinkOutcome outcome, CmdCode cmd);

    QMap<RequestId, Pending> pending;
    LinkThread *link;
    RequestId lastId = 0;
    quint64 deviceGeneration = 0;
    bool deviceSet = false;
};
