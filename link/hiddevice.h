#pragma once

#include <QReadWriteLock>
#include <QSharedPointer>
#include <QWeakPointer>
#include <atomic>
#include <functional>
#include <memory>

#include "link/udevhid.h"

#include "link/uchar_buffer.h"

class HidBackendHandle;

// One open handle to the unit. Always held by a shared pointer: the session
// keeps the long-lived reference, the reader and writer take a strong one for
// one read or write at a time, so the last user closes the handle.
class HidDevice
{
public:
    enum OpenProblem {
        NoProblem,        // the last open succeeded
        NoDevice,         // no unit with these ids is attached
        PermissionDenied, // a unit is attached but its hidraw node is not accessible
        OpenFailed,       // attached and accessible, yet the open failed
    };

    static constexpr int kOpenPasses = 50;
    static constexpr int kOpenRetryDelayMs = 200;
    static constexpr int kOpenForcedFromPass = 46;
    static constexpr int kReadTimeoutMs = 1000;

    // Opens the device (see isOpen()). While another HidDevice still holds a
    // handle this waits in 200 ms steps, and from pass 46 on opens anyway.
    HidDevice(int vendorId, int productId);
    ~HidDevice();
    HidDevice(const HidDevice &) = delete;
    HidDevice &operator=(const HidDevice &) = delete;

    bool isOpen() const { return opened.load(); }
    // Waits for a read or write in progress on another thread to finish.
    void close();

    // Bytes read, 0 on a time-out of kReadTimeoutMs, -1 on error or when
    // not open.
    int read(unsigned char *buffer, int length);
    // Asks a read in progress on another thread to end early (as a time-out)
    // where the backend allows it.
    void cancelRead();
    // Bytes written (the whole 65-byte report on success), -1 on error or
    // when not open.
    int write(const UCharBuffer &report);

    // Why the most recent open in this process failed.
    static OpenProblem lastOpenProblem();
    // Whether any HidDevice holds an open handle at the moment.
    static bool anyOpen();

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
