/*
 * Emulates the device behind the HID backend. attach installs VirtualUnit as the backend override,
 * open hands out VirtualHandles that share one VirtualUnitCore, and each handle write runs the
 * packet through logging, injected faults and UnitState, then queues the reply with a due time
 * that reads wait for on a condition variable. All shared state sits behind the core's mutex, and
 * the setters configure faults, scenes and microphone data under it. When a command asks for a
 * restart, write queues doRestart onto the unit's thread, which pulls the unit out, switches
 * between loader and firmware and plugs it back in; the generation bump on pull-out makes older
 * handles fail.
 */
#include "sim/virtualunit.h"

#include <QHash>
#include <QPointer>
#include <atomic>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

#include "link/commandpacket.h"
#include "link/hidwatcher.h"
#include "sim/unitstate.h"

using Clock = std::chrono::steady_clock;

// Everything the link thread and the unit's thread share, behind one mutex; handles hold it by
// shared_ptr, so it outlives the VirtualUnit while any handle stays open.
struct VirtualUnitCore
{
    explicit VirtualUnitCore(quint32 modelId) : state(modelId) {}

    struct Reply
    {
        Clock::time_point due;
        UCharBuffer bytes;
    };

    // When the log reaches this many packets its older half is dropped, so once full it holds
    // between 32768 and 65536 packets.
    static constexpr int kLogLimit = 1 << 16;

    mutable std::mutex mutex;
    std::condition_variable replyReady;
    UnitState state;
    SimMicrophone microphone;
    bool plugged = false;
    bool announcing = true;    // pulling out and plugging in reach the watchers
    bool heldElsewhere = false; // another program holds the unit's lock
    bool accessDenied = false;  // the user may not open the unit's node
    quint64 generation = 0; // bumped on every pull-out: older handles fail
    // Set once a command asked for a restart or a pull-out fault fired; packets are then ignored
    // until plugIn clears it.
    bool restarting = false;
    bool answering = true;
    int silentFrom = 0; // packet number from which nothing is answered; 0: never
    std::chrono::microseconds latency { 0 };
    // When the last reply the unit made is due out: the next one is made
    // only after it, as the firmware handles one packet at a time.
    Clock::time_point lastReplyDue;
    // Faults by packet number, counted from 1 in the order write numbers packets; they accumulate
    // until clearFaults.
    QSet<int> drop, corrupt, shorten;
    QHash<int, int> lateMs; // packet number -> extra delay
    VirtualUnit::RandomFaults random;
    std::mt19937 randomSource;
    VirtualUnit::FaultTally tally;
    // Counts every write that reached the unit while plugged, answered or not; these are the
    // numbers the fault sets refer to.
    int received = 0;
    QList<UCharBuffer> log;
    // Replies in the order made; their due times never decrease, as each one is scheduled after
    // lastReplyDue with a non-negative delay.
    std::deque<Reply> replies;
    int openHandles = 0;
    VirtualUnit::LoaderFault loaderFault = VirtualUnit::LoaderFault::None;
    int faultAfterChunks = VirtualUnit::kDefaultFaultChunks;
    int loaderChunks = 0;       // image chunks the loader received since it started
    int loaderReadies = 0;      // ready queries the loader received since it started
    bool loaderSilent = false;  // the loader stopped answering (a fault)
    // Ask the owner's thread to restart the unit or to pull it out; set and
    // cleared by VirtualUnit.
    std::function<void(bool)> requestRestart;
    std::function<void()> requestPullOut;

    enum class Drawn { None, Drop, Unanswered, Corrupt, Shorten, Late };
    // The random fault of one packet.
    Drawn draw();
    // Whether the loader's faults swallow this packet; may ask for a pull-out.
    bool loaderFaultTakes(CmdCode cmd, std::function<void()> &pull);

    int write(quint64 handleGeneration, const unsigned char *data, int length);
    int read(quint64 handleGeneration, unsigned char *buffer, int length, int timeoutMs,
             std::atomic<bool> &cancelled);
};

