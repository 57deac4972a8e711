#include "support/faultybackend.h"

#include <cstring>

#include "sim/virtualunit.h"

namespace {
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
        std::optional<UCharBuffer> extra = backend.extraReport ? backend.extraReport() : std::nullopt;
        if (extra) {
            result = qMin(int(extra->size()), length);
            if (result > 0)
                std::memcpy(buffer, extra->constData(), size_t(result));
            // An empty report reads as nothing arrived.
        } else {
            result = inner->read(buffer, length, timeoutMs);
            if (result > 0 && backend.alterReply) {
                UCharBuffer report(buffer, buffer + result);
                backend.alterReply(report);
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
        if (backend.beforeWrite)
            backend.beforeWrite(data, length);
        const int result = backend.failWrite && backend.failWrite() ? -1 : inner->write(data, length);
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
    HidBackend::setOverride(this);
}

FaultyBackend::~FaultyBackend()
{
    if (HidBackend::current() == this)
        HidBackend::setOverride(&unit);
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
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    std::lock_guard<std::mutex> lock(mutex);
    threads.insert(std::hash<std::thread::id>()(std::this_thread::get_id()));
}

void FaultyBackend::leave()
{
    inside.fetch_sub(1);
}
