#pragma once

#include <QSet>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "link/hidbackend.h"
#include "unitdata/uchar_buffer.h"

class VirtualUnit;

// Stands between the HID seam and the virtual unit to misbehave like a real
// link can: it alters or replaces replies, fails writes, and watches that no
// two threads are ever inside one handle's read or write at once. Installs
// itself as the backend (the unit must be attached first) and gives the
// seam back to the unit when it goes.
class FaultyBackend : public HidBackend
{
public:
    explicit FaultyBackend(VirtualUnit &unit);
    ~FaultyBackend() override;

    using AlterReply = std::function<void(UCharBuffer &report)>;
    using ExtraReport = std::function<std::optional<UCharBuffer>()>;
    using FailWrite = std::function<bool()>;
    using BeforeWrite = std::function<void(const unsigned char *report, int length)>;
    // The hooks may be set while the link thread reads and writes; each is
    // called on the link thread only.
    // Called with each reply the unit sends; may change its bytes or length.
    void setAlterReply(AlterReply hook);
    // Asked before each read: a report to deliver instead of waiting for
    // the unit's (which stays queued).
    void setExtraReport(ExtraReport hook);
    // Asked before each write: true makes it fail (the unit never sees it).
    void setFailWrite(FailWrite hook);
    // Shown each output report (report number first) before the unit gets
    // it, on the writing thread.
    void setBeforeWrite(BeforeWrite hook);
    AlterReply alterReply() const;
    ExtraReport extraReport() const;
    FailWrite failWrite() const;
    BeforeWrite beforeWrite() const;

    // The most threads seen inside read or write of one handle at a time.
    int mostInside() const { return most.load(); }
    // How many different threads read or wrote.
    int threadsSeen() const;

    std::unique_ptr<HidBackendHandle> open(unsigned short vendorId, unsigned short productId,
                                           HidOpenError *error) override;
    bool isPresent(unsigned short vendorId, unsigned short productId) override;

    // Used by the handles.
    void enter();
    void leave();

private:
    VirtualUnit &unit;
    std::atomic<int> inside { 0 };
    std::atomic<int> most { 0 };
    mutable std::mutex mutex;
    QSet<size_t> threads;
    AlterReply alterHook;
    ExtraReport extraHook;
    FailWrite failHook;
    BeforeWrite beforeHook;
};
