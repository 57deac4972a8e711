#pragma once

#include <QString>

#include <QReadWriteLock>
#include <QSharedPointer>
#include <QWeakPointer>
#include <atomic>
#include <functional>
#include <memory>

#include "link/udevhid.h"

#include "unitdata/uchar_buffer.h"

class HidBackendHandle;

// One open handle to the unit. Always held by a shared pointer: the session
// keeps the long-lived reference and the link thread a strong one while it
// uses the handle, so the last user closes it. Only the link thread reads and
// writes; any thread may wake() it.
class HidDevice
{
public:
    enum OpenProblem {
        NoProblem,        // the last open succeeded
        NoDevice,         // no unit with these ids is attached
        PermissionDenied, // a unit is attached but its hidraw node is not accessible
        OpenFailed,       // attached and accessible, yet the open failed
        InUse,            // another program holds the unit
        OldHandleHeld,    // an older handle of this program is still being released: try again
    };

    static constexpr int kOpenPasses = 50;
    static constexpr int kOpenRetryDelayMs = 200;
    static constexpr int kOpenForcedFromPass = 46;

    // One pass of the open loop; it never waits. While another HidDevice
    // still holds a handle the open is refused with OldHandleHeld and the
    // caller tries again kOpenRetryDelayMs later (HidWatcher does); from the
    // 46th such pass in a row on it opens anyway, and after 50 it gives up.
    HidDevice(int vendorId, int productId);
    ~HidDevice();
    HidDevice(const HidDevice &) = delete;
    HidDevice &operator=(const HidDevice &) = delete;

    bool isOpen() const { return opened.load(); }
    // Wakes a read in progress and closes once it has returned.
    void close();

    // Bytes read, 0 on a time-out or a wake(), -1 on error or when not open.
    int read(unsigned char *buffer, int length, int timeoutMs);
    // Bytes written (the whole 65-byte report on success), -1 on error or
    // when not open.
    int write(const UCharBuffer &report);
    // Makes a read in progress (or the next one) return 0 at once.
    void wake();
    // Whether wake() reaches a blocked read (false: read in short slices).
    bool canWake() const;

    // Why the most recent open in this process failed.
    static OpenProblem lastOpenProblem();
    // What to do when a unit is attached but may not be opened: the udev
    // rule and the command that reloads the rules (translated).
    static QString permissionAdvice();
    // Whether any HidDevice holds an open handle at the moment.
    static bool anyOpen();
    // How many opens were attempted in this process so far.
    static quint64 openAttempts();

    // Why an open failed, from the hidraw nodes present: none of our unit
    // means NoDevice; one whose node gives EACCES means PermissionDenied.
    // accessError returns the errno of a read-write access check (0: fine).
    static OpenProblem classifyOpenFailure(const QList<HidrawNode> &nodes, const QString &matchText,
                                           const std::function<int(const QString &)> &accessError);

private:
    static OpenProblem diagnoseOpenFailure(int vendorId, int productId);

    std::unique_ptr<HidBackendHandle> handle;
    std::atomic<bool> opened { false };
    // Reads and writes share it, close() takes it alone.
    QReadWriteLock useLock;
};

using HidDevicePtr = QSharedPointer<HidDevice>;
using HidDeviceRef = QWeakPointer<HidDevice>;
