#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "link/cmdcode.h"
#include "link/datawriter.h"
#include "link/hiddevice.h"
#include "link/reqinfo.h"
#include "unitdata/uchar_buffer.h"

// The one thread that owns the unit's handle. It carries out requests one at
// a time in the order they were submitted: writes a packet, waits for the
// reply (a read that wake() ends at once for a new request, a cancel or a
// close), checks it, resends or sends the next chunk, and reports only
// progress and the outcome through its signals (emitted on this thread;
// connect them queued). No other thread reads or writes the handle, and it
// never spins: when there is nothing to wait for it blocks.
//
// Tries are counted per packet, so that scattered faults on a noisy cable
// are survived however long the transfer: a packet without a reply by its
// deadline is resent with a new deadline at most kMaxRetries times, and a
// bad reply (wrong length or checksum) or a chunk reply with a word count of
// 0 is resent at once, on the running deadline, at most kMaxRetries times;
// then the request fails. Both counts start afresh with each new chunk. A
// unit that stops answering thus fails within (kMaxRetries + 1) deadlines of
// its last answer, and one that always answers wrongly after kMaxRetries + 1
// packets. The whole transfer is bounded too: it survives timeOutBudget()
// time-outs in all, kMaxRetries plus one for every kPacketsPerSpareTimeOut
// packets or part of it (12 for the 301 packets of a block read), and fails
// at the next; so a transfer takes at most its packets'
// round trips, three times over, plus that many deadlines.
//
// Late replies: a reply names only its command, and the unit answers in
// order, one reply per packet it took. So every packet of a request that
// ended is owed a reply, but the one it completed on (and the bad replies
// that were surely its own). A request whose command is still owed replies
// does not go out at once: the link first asks the unit a harmless
// question of another command (a microphone read, the fence) and takes
// the replies that come before its answer as the late ones; once the
// fence is answered, nothing earlier can come any more and every debt is
// settled. So a write completes only on the answer to one of its own
// packets, and a packet lost on its way costs one round trip, never a
// deadline. Where no fence can be sent (the firmware loader knows only its
// own commands) or the fence is not answered, owed replies that come while
// a request is on the link are dropped: they cause no resend (that would
// owe yet another reply and flood a busy unit) and the request keeps its
// running deadline. Debts lapse kLateWindowDeadlines deadlines after the
// request that made them. A bad reply never pays a debt. Replies owed to
// earlier microphone reads are taken first by a fence too; when it times
// out they are given up (a unit that was silent leaves many that never
// come), and its resend ends on the next microphone reply.
class LinkThread : public QThread
{
    Q_OBJECT
public:
    enum Outcome {
        Completed,
        TimedOut,   // the third time-out
        BadReplies, // answered wrongly after the tries
        NoDevice,   // no unit, or it was detached or lost meanwhile
    };
    Q_ENUM(Outcome)

    static constexpr int kMaxRetries = 2;
    // Read errors in a row on an open device that mean it is gone.
    static constexpr int kLostAfterReadErrors = 3;
    // The pause after a read error (a vanished unit fails at once).
    static constexpr int kErrorPauseMs = 10;
    // How long an idle read waits before looking again (it is woken anyway).
    static constexpr int kIdleReadMs = 1000;
    // Read slices for a handle that cannot be woken.
    static constexpr int kUnwakeableSliceMs = 10;
    static constexpr int kLateWindowDeadlines = 10;
    static constexpr int kPacketsPerSpareTimeOut = 32;
    // The fence: a microphone read, answered by the unit in every state but
    // its firmware loader, with the engine's usual tries.
    static constexpr CmdCode kFenceCmd = CMD_READ_MIC_LEVELS;
    static constexpr int kFenceReplyBytes = 40;
    static constexpr int kFenceTimeoutMs = 1000;
    // Time-outs a request may have in all before it fails.
    static int timeOutBudget(const ReqInfo &request);

    explicit LinkThread(QObject *parent = nullptr);
    ~LinkThread() override;

    // Any thread. The device to use from now on (null: none); generation
    // comes back with deviceLost(). Waits up to kHandOverMs for the thread
    // to let go of the old device, so that a unit plugged in again right
    // away finds its old handle closed.
    void setDevice(const HidDevicePtr &device, quint64 generation);
    static constexpr int kHandOverMs = 5;
    void submit(const ReqInfo &request);
    // Drops these requests without reporting them.
    void cancel(const QList<quint64> &ids);
    // Starts afresh: replies still owed for earlier requests are taken as lost.
    void forgetLateReplies();
    // Sends the current packet of this request again, with a new deadline.
    void resend(quint64 id);
    // Handled as if the unit had sent it.
    void injectReport(const UCharBuffer &bytes, bool bad);
    // Ends the thread; returns once it has.
    void stop();

signals:
    void progress(quint64 id, CmdCode cmd, int cur, int total);
    void timedOut(quint64 id, CmdCode cmd);
    void finished(quint64 id, int outcome, CmdCode cmd, UCharBuffer data);
    // Repeated read errors: the unit is gone without a removal notice.
    void deviceLost(quint64 generation);

protected:
    void run() override;

private:
    struct Injected
    {
        UCharBuffer bytes;
        bool bad;
    };

    void wakeLocked(std::unique_lock<std::mutex> &lock);
    void takeInbox();
    void startNext();
    // Whether replies owed to earlier packets must be waited out before this request.
    bool needsFence(const ReqInfo &request);
    void sendCurrent(bool freshDeadline);
    void handleReport(const UCharBuffer &bytes, bool bad);
    void handleTimeout();
    // A bad or empty reply: one more try, on the running deadline.
    void tryAgain();
    void finishCurrent(Outcome outcome);
    void failAll(Outcome outcome);
    void waitForWake(int timeoutMs);
    // Whether a reply with this command is a late one still owed (and counts it).
    bool takeOwedReply(CmdCode cmd);

    // Shared with other threads, under mutex.
    std::mutex mutex;
    std::condition_variable wakeUp;
    std::condition_variable handedOver;
    quint64 appliedGeneration = 0;
    bool wakePending = false;
    bool stopping = false;
    bool deviceChanged = false;
    bool forgetReplies = false;
    HidDevicePtr nextDevice;
    quint64 nextGeneration = 0;
    HidDeviceRef wakeTarget; // the device this thread reads, for wake()
    std::deque<ReqInfo> inbox;
    QSet<quint64> cancelled;
    QList<quint64> resends;
    QList<Injected> injected;

    // This thread only.
    HidDevicePtr device;
    quint64 generation = 0;
    DataWriter writer;
    std::deque<ReqInfo> queue;
    std::optional<ReqInfo> current;
    int readErrors = 0;
    struct Owed
    {
        int replies = 0;
        ReqInfo::Clock::time_point until;
    };
    QHash<CmdCode, Owed> owed; // late replies still to come on this device
};
