// The request engine against a unit that answers anything: reply reports of
// any length and content, at any moment, while reads, chunked reads and
// writes are pending. The unit is a scripted backend handle behind the HID
// seam; each read of the link thread takes its next step from the input.
//
// Input: a list of operations, then the unit's script.
//   byte 0: number of operations (1 ... 8), then 2 bytes per operation:
//   kind and parameter (Run::perform: reads, chunked reads and writes in the
//   background or waited for, abandoning, unplugging, letting replies in).
//   The rest: one step per read of the link thread (ScriptedHandle::step:
//   the right reply, odd word counts and offsets, corrupted, cut short or
//   drawn out, another command's, none, raw bytes, a failing write, a read
//   error). When
//   the script runs out, the unit falls silent and the pending requests are
//   abandoned, so that every input ends quickly.
//
// Invariants: every started request finishes exactly once; a waited call
// returns what its request's outcome says; a successful read delivers the
// bytes the unit sent at the right places (unless the script forged a good
// packet itself); a successful chunked write had every word of its data on
// the wire at its offset; progress never runs past the total.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include "fuzz/fuzzapp.h"
#include "link/cmdcode.h"
#include "link/commandpacket.h"
#include "link/datatransfer.h"
#include "link/hidbackend.h"
#include "link/hiddevice.h"
#include <QtEndian>
#include "link/payloads.h"

using Fuzz::check;

namespace {

constexpr int kVid = 0x2018;
constexpr int kPid = 0x0101;
// Per packet; small, so that a step without reply costs little.
constexpr int kTimeoutMs = 3;
// Steps that cost real time, at most, per input: silent ones wait for the
// deadline, read errors make the link thread pause (three in a row are a
// unit pulled out). Beyond these the step reads as nothing at once.
constexpr int kMaxSilentSteps = 4;
constexpr int kMaxErrorSteps = 3;
// The longest a read waits for a wake once the script has run out.
constexpr int kExhaustedWaitMs = 5000;
// An input that has not ended by then hangs.
constexpr int kHangMs = 20000;

// Commands by the shape of their replies: the unit tells single-packet and
// chunked transfers apart by the command, as the real one does.
const CmdCode kSingleReads[] = { CMD_READ_MIC_LEVELS, CMD_UPGRADE_READY, CMD_UPGRADE_QUERY_CHECKSUM };
const CmdCode kChunkedReads[] = { CMD_READ_CONFIG, CMD_SCENE_READ };
const CmdCode kSingleWrites[] = { CMD_SET_OUTPUT, CMD_SET_EQ_BAND, CMD_SCENE_SELECT };
const CmdCode kChunkedWrites[] = { CMD_SCENE_WRITE, CMD_UPGRADE_SEND_APP, CMD_REMOTE_SEND_APP };

bool isChunkedCmd(CmdCode cmd)
{
    return std::find(std::begin(kChunkedReads), std::end(kChunkedReads), cmd) != std::end(kChunkedReads)
        || std::find(std::begin(kChunkedWrites), std::end(kChunkedWrites), cmd) != std::end(kChunkedWrites);
}

// What the unit returns as word w of a read of cmd.
quint32 unitWord(CmdCode cmd, quint32 w)
{
    quint32 x = cmd * 0x9E3779B1u ^ (w + 0x7F4A7C15u) * 0x85EBCA77u;
    x ^= x >> 15;
    return x * 0xC2B2AE3Du;
}

unsigned char unitByte(CmdCode cmd, int j)
{
    return static_cast<unsigned char>(unitWord(cmd, quint32(j / 4)) >> (8 * (j % 4)));
}

// Data of the n-th write of an input.
unsigned char writeByte(int n, int j)
{
    return static_cast<unsigned char>(unitWord(0xA5A50000u + quint32(n), quint32(j / 4)) >> (8 * (j % 4)));
}

struct Script
{
    const uint8_t *data = nullptr;
    size_t size = 0;
    size_t at = 0;
    bool empty() const { return at >= size; }
    int next() { return at < size ? data[at++] : 0; }
};

// Everything the unit saw and did, shared between the link thread (the
// handle) and the fuzz thread.
// Hears the scripted unit's news on the fuzz thread. The link thread calls
// it by name, so Qt alone makes and frees the call that crosses threads.
class UnitNews : public QObject
{
    Q_OBJECT
public:
    std::function<void()> onExhausted;
    std::function<void()> onServed;
    Q_INVOKABLE void exhausted()
    {
        if (onExhausted)
            onExhausted();
    }
    Q_INVOKABLE void served()
    {
        if (onServed)
            onServed();
    }
};

struct Unit
{
    std::mutex mutex;
    std::condition_variable woken;
    bool wakePending = false;
    Script script;
    int silentSteps = 0;
    int errorSteps = 0;
    bool failNextWrite = false;
    bool exhausted = false;
    bool writtenSinceExhausted = false;
    // Set when the script forged a report that the engine may trust.
    bool forged = false;
    // The last packet written.
    UCharBuffer lastPacket;
    // Every (command, word index, value) that went out in a chunk, and the
    // payloads of single packets.
    std::set<std::tuple<CmdCode, quint32, quint32>> chunkWords;
    std::set<std::pair<CmdCode, std::vector<unsigned char>>> singlePayloads;
    int served = 0;
    UnitNews *news = nullptr; // on the fuzz thread
};

class ScriptedHandle : public HidBackendHandle
{
public:
    explicit ScriptedHandle(Unit &unit) : unit(unit) {}