// One roll of 0 to 999 picks at most one fault, each taking its per-mille share in turn: with drop
// 10 and corrupt 5, rolls 0 to 9 drop, 10 to 14 corrupt and the rest draw nothing. With no chances
// set nothing is drawn, so the seeded sequence does not advance.
VirtualUnitCore::Drawn VirtualUnitCore::draw()
{
    const int total = random.dropPerMille + random.unansweredPerMille + random.corruptPerMille
                      + random.shortenPerMille + random.latePerMille;
    if (total <= 0)
        return Drawn::None;
    int roll = int(std::uniform_int_distribution<int>(0, 999)(randomSource));
    const std::pair<int, Drawn> chances[] = {
        { random.dropPerMille, Drawn::Drop },       { random.unansweredPerMille, Drawn::Unanswered },
        { random.corruptPerMille, Drawn::Corrupt }, { random.shortenPerMille, Drawn::Shorten },
        { random.latePerMille, Drawn::Late },
    };
    for (const auto &chance : chances) {
        if (roll < chance.first)
            return chance.second;
        roll -= chance.first;
    }
    return Drawn::None;
}

bool VirtualUnitCore::loaderFaultTakes(CmdCode cmd, std::function<void()> &pull)
{
    // Loader faults act only while the loader runs; the firmware's handling of upgrade commands is
    // never affected.
    if (!state.inLoader)
        return false;
    // SlowToStart swallows the first faultAfterChunks ready queries after each start: with 3, the
    // fourth ready query is the first one answered.
    if (isReadyQueryCmd(cmd) && loaderFault == VirtualUnit::LoaderFault::SlowToStart
        && ++loaderReadies <= faultAfterChunks)
        return true;
    // With faultAfterChunks 3, image chunks 1 to 3 are served and the fourth triggers the fault.
    if (isFirmwareImageCmd(cmd) && ++loaderChunks > faultAfterChunks) {
        // StopsAnswering latches: from this chunk on every packet is swallowed until plugIn or
        // clearFaults resets loaderSilent.
        if (loaderFault == VirtualUnit::LoaderFault::StopsAnswering)
            loaderSilent = true;
        if (loaderFault == VirtualUnit::LoaderFault::PulledOut) {
            // The pull-out callback is copied under the lock and called by write only after
            // releasing it.
            pull = requestPullOut;
            return true;
        }
    }
    // Any other fault, or none, lets the packet through unless the loader has already gone silent.
    return loaderSilent;
}

