/*
 * Wraps each handle the virtual unit opens, so that test hooks can replace, alter or fail reports
 * on their way through, and counts how many threads are inside a handle's read or write at once.
 * Construction installs the wrapper as the HID backend override, and destruction gives the seam
 * back to the unit. The hook setters and getters share one mutex. Each read or write copies its
 * hooks out under that lock before calling them, so a hook can be swapped while the link thread
 * runs, and a call already in flight keeps the copy it took.
 */
#include "support/faultybackend.h"

#include <cstring>

#include "sim/virtualunit.h"

namespace {
// Forwards every call to the unit's handle, bracketing read and write with enter and leave so that
// the backend can see overlapping calls.
class FaultyHandle : public HidBackendHandle
{
public:
    FaultyHandle(FaultyBackend &backend, std::unique_ptr<HidBackendHandle> inner)
        : backend(backend), inner(std::move(inner))
    {
    }

    int read(unsigned char *buffer, int length, int timeoutMs) override
    {
        backend.enter();
        int result;
        const FaultyBackend::ExtraReport extraReport = backend.extraReport();
        const FaultyBackend::AlterReply alterReply = backend.alterReply();
        // An extra report takes precedence: the inner handle is not read at all, so the unit's
        // pending reply stays queued for a later read.
        std::optional<UCharBuffer> extra = extraReport ? extraReport() : std::nullopt;
        if (extra) {
            // A report longer than the caller's buffer is cut to fit; for example, a 70-byte
            // report read into a 64-byte buffer returns 64.
            result = qMin(int(extra->size()), length);
            if (result > 0)
                std::memcpy(buffer, extra->constData(), size_t(result));
            // An empty report reads as nothing arrived.
        } else {
            result = inner->read(buffer, length, timeoutMs);
            // Only real data is altered; a timeout (0) or an error (negative) passes through
            // untouched.
            if (result > 0 && alterReply) {
                UCharBuffer report(buffer, buffer + result);
                alterReply(report);
                // The hook may grow or shrink the report; shrinking it to empty makes the read
                // return 0, as a timeout would.
                result = qMin(int(report.size()), length);
                if (result > 0)
                    std::memcpy(buffer, report.constData(), size_t(result));
            }
        }
        backend.leave();
        return result;
    }
    int write(const unsigned char *data, int length) override
    {
        backend.enter();
        const FaultyBackend::BeforeWrite beforeWrite = backend.beforeWrite();
        if (beforeWrite)
            beforeWrite(data, length);
        const FaultyBackend::FailWrite failWrite = backend.failWrite();
        // beforeWrite has already seen this report, even when the write is then made to fail with
        // -1 and the inner handle is never called.
        const int result = failWrite && failWrite() ? -1 : inner->write(data, length);
        backend.leave();
        return result;
    }
    void wake() override { inner->wake(); }
    void close() override { inner->close(); }

private:
    FaultyBackend &backend;
    std::unique_ptr<HidBackendHandle> inner;
};
}

FaultyBackend::FaultyBackend(VirtualUnit &unit)
    : unit(unit)
{
    // From here on, every open and presence check goes through this object.
    HidBackend::setOverride(this);
}

FaultyBackend::~FaultyBackend()
{
    // Restores the unit only if no other override has replaced this one in the meantime.
    if (HidBackend::current() == this)
        HidBackend::setOverride(&unit);
}

void FaultyBackend::setAlterReply(AlterReply hook)
{
    std::lock_guard<std::mutex> lock(mutex);
    alterHook = std::move(hook);
}

void FaultyBackend::setExtraReport(ExtraReport hook)
{
    std::lock_guard<std::mutex> lock(mutex);
    extraHook = std::move(hook);
}

void FaultyBackend::setFailWrite(FailWrite hook)
{
    std::lock_guard<std::mutex> lock(mutex);
    failHook = std::move(hook);
}

void FaultyBackend::setBeforeWrite(BeforeWrite hook)
{
    std::lock_guard<std::mutex> lock(mutex);
    beforeHook = std::move(hook);
}

FaultyBackend::BeforeWrite FaultyBackend::beforeWrite() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return beforeHook;
}

FaultyBackend::AlterReply FaultyBackend::alterReply() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return alterHook;
}

FaultyBackend::ExtraReport FaultyBackend::extraReport() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return extraHook;
}

FaultyBackend::FailWrite FaultyBackend::failWrite() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return failHook;
}

int FaultyBackend::threadsSeen() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return int(threads.size());
}

std::unique_ptr<HidBackendHandle> FaultyBackend::open(unsigned short vendorId, unsigned short productId,
                                                      HidOpenError *error)
{
    std::unique_ptr<HidBackendHandle> inner = unit.open(vendorId, productId, error);
    // When the unit fails to open, its error is passed out unchanged and no wrapper is made.
    if (!inner)
        return nullptr;
    return std::make_unique<FaultyHandle>(*this, std::move(inner));
}

bool FaultyBackend::isPresent(unsigned short vendorId, unsigned short productId)
{
    return unit.isPresent(vendorId, productId);
}

void FaultyBackend::enter()
{
    const int now = inside.fetch_add(1) + 1;
    int seen = most.load();
    // The loop raises most to now; a failed compare-exchange reloads seen and retries until most
    // is already at least now.
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    std::lock_guard<std::mutex> lock(mutex);
    // Thread ids are stored as hashes, so threadsSeen counts distinct hashes.
    threads.insert(std::hash<std::thread::id>()(std::this_thread::get_id()));
}

void FaultyBackend::leave()
{
    inside.fetch_sub(1);
}