    int read(unsigned char *buffer, int length, int timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(unit.mutex);
        if (unit.script.empty()) {
            if (!unit.exhausted || unit.writtenSinceExhausted) {
                unit.exhausted = true;
                unit.writtenSinceExhausted = false;
                post("exhausted");
            }
            // Silent until the fuzz thread has abandoned the requests (which
            // wakes this read): no deadline passes meanwhile, so an input
            // does not end in a chain of time-outs and resends.
            Q_UNUSED(timeoutMs);
            unit.woken.wait_for(lock, std::chrono::milliseconds(kExhaustedWaitMs), [this] { return unit.wakePending; });
            unit.wakePending = false;
            return 0;
        }
        const int result = step(buffer, length, timeoutMs, lock);
        ++unit.served;
        post("served");
        return result;
    }

    int write(const unsigned char *data, int length) override
    {
        std::lock_guard<std::mutex> lock(unit.mutex);
        unit.writtenSinceExhausted = true;
        if (length != OUTPUT_REPORT_SIZE)
            return -1;
        // What the engine put on the wire, also when the unit then misses it.
        record(data + 1);
        if (unit.failNextWrite) {
            unit.failNextWrite = false;
            return -1;
        }
        unit.lastPacket = UCharBuffer(data + 1, data + length);
        return length;
    }

    void record(const unsigned char *packet)
    {
        const CmdCode cmd = qFromLittleEndian<quint32>(packet + PACKET_COMMAND_OFFSET);
        const unsigned char *payload = packet + PACKET_PAYLOAD_OFFSET;
        if (isChunkedCmd(cmd)) {
            const ChunkHeader header = readChunkHeader(payload);
            const quint32 words = std::min<quint32>(header.wordCount, isFirmwareImageCmd(cmd) ? 8 : 10);
            for (quint32 k = 0; k < words; ++k)
                unit.chunkWords.insert({ cmd, header.wordOffset + k, qFromLittleEndian<quint32>(payload + CHUNK_DATA_OFFSET + 4 * k) });
        } else {
            unit.singlePayloads.insert({ cmd, std::vector<unsigned char>(payload, payload + PACKET_PAYLOAD_SIZE) });
        }
    }

    void wake() override
    {
        {
            std::lock_guard<std::mutex> lock(unit.mutex);
            unit.wakePending = true;
        }
        unit.woken.notify_all();
    }

    void close() override {}

private:
    void post(const char *news)
    {
        if (unit.news)
            QMetaObject::invokeMethod(unit.news, news, Qt::QueuedConnection);
    }