int VirtualUnitCore::write(quint64 handleGeneration, const unsigned char *data, int length)
{
    // Callbacks to run once the lock is released; they are copied under it because the destructor
    // clears them under the same lock.
    std::function<void(bool)> restart;
    std::function<void()> pull;
    bool intoLoader = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A handle from before the last pull-out gets -1, as a write to a vanished device would;
        // so does a write with no bytes.
        if (!plugged || handleGeneration != generation || length < 1)
            return -1;
        // The first byte is skipped by both decode and the log; only what follows counts as the
        // packet.
        const CommandPacket request = CommandPacket::decode(data + 1, length - 1);
        const int number = ++received;
        UCharBuffer logged(PACKET_SIZE, 0);
        // Each logged packet is exactly PACKET_SIZE bytes: a short write is padded with zeros, a
        // long one cut.
        std::memcpy(logged.data(), data + 1, size_t(qMin(length - 1, PACKET_SIZE)));
        if (log.size() >= kLogLimit)
            log.remove(0, kLogLimit / 2);
        log.append(logged);
        // A packet that fails its own checksum is not trusted: no reply.
        if (!answering || restarting || (silentFrom > 0 && number >= silentFrom)) {
            ++tally.ignored;
            return length;
        }
        // The fault is drawn before the checksum test, so every packet that reaches here advances
        // the random sequence, whether answered or not.
        const Drawn drawn = draw();
        if (!checkPacket(logged))
            return length;
        if (drop.contains(number) || drawn == Drawn::Drop) {
            ++tally.dropped;
            return length;
        }
        if (loaderFaultTakes(request.command, pull)) {
            // Pulled out: nothing more is answered on the way out.
            restarting = restarting || bool(pull);
        } else {
            CommandPacket reply;
            // The reply carries the packet's own number as its sequence.
            reply.sequence = quint32(number);
            if (request.command == CMD_READ_MIC_LEVELS && microphone.hears())
                state.micLevels = microphone.levels(state.block, state.outputCount(), state.inputCount());
            const UnitState::Effect effect = state.execute(request, reply);
            // The packet stays counted and logged, but nothing is queued.
            if (effect == UnitState::NoReply)
                return length;
            reply.updateChecksum();
            if (corrupt.contains(number) || drawn == Drawn::Corrupt) {
                // Corruption comes after the checksum is computed, so the reply arrives with a
                // checksum one off.
                reply.checksum += 1;
                ++tally.corrupted;
            }
            UCharBuffer bytes = reply.encoded();
            if (shorten.contains(number) || drawn == Drawn::Shorten) {
                // A shortened reply is one byte short of a full packet.
                bytes.resize(PACKET_SIZE - 1);
                ++tally.shortened;
            }
            auto delay = latency;
            if (random.jitterUs > 0)
                delay += std::chrono::microseconds(
                    std::uniform_int_distribution<int>(0, random.jitterUs)(randomSource));
            if (lateMs.contains(number) || drawn == Drawn::Late) {
                // An explicit per-packet delay wins over the random late delay.
                delay += std::chrono::milliseconds(lateMs.contains(number) ? lateMs.value(number) : random.lateMs);
                ++tally.late;
            }
            // One packet at a time: the unit starts on this one when it has
            // sent the previous reply, so replies never bunch up and a late
            // one holds back those behind it.
            const Clock::time_point due = qMax(Clock::now(), lastReplyDue) + delay;
            // With 500 us latency and the previous reply due 2 ms from now, this one is due 2.5 ms
            // from now; lastReplyDue moves even for an unanswered reply, so its silence still
            // takes its place in line.
            lastReplyDue = due;
            if (drawn == Drawn::Unanswered)
                ++tally.unanswered;
            else
                replies.push_back({ due, bytes });
            // A restarting effect stops answers at once; the reply just queued can still be read
            // until the pull-out clears the queue.
            if (effect != UnitState::NoEffect) {
                restarting = true;
                restart = requestRestart;
                intoLoader = effect == UnitState::RestartIntoLoader;
            }
        }
    }
    // Readers are woken after the lock is released and recheck the queue themselves.
    replyReady.notify_all();
    if (restart)
        restart(intoLoader);
    if (pull)
        pull();
    // The write reports success for every packet taken while plugged, whatever became of its
    // reply.
    return length;
}

int VirtualUnitCore::read(quint64 handleGeneration, unsigned char *buffer, int length, int timeoutMs,
                          std::atomic<bool> &cancelled)
{
#ifdef Q_OS_LINUX
    // The reply latency is a timed wait on the reading thread; without this
    // the kernel may let it end up to 50 us late.
    thread_local bool preciseTimers = prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0) == 0;
    Q_UNUSED(preciseTimers);
#endif
    std::unique_lock<std::mutex> lock(mutex);
    // A negative timeout counts as 0: one look at the queue, then return.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(qMax(timeoutMs, 0));
    for (;;) {
        // Checked on every wake-up, so a pull-out during the wait ends the read with -1 at once.
        if (!plugged || handleGeneration != generation)
            return -1;
        const Clock::time_point now = Clock::now();
        // Only the front reply is checked; replies behind it are never due earlier.
        if (!replies.empty() && replies.front().due <= now) {
            const UCharBuffer bytes = replies.front().bytes;
            replies.pop_front();
            // A reply longer than the buffer is cut to fit, and the rest is lost.
            const int size = qMin(int(bytes.size()), length);
            std::memcpy(buffer, bytes.constData(), size_t(size));
            return size;
        }
        // exchange clears the wake request, so a wake() with no read waiting makes the next read
        // return 0 at once.
        if (cancelled.exchange(false) || now >= deadline)
            return 0;
        // A timed wait for the reply's latency (never a spin): the unit's
        // emulation must not take a core from the program it serves.
        const Clock::time_point until = replies.empty() ? deadline : qMin(deadline, replies.front().due);
        replyReady.wait_until(lock, until);
    }
}

