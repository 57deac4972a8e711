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
// are survived however long the transfer: a packet goes out at most
// kMaxTries times in all, again after a time-out or at once after a bad
// reply (wrong length or checksum) or a chunk reply with a word count of 0;
// then the request fails, and what each try got is kept for the message
// ("no answer twice, then a corrupted answer"). The count starts afresh
// with each new chunk. The whole transfer is bounded too: it survives
// timeOutBudget() time-outs in all, kMaxRetries plus one for every
// kPacketsPerSpareTimeOut packets or part of it (12 for the 301 packets of
// a block read), and fails at the next.
//
// Time-outs follow the unit: the round trip of every packet answered at
// its first send is measured, per command, and a packet's time-out is the
// smoothed round trip plus four times its deviation, at least
// kMinTimeoutUs, doubled with each time-out of the same packet, and never
// more than the request's own time-out, which also holds until the first
// measurement. Steps the unit may take long over (isLongStepCmd) always
// wait their request's full time-out.
//
// Late replies: a reply names only its command (and, for a chunk, its
// offset), and the unit answers in order, one reply per packet it took.
// Every packet that a request sent and that was not answered when it ended
// may still be answered: such replies are in doubt. A reply is only taken
// as a request's answer when no earlier packet in doubt could have the
// same reply (same command, same chunk offset); otherwise it is left alone
// and the deadline keeps running. A request whose command has packets in
// doubt does not go out at once: the link first sends a fence, a one-word
// parameter read at an offset that no packet in doubt and no other read
// uses, so that its reply cannot be mistaken. Once it is answered,
// everything sent before it has been answered or lost, and nothing is in
// doubt any more. A fence that gets no answer fails the request behind it,
// which has then not gone out. The firmware loader knows only its own
// commands, so no fence is sent there; a loader's ready queries all have
// the same answer, so any of them answers the latest. Late replies of
// another command than the request's settle their own doubts.
//
// A unit that stops answering altogether: after kSilentRequests requests
// in a row that ended without a single reply of any kind, over at least
// kSilentMs, the unit is taken as silent (unitSilent()); the session stops
// its queue.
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
    static constexpr int kMaxTries = kMaxRetries + 1;
    // The least time-out of a packet whose time-out follows the unit.
    static constexpr int kMinTimeoutUs = 50000;
    // A silent unit: so many requests in a row without any reply, over at
    // least this long.
    static constexpr int kSilentRequests = 4;
    static constexpr int kSilentMs = 2000;
    // Read errors in a row on an open device that mean it is gone.
    static constexpr int kLostAfterReadErrors = 3;
    // The pause after a read error (a vanished unit fails at once).
    static constexpr int kErrorPauseMs = 10;
    // How long an idle read waits before looking again (it is woken anyway).
    static constexpr int kIdleReadMs = 1000;
    // Read slices for a handle that cannot be woken.
    static constexpr int kUnwakeableSliceMs = 10;
    static constexpr int kPacketsPerSpareTimeOut = 32;
    // The fence: a one-word parameter read, answered by the unit in every
    // state but its firmware loader, at an offset of kFenceOffsetStep * n +
    // kFenceOffsetBase, which no block read (its chunks start at multiples
    // of 10 words) uses.
    static constexpr CmdCode kFenceCmd = CMD_READ_CONFIG;
    static constexpr int kFenceOffsetStep = 10;
    static constexpr int kFenceOffsetBase = 5;
    static constexpr int kFenceOffsets = 300;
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
    // Sends the current packet of this request again, with a new deadline.
    void resend(quint64 id);
    // Handled as if the unit had sent it.
    void injectReport(const UCharBuffer &bytes, bool bad);
    // Ends the thread; returns once it has.
    void stop();

signals:
    void progress(quint64 id, CmdCode cmd, int cur, int total);
    void timedOut(quint64 id, CmdCode cmd);
    // detail: what the tries of the failing packet got, in words.
    void finished(quint64 id, int outcome, CmdCode cmd, UCharBuffer data, QString detail);
    // Repeated read errors: the unit is gone without a removal notice.
    void deviceLost(quint64 generation);
    // Requests in a row got no reply at all (see above).
    void unitSilent(quint64 generation);

protected:
    void run() override;

private:
    struct Injected
    {
        UCharBuffer bytes;
        bool bad;
    };

    void wakeLocked(std::unique_lock<std::mutex> &lock);
    void startNext();
    // Whether packets in doubt must be waited out before this request.
    bool needsFence(const ReqInfo &request) const;
    void sendFence();
    void sendCurrent(bool freshDeadline);
    void handleReport(const UCharBuffer &bytes, bool bad);
    // A reply that is not the answer of the packet on the link settles its
    // own doubt, if it can only be one.
    void settleLateReply(CmdCode cmd, bool isChunk, int offset);
    void handleTimeout();
    // An unsuccessful try ('c', 'e'): another one at once, if any is left.
    void tryAgain(char result);
    void finishCurrent(Outcome outcome);
    // The fence was answered: nothing sent before it is in doubt.
    void proveFence();
    void leaveDoubts(const ReqInfo &request);
    void failAll(Outcome outcome);
    void waitForWake(int timeoutMs);
    void measureRoundTrip(const ReqInfo &request);
    std::chrono::microseconds packetTimeout(const ReqInfo &request) const;
    void forgetDevice();

    // Shared with other threads, under mutex.
    std::mutex mutex;
    std::condition_variable wakeUp;
    std::condition_variable handedOver;
    quint64 appliedGeneration = 0;
    bool wakePending = false;
    bool stopping = false;
    bool deviceChanged = false;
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
    // Replies that may still come, by command and chunk offset (-1: a
    // single packet); and those of earlier fences, by offset.
    QHash<QPair<CmdCode, int>, int> doubts;
    QHash<int, int> fenceDoubts;
    int nextFenceSlot = 0;
    struct RoundTrip
    {
        double smoothedUs = 0;
        double deviationUs = 0;
    };
    QHash<CmdCode, RoundTrip> roundTrips;
    // Requests in a row that ended without a reply, and when the last reply came.
    int silentRequests = 0;
    bool anyReplySinceRequest = false;
    ReqInfo::Clock::time_point lastReplyAt;
};