    // The unit's proper answer to the last packet it was sent.
    UCharBuffer goodReply(CmdCode cmd, quint32 offset, quint32 count)
    {
        CommandPacket packet;
        packet.sequence = 77;
        packet.command = cmd;
        unsigned char *p = packet.payload.data();
        if (isChunkedCmd(cmd)) {
            qToLittleEndian<quint32>(offset, p);
            qToLittleEndian<quint32>(count, p + 4);
            for (int k = 0; k < 10; ++k)
                qToLittleEndian<quint32>(unitWord(cmd, offset + quint32(k)), p + CHUNK_DATA_OFFSET + 4 * k);
        } else {
            for (int k = 0; k < 12; ++k)
                qToLittleEndian<quint32>(unitWord(cmd, quint32(k)), p + 4 * k);
        }
        packet.updateChecksum();
        return packet.encoded();
    }

    int deliver(const UCharBuffer &report, unsigned char *buffer, int length, bool generated)
    {
        const int n = std::min(int(report.size()), length);
        if (n <= 0)
            return 0;
        std::memcpy(buffer, report.constData(), size_t(n));
        const UCharBuffer delivered(buffer, buffer + n);
        if (!generated && n == PACKET_SIZE && checkPacket(delivered))
            unit.forged = true;
        return n;
    }

    int step(unsigned char *buffer, int length, int timeoutMs, std::unique_lock<std::mutex> &lock)
    {
        Script &s = unit.script;
        const UCharBuffer &last = unit.lastPacket;
        const CmdCode cmd = last.size() == PACKET_SIZE ? qFromLittleEndian<quint32>(last.constData() + PACKET_COMMAND_OFFSET) : 0;
        const ChunkHeader asked =
            last.size() == PACKET_SIZE ? readChunkHeader(last.constData() + PACKET_PAYLOAD_OFFSET) : ChunkHeader();
        const int action = s.next() % 10;
        switch (action) {
        case 0: // the right answer
            return deliver(goodReply(cmd, asked.wordOffset, asked.wordCount), buffer, length, true);
        case 1: // any word count
            return deliver(goodReply(cmd, asked.wordOffset, quint32(s.next())), buffer, length, true);
        case 2: { // another word offset
            const int delta = static_cast<int8_t>(s.next());
            return deliver(goodReply(cmd, asked.wordOffset + quint32(delta), asked.wordCount), buffer, length, true);
        }
        case 3: { // one byte changed, checksum left as it was
            UCharBuffer report = goodReply(cmd, asked.wordOffset, asked.wordCount);
            const int at = s.next() % PACKET_SIZE;
            report[at] ^= static_cast<unsigned char>(s.next());
            return deliver(report, buffer, length, at < 4);
        }
        case 4: { // cut short or drawn out
            UCharBuffer report = goodReply(cmd, asked.wordOffset, asked.wordCount);
            report.resize(std::max(1, s.next() % 130), 0);
            return deliver(report, buffer, length, true);
        }
        case 5: { // the answer to another command
            const CmdCode other = cmd ^ quint32(1 + s.next());
            return deliver(goodReply(other, asked.wordOffset, asked.wordCount), buffer, length, true);
        }
        case 6: // nothing: the packet's deadline passes
            if (++unit.silentSteps <= kMaxSilentSteps) {
                const auto until = std::chrono::steady_clock::now()
                                   + std::chrono::milliseconds(std::min(std::max(timeoutMs, 0), kTimeoutMs + 1));
                // Wakes do not end it, so the step means the same every time.
                while (unit.woken.wait_until(lock, until) != std::cv_status::timeout) {
                }
            }
            return 0;
        case 7: { // raw bytes
            const int n = 1 + s.next() % 80;
            UCharBuffer report;
            for (int i = 0; i < n && !s.empty(); ++i)
                report.append(static_cast<unsigned char>(s.next()));
            return deliver(report, buffer, length, false);
        }
        case 8: // the next write fails
            unit.failNextWrite = true;
            return 0;
        default: // a read error, as from a unit pulled out
            return ++unit.errorSteps <= kMaxErrorSteps ? -1 : 0;
        }
    }