namespace {
// The handle the backend gives to the link code. It remembers the generation it was opened in, so
// after a pull-out every call fails even once the unit is plugged in again.
class VirtualHandle : public HidBackendHandle
{
public:
    VirtualHandle(std::shared_ptr<VirtualUnitCore> core, quint64 generation)
        : core(std::move(core)), generation(generation)
    {
    }
    ~VirtualHandle() override { close(); }

    int read(unsigned char *buffer, int length, int timeoutMs) override
    {
        // After close the core is gone and every call returns -1.
        return core ? core->read(generation, buffer, length, timeoutMs, cancelled) : -1;
    }
    void wake() override
    {
        if (!core)
            return;
        {
            std::lock_guard<std::mutex> lock(core->mutex);
            // Set under the core mutex so a reader between its check and its wait cannot miss the
            // notify.
            cancelled = true;
        }
        core->replyReady.notify_all();
    }
    int write(const unsigned char *data, int length) override
    {
        return core ? core->write(generation, data, length) : -1;
    }
    void close() override
    {
        if (!core)
            return;
        {
            std::lock_guard<std::mutex> lock(core->mutex);
            // close drops the core afterwards, so a second close, as from the destructor, does not
            // count down twice.
            --core->openHandles;
        }
        core.reset();
    }

private:
    std::shared_ptr<VirtualUnitCore> core;
    quint64 generation;
    std::atomic<bool> cancelled { false };
};

QSet<int> toSet(const QList<int> &numbers)
{
    return QSet<int>(numbers.cbegin(), numbers.cend());
}
}

VirtualUnit::VirtualUnit(quint32 modelId, QObject *parent)
    : QObject(parent)
    , core(std::make_shared<VirtualUnitCore>(modelId))
{
    loaderDelayMs = kDefaultLoaderDelayMs;
    // QPointer lets the callbacks find out whether the unit still exists when the link thread
    // calls them.
    QPointer<VirtualUnit> self(this);
    // These run on the link thread; the timers belong to the unit's thread.
    // Invoked by name, so Qt alone makes, hands over and frees the call (a
    // functor would be freed by whichever thread drops it last).
    core->requestRestart = [self](bool intoLoader) {
        if (self)
            QMetaObject::invokeMethod(self.data(), "doRestart", Qt::QueuedConnection, Q_ARG(bool, intoLoader));
    };
    core->requestPullOut = [self] {
        if (self)
            QMetaObject::invokeMethod(self.data(), "pullOut", Qt::QueuedConnection);
    };
}

VirtualUnit::~VirtualUnit()
{
    {
        std::lock_guard<std::mutex> lock(core->mutex);
        // Cleared under the mutex, so write either copied a callback before this point or finds it
        // empty afterwards.
        core->requestRestart = nullptr;
        core->requestPullOut = nullptr;
    }
    // detach pulls the unit out first, which makes any handles still held fail.
    detach();
}

void VirtualUnit::attach(bool pluggedIn)
{
    // Calling attach again only plugs in; the override is installed once.
    if (!attached) {
        attached = true;
        HidBackend::setOverride(this);
    }
    if (pluggedIn)
        plugIn();
}

void VirtualUnit::detach()
{
    if (!attached)
        return;
    pullOut();
    attached = false;
    // Another override may have replaced this one since attach; only this unit's own override is
    // removed.
    if (HidBackend::current() == this)
        HidBackend::setOverride(nullptr);
}

bool VirtualUnit::isAttached() const
{
    return attached;
}

std::unique_ptr<HidBackendHandle> VirtualUnit::open(unsigned short vendorId, unsigned short productId,
                                                    HidOpenError *error)
{
    std::lock_guard<std::mutex> lock(core->mutex);
    // The checks run in this order: missing device or wrong ids, then permission, then another
    // program's lock. error must not be null; every path writes it.
    if (!core->plugged || vendorId != kVendorId || productId != kProductId) {
        *error = HidOpenError::NoDevice;
        return nullptr;
    }
    if (core->accessDenied) {
        *error = HidOpenError::PermissionDenied;
        return nullptr;
    }
    if (core->heldElsewhere) {
        *error = HidOpenError::InUse;
        return nullptr;
    }
    *error = HidOpenError::None;
    ++core->openHandles;
    // The handle shares the core and takes the current generation.
    return std::make_unique<VirtualHandle>(core, core->generation);
}

bool VirtualUnit::isPresent(unsigned short vendorId, unsigned short productId)
{
    std::lock_guard<std::mutex> lock(core->mutex);
    return core->plugged && vendorId == kVendorId && productId == kProductId;
}

void VirtualUnit::pullOut()
{
    bool announce;
    {
        std::lock_guard<std::mutex> lock(core->mutex);
        if (!core->plugged)
            return;
        core->plugged = false;
        // Bumping the generation makes every open handle fail from now on; clearing the replies
        // and lastReplyDue means the next plug-in starts without old replies or a backlog of due
        // times.
        ++core->generation;
        core->replies.clear();
        core->lastReplyDue = Clock::time_point();
        announce = core->announcing;
    }
    // Wakes waiting reads so they return -1 instead of waiting out their timeout.
    core->replyReady.notify_all();
    if (announce)
        HidWatcher::announceVirtualUnit(false, kVendorId, kProductId);
}

void VirtualUnit::plugIn()
{
    bool announce;
    {
        std::lock_guard<std::mutex> lock(core->mutex);
        if (core->plugged)
            return;
        core->plugged = true;
        // Clearing restarting lets packets be answered again after a restart.
        core->restarting = false;
        announce = core->announcing;
        // A loader starts afresh each time the unit comes up.
        core->loaderChunks = 0;
        core->loaderReadies = 0;
        core->loaderSilent = false;
    }
    if (announce)
        HidWatcher::announceVirtualUnit(true, kVendorId, kProductId);
}

void VirtualUnit::setAnnouncing(bool announcing)
{
    std::lock_guard<std::mutex> lock(core->mutex);
    core->announcing = announcing;
}

void VirtualUnit::setAccessDenied(bool denied)
{
    std::lock_guard<std::mutex> lock(core->mutex);
    core->accessDenied = denied;
}

void VirtualUnit::setHeldByAnotherProgram(bool held)
{
    std::lock_guard<std::mutex> lock(core->mutex);
    core->heldElsewhere = held;
}

bool VirtualUnit::isPluggedIn() const
{
    std::lock_guard<std::mutex> lock(core->mutex);
    return core->plugged;
}

void VirtualUnit::doRestart(bool intoLoader)
{
    // Runs on the unit's thread, queued from write: after kBusLeaveDelayMs the unit leaves the
    // bus, switches between loader and firmware, and comes back after loaderDelayMs.
    QTimer::singleShot(kBusLeaveDelayMs, this, [this, intoLoader] {
        pullOut();
        {
            std::lock_guard<std::mutex> lock(core->mutex);
            // inLoader changes only while the unit is pulled out, so no packet is executed in
            // between.
            core->state.inLoader = intoLoader;
        }
        // NeverReturns leaves the unit pulled out in the loader; only a later plugIn brings it
        // back.
        if (intoLoader && loaderFault == LoaderFault::NeverReturns)
            return;
        QTimer::singleShot(loaderDelayMs, this, &VirtualUnit::plugIn);
    });
}

quint32 VirtualUnit::modelId() const
{
    std::lock_guard<std::mutex> lock(core->mutex);
    return core->state.modelId();
}

DspConfig VirtualUnit::config() const
{
    std::lock_guard<std::mutex> lock(core->mutex);
    // Returns a copy taken under the lock.
    return core->state.block;
}

void VirtualUnit::setConfig(const DspConfig &block)
{
    std::lock_guard<std::mutex> lock(core->mutex);
    core->state.block = block;
}

QByteArray VirtualUnit::sceneSlot(int slot) const
{
    std::lock_guard<std::mutex> lock(core->mutex);
    return slot >= 0 && slot < UnitState::kSlotCount ? core->state.sceneSlots[size_t(slot)] : QByteArray();
}

void VirtualUnit::setSceneSlot(int slot, const QByteArray &sceneData)
{
    std::lock_guard<std::mutex> lock(core->mutex);
    if (slot < 0 || slot >= UnitState::kSlotCount)
        return;
    // Scene data is cut or zero-padded to exactly kSceneDataSize, and the slot is marked stored.
    QByteArray data = sceneData.left(DspLayout::kSceneDataSize);
    data.append(QByteArray(DspLayout::kSceneDataSize - data.size(), '\0'));
    core->state.sceneSlots[size_t(slot)] = data;
    core->state.block.setSceneMask(core->state.block.sceneMask() | (1u << slot));
}