    Unit &unit;
};

class ScriptedBackend : public HidBackend
{
public:
    Unit *unit = nullptr;
    std::unique_ptr<HidBackendHandle> open(unsigned short, unsigned short, HidOpenError *error) override
    {
        *error = HidOpenError::None;
        return std::make_unique<ScriptedHandle>(*unit);
    }
    bool isPresent(unsigned short, unsigned short) override { return true; }
};

ScriptedBackend &backend()
{
    static ScriptedBackend *instance = new ScriptedBackend;
    return *instance;
}

// What the fuzz thread knows of its requests.
struct Started
{
    CmdCode cmd = 0;
    bool isWrite = false;
    int count = 0;
    int writeIndex = -1; // which write's data
    bool chunked = false;
};

struct Finished
{
    int times = 0;
    bool ok = false;
    UCharBuffer data;
};

class Run
{
public:
    Run(const uint8_t *data, size_t size)
    {
        Script ops { data, size, 0 };
        const int opCount = 1 + ops.next() % 8;
        std::vector<std::pair<int, int>> list;
        for (int i = 0; i < opCount; ++i) {
            const int kind = ops.next();
            list.push_back({ kind, ops.next() });
        }
        unit.script = { data + ops.at, size - ops.at, 0 };
        unit.news = &context;
        context.onExhausted = [this] {
            transfer->clearRequests();
            poke();
        };
        context.onServed = [this] { poke(); };
        backend().unit = &unit;

        device.reset(new HidDevice(kVid, kPid));
        check(device->isOpen(), "the scripted unit did not open");
        transfer = std::make_unique<DataTransfer>();
        QObject::connect(transfer.get(), &DataTransfer::requestFinished, &context,
                         [this](RequestId id, LinkOutcome outcome, CmdCode, UCharBuffer bytes) {
                             Finished &f = finished[id];
                             f.times += 1;
                             f.ok = succeeded(outcome);
                             f.data = bytes;
                             check(f.times == 1, "a request finished twice");
                             poke();
                         });
        QObject::connect(transfer.get(), &DataTransfer::progressChanged, &context, [](CmdCode, int cur, int total) {
            check(total > 0 && cur >= 0 && cur <= total, "progress outside 0 ... total");
        });
        QObject::connect(transfer.get(), &DataTransfer::cmdSendError, &context, [this](CmdCode) { ++sendErrors; });
        transfer->setDevice(device);

        for (const auto &op : list)
            perform(op.first, op.second);
        runUntil([this] { return transfer->pendingRequestCount() == 0; });
        // Abandoned requests are announced from the event loop.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        verify();
        transfer.reset();
        device.reset();
        backend().unit = nullptr;
    }

private:
    void poke()
    {
        if (waiting && waiting->isRunning() && until && until())
            waiting->quit();
    }

    void runUntil(std::function<bool()> condition)
    {
        if (condition())
            return;
        QEventLoop loop;
        QTimer hang;
        hang.setSingleShot(true);
        QObject::connect(&hang, &QTimer::timeout, &loop, [] { Fuzz::fail("the engine hangs: a request never ends"); });
        hang.start(kHangMs);
        QEventLoop *outer = waiting;
        std::function<bool()> outerUntil = until;
        waiting = &loop;
        until = condition;
        // The condition may have become true between the check and here.
        QTimer::singleShot(0, &loop, [this] { poke(); });
        loop.exec();
        waiting = outer;
        until = outerUntil;
    }

    CmdCode pick(const CmdCode *table, int n, int param) { return table[(param >> 4) % n]; }

    UCharBuffer writeData(int count, int &index)
    {
        index = writes++;
        UCharBuffer data(count, 0);
        for (int j = 0; j < count; ++j)
            data[j] = writeByte(index, j);
        return data;
    }