quint32 VirtualUnit::sceneMask() const
{
    std::lock_guard<std::mutex> lock(core->mutex);
    return core->state.block.sceneMask();
}

int VirtualUnit::currentScene() const
{
    std::lock_guard<std::mutex> lock(core->mutex);
    return core->state.block.currentScene();
}

int VirtualUnit::selectedSlot() const
{
    std::lock_guard<std::mutex> lock(core->mutex);
    return core->state.selectedSlot;
}

int VirtualUnit::outputCount() const
{
    std::lock_guard<std::mutex> lock(core->mutex);
    return core->state.outputCount();
}

void VirtualUnit::setMicLevels(const QByteArray &levels)
{
    std::lock_guard<std::mutex> lock(core->mutex);
    // Levels are cut or zero-padded to 32, and the microphone's filter response and cabin are
    // cleared.
    QByteArray data = levels.left(UnitState::kMicLevelCount);
    data.append(QByteArray(UnitState::kMicLevelCount - data.size(), '\0'));
    core->state.micLevels = data;
    core->microphone.setFilterResponse(nullptr);
    core->microphone.setCabin({}, nullptr);
}

void VirtualUnit::setOutputResponse(SimMicrophone::FilterResponse response)
{
    std::lock_guard<std::mutex> lock(core->mutex);
    core->microphone.setFilterResponse(std::move(response));
}

void VirtualUnit::setCabin(const QVector<QVector<SimMicrophone::Complex>> &drivers,
                           SimMicrophone::OutputTransfer transfer)
{
    std::lock_guard<std::mutex> lock(core->mutex);
    core->microphone.setCabin(drivers, std::move(transfer));
}

bool VirtualUnit::hasCabin() const
{
    std::lock_guard<std::mutex> lock(core->mutex);
    return core->microphone.hasCabin();
}

void VirtualUnit::setMicSpread(double db, quint32 seed)
{
    std::lock_guard<std::mutex> lock(core->mutex);
    core->microphone.setSpread(db, seed);
}

void VirtualUnit::setMicFlicker(bool on)
{
    std::lock_guard<std::mutex> lock(core->mutex);
    core->microphone.setFlicker(on);
}

void VirtualUnit::factoryReset()
{
    std::lock_guard<std::mutex> lock(core->mutex);
    core->state.factoryReset();
}

bool VirtualUnit::saveState(const QString &fileName, QString *error) const
{
    std::lock_guard<std::mutex> lock(core->mutex);
    return core->state.save(fileName, error);
}

bool VirtualUnit::loadState(const QString &fileName, QString *error)
{
    std::lock_guard<std::mutex> lock(core->mutex);
    return core->state.load(fileName, error);
}

void VirtualUnit::setReplyLatencyUs(int microseconds)
{
    std::lock_guard<std::mutex> lock(core->mutex);
    // Negative latencies count as 0.
    core->latency = std::chrono::microseconds(qMax(microseconds, 0));
}

void VirtualUnit::setLoaderDelayMs(int milliseconds)
{
    loaderDelayMs = qMax(milliseconds, 0);
}

void VirtualUnit::setLoaderFault(LoaderFault fault, int afterChunks)
{
    // The fault is kept twice: the core's copy serves write on the link thread, this one serves
    // doRestart. afterChunks below 0 counts as 0, and only WrongChecksum turns the checksum fault
    // on; any other fault turns it off.
    loaderFault = fault;
    std::lock_guard<std::mutex> lock(core->mutex);
    core->loaderFault = fault;
    core->faultAfterChunks = qMax(afterChunks, 0);
    core->state.wrongChecksum = fault == LoaderFault::WrongChecksum;
}

void VirtualUnit::dropReplies(const QList<int> &packetNumbers)
{
    std::lock_guard<std::mutex> lock(core->mutex);
    // New numbers add to those already marked; only clearFaults empties the set.
    core->drop.unite(toSet(packetNumbers));
}