    void noteAsync(RequestId id, const Started &s)
    {
        if (id == 0)
            return;
        check(id == nextId, "request ids out of order");
        started.insert(id, s);
        nextId = id + 1;
    }

    void perform(int kind, int param)
    {
        switch (kind % 10) {
        case 0: { // single-packet read in the background
            const CmdCode cmd = pick(kSingleReads, 3, param);
            const int count = 1 + param % PACKET_PAYLOAD_SIZE;
            // A request payload over 48 bytes does not fit a packet: refused.
            const UCharBuffer request((param & 0x80) ? PACKET_PAYLOAD_SIZE + 1 : 0, 1);
            noteAsync(transfer->startRead(cmd, count, false, kTimeoutMs, request), { cmd, false, count, -1, false });
            break;
        }
        case 1: { // chunked read: the parameter block, or a short one
            const CmdCode cmd = pick(kChunkedReads, 2, param);
            const int count = (param & 8) ? 12004 : 1 + (param & 7) * 13;
            noteAsync(transfer->startRead(cmd, count, true, kTimeoutMs), { cmd, false, count, -1, true });
            break;
        }
        case 2: { // single-packet write
            const CmdCode cmd = pick(kSingleWrites, 3, param);
            int index = -1;
            const int count = param % (PACKET_PAYLOAD_SIZE + 1);
            const UCharBuffer data = writeData(count, index);
            noteAsync(transfer->startWrite(cmd, data, false, kTimeoutMs), { cmd, true, count, index, false });
            break;
        }
        case 3: { // chunked write
            const CmdCode cmd = pick(kChunkedWrites, 3, param);
            int index = -1;
            const int count = (param & 15) * 11;
            const UCharBuffer data = writeData(count, index);
            noteAsync(transfer->startWrite(cmd, data, true, kTimeoutMs), { cmd, true, count, index, true });
            break;
        }
        case 4: { // a read that waits for its outcome
            const bool chunked = param & 1;
            const CmdCode cmd = chunked ? pick(kChunkedReads, 2, param) : pick(kSingleReads, 3, param);
            const int count = chunked ? 1 + (param & 14) * 9 : 1 + (param >> 1) % PACKET_PAYLOAD_SIZE;
            std::vector<unsigned char> buffer(size_t(count), 0xEE);
            const RequestId id = nextId;
            const int errors = sendErrors;
            const bool had = transfer->hasDevice();
            const bool ok = transfer->read(cmd, count, buffer.data(), chunked, kTimeoutMs);
            if (had && errors == sendErrors) {
                nextId = id + 1;
                waited.insert(id, { ok, UCharBuffer(buffer.begin(), buffer.end()) });
                started.insert(id, { cmd, false, count, -1, chunked });
            }
            break;
        }
        case 5: { // a write that waits for its outcome
            const bool chunked = param & 1;
            const CmdCode cmd = chunked ? pick(kChunkedWrites, 3, param) : pick(kSingleWrites, 3, param);
            int index = -1;
            const int count = chunked ? (param & 14) * 7 : (param >> 1) % (PACKET_PAYLOAD_SIZE + 1);
            const UCharBuffer data = writeData(count, index);
            const RequestId id = nextId;
            const int errors = sendErrors;
            const bool had = transfer->hasDevice();
            const bool ok = transfer->write(cmd, data.constData(), count, chunked, kTimeoutMs);
            if (had && errors == sendErrors) {
                nextId = id + 1;
                waited.insert(id, { ok, UCharBuffer() });
                started.insert(id, { cmd, true, count, index, chunked });
            }
            break;
        }
        case 6: { // a background read through the old interface (may continue a pending one)
            const CmdCode cmd = pick(kChunkedReads, 2, param);
            const int count = 40 + (param & 15) * 4;
            const int before = transfer->pendingRequestCount();
            const bool ok = transfer->request({ cmd }, UCharBuffer(), false, count, nullptr, nullptr, true, kTimeoutMs);
            // No events run in between: one more pending request is a new one.
            if (transfer->pendingRequestCount() == before + 1) {
                check(ok, "a background read started but reported as not started");
                started.insert(nextId, { cmd, false, count, -1, true });
                nextId += 1;
            }
            break;
        }
        case 7: // the session abandons everything (a unit pulled out)
            transfer->clearRequests();
            break;
        case 8: // the unit goes and comes back
            transfer->setDevice(HidDeviceRef());
            if (param & 1)
                transfer->setDevice(device);
            break;
        default: { // let the unit answer a few packets first
            int target;
            {
                std::lock_guard<std::mutex> lock(unit.mutex);
                target = unit.served + 1 + param % 16;
            }
            runUntil([this, target] {
                std::lock_guard<std::mutex> lock(unit.mutex);
                return unit.served >= target || unit.exhausted || transfer->pendingRequestCount() == 0;
            });
            break;
        }
        }
    }

    void verify()
    {
        check(transfer->pendingRequestCount() == 0, "requests still pending at the end");
        RequestId highest = 0;
        for (auto it = finished.cbegin(); it != finished.cend(); ++it)
            highest = std::max(highest, it.key());
        for (auto it = started.cbegin(); it != started.cend(); ++it) {
            check(finished.contains(it.key()), "a started request never finished");
            highest = std::max(highest, it.key());
        }
        // Ids are handed out in order: every one up to the highest was a request.
        for (RequestId id = 1; id <= highest; ++id)
            check(finished.contains(id), "a request ended without its outcome");

        std::lock_guard<std::mutex> lock(unit.mutex);
        for (auto it = started.cbegin(); it != started.cend(); ++it) {
            const Started &s = it.value();
            const Finished &f = finished.value(it.key());
            if (waited.contains(it.key())) {
                check(waited.value(it.key()).ok == f.ok, "a waited call returned other than its request's outcome");
                if (f.ok && !s.isWrite)
                    check(waited.value(it.key()).data == f.data, "a waited read returned other bytes than it read");
            }
            if (!f.ok) {
                check(f.data.isEmpty(), "a failed request delivered data");
                continue;
            }
            if (!s.isWrite) {
                check(int(f.data.size()) == s.count, "a read delivered another amount of data than asked");
                if (!unit.forged) {
                    for (int j = 0; j < s.count; ++j)
                        check(f.data[j] == unitByte(s.cmd, j), "a read delivered bytes the unit never sent there");
                }
                continue;
            }
            if (s.chunked) {
                const int words = std::max(1, (s.count + 3) / 4);
                for (int w = 0; w < words; ++w) {
                    unsigned char bytes[4] = { 0, 0, 0, 0 };
                    for (int b = 0; b < 4 && 4 * w + b < s.count; ++b)
                        bytes[b] = writeByte(s.writeIndex, 4 * w + b);
                    check(unit.chunkWords.count({ s.cmd, quint32(w), qFromLittleEndian<quint32>(bytes) }) == 1,
                          "a chunked write completed without every word on the wire");
                }
            } else {
                std::vector<unsigned char> payload(PACKET_PAYLOAD_SIZE, 0);
                for (int j = 0; j < s.count; ++j)
                    payload[size_t(j)] = writeByte(s.writeIndex, j);
                check(unit.singlePayloads.count({ s.cmd, payload }) == 1, "a write completed that never went out");
            }
        }
    }

    struct Waited
    {
        bool ok = false;
        UCharBuffer data;
    };

    UnitNews context;
    Unit unit;
    HidDevicePtr device;
    std::unique_ptr<DataTransfer> transfer;
    QMap<RequestId, Started> started;
    QMap<RequestId, Finished> finished;
    QMap<RequestId, Waited> waited;
    int sendErrors = 0;
    int writes = 0;
    RequestId nextId = 1;
    QEventLoop *waiting = nullptr;
    std::function<bool()> until;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApplication();
    HidBackend::setOverride(&backend());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    Run run(data, size);
    return 0;
}

#include "fuzz_replies.moc"