void VirtualUnit::corruptReplies(const QList<int> &packetNumbers)
{
    std::lock_guard<std::mutex> lock(core->mutex);
    core->corrupt.unite(toSet(packetNumbers));
}

void VirtualUnit::shortenReplies(const QList<int> &packetNumbers)
{
    std::lock_guard<std::mutex> lock(core->mutex);
    core->shorten.unite(toSet(packetNumbers));
}

void VirtualUnit::delayReplies(const QHash<int, int> &delayMsByPacket)
{
    std::lock_guard<std::mutex> lock(core->mutex);
    for (auto it = delayMsByPacket.cbegin(); it != delayMsByPacket.cend(); ++it)
        core->lateMs.insert(it.key(), qMax(it.value(), 0));
}

void VirtualUnit::setAnswering(bool answering)
{
    std::lock_guard<std::mutex> lock(core->mutex);
    core->answering = answering;
}

void VirtualUnit::setSilentFrom(int packetNumber)
{
    std::lock_guard<std::mutex> lock(core->mutex);
    // 0 or below turns the silence off.
    core->silentFrom = qMax(packetNumber, 0);
}

void VirtualUnit::setRandomFaults(const RandomFaults &faults)
{
    std::lock_guard<std::mutex> lock(core->mutex);
    core->random = faults;
    core->random.lateMs = qMax(faults.lateMs, 0);
    core->random.jitterUs = qMax(faults.jitterUs, 0);
    // Reseeding means the same settings and seed give the same fault sequence over the same
    // packets.
    core->randomSource.seed(faults.seed);
}

VirtualUnit::FaultTally VirtualUnit::faultTally() const
{
    std::lock_guard<std::mutex> lock(core->mutex);
    return core->tally;
}

void VirtualUnit::clearFaults()
{
    std::lock_guard<std::mutex> lock(core->mutex);
    // Fault settings go back to none; the tally, packet count and log are kept, and the loader's
    // chunk and ready counters reset only at plugIn.
    core->random = RandomFaults();
    core->drop.clear();
    core->corrupt.clear();
    core->shorten.clear();
    core->lateMs.clear();
    core->answering = true;
    core->silentFrom = 0;
    core->loaderFault = LoaderFault::None;
    core->loaderSilent = false;
    core->state.wrongChecksum = false;
    loaderFault = LoaderFault::None;
}

int VirtualUnit::packetsReceived() const
{
    std::lock_guard<std::mutex> lock(core->mutex);
    return core->received;
}

int VirtualUnit::pendingReplies() const
{
    std::lock_guard<std::mutex> lock(core->mutex);
    // Counts queued replies, due yet or not.
    return int(core->replies.size());
}

QList<UCharBuffer> VirtualUnit::receivedPackets() const
{
    // A list of its own, not a shared copy of the log: the link thread keeps
    // appending to the log, and Qt decides whether to copy a shared list
    // before changing it from a count it reads without ordering.
    std::lock_guard<std::mutex> lock(core->mutex);
    QList<UCharBuffer> packets;
    packets.reserve(core->log.size());
    for (const UCharBuffer &packet : core->log)
        packets.append(packet);
    return packets;
}

void VirtualUnit::clearReceivedPackets()
{
    std::lock_guard<std::mutex> lock(core->mutex);
    // Only the log is emptied; packet numbering continues from where it was.
    core->log.clear();
}

int VirtualUnit::openHandleCount() const
{
    std::lock_guard<std::mutex> lock(core->mutex);
    return core->openHandles;
}

bool VirtualUnit::inLoader() const
{
    std::lock_guard<std::mutex> lock(core->mutex);
    return core->state.inLoader;
}

QByteArray VirtualUnit::firmwareImage(bool remote) const
{
    std::lock_guard<std::mutex> lock(core->mutex);
    return remote ? core->state.remoteImage : core->state.mainImage;
}

QByteArray VirtualUnit::receivedImage(bool remote) const
{
    std::lock_guard<std::mutex> lock(core->mutex);
    return remote ? core->state.remoteReceived : core->state.mainReceived;
}

int VirtualUnit::finishedImages() const
{
    std::lock_guard<std::mutex> lock(core->mutex);
    return core->state.finishedImages;
}
