/*
 * Opens the unit through the backend in force and serialises reads, writes, wakes and closes on
 * the resulting handle. Opens and closes across every HidDevice take one process-wide mutex, and a
 * shared flag, set by an open and cleared by a close, records that a handle is held, so a new open
 * is refused for some passes while an old one remains. Reads and writes share a read-write lock
 * that only close takes exclusively. Failed opens are classified, with hidraw nodes inspected for
 * the real backend, and logged once per change.
 */
#include "link/hiddevice.h"

#include <QCoreApplication>

#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>
#include <atomic>
#include <cerrno>
#include <hidapi.h>
#include <unistd.h>

#include "link/hidbackend.h"
#include "link/hidrawhandle.h"
#include "link/packettrace.h"
#include "link/udevhid.h"

namespace {
// Opening and closing are serialised across all HidDevice objects, so that a
// new handle is not opened while a thread still uses the old one.
QMutex &openMutex()
{
    static QMutex mutex;
    return mutex;
}
bool someHandleOpen = false; // guarded by openMutex()
int heldPasses = 0;          // refused passes in a row while an old handle was held; openMutex()
// Keeps the last OpenProblem as an int so the static lastOpenProblem can read it from any thread;
// the constructor compares against it to log only on change.
std::atomic<int> lastProblem { HidDevice::NoProblem };
// Counts every constructor call, successful or not, for openAttempts.
std::atomic<quint64> attempts { 0 };

#ifndef Q_OS_LINUX
// Other platforms: hidapi's own handle, used by the link thread only. Its
// read cannot be woken, so the link thread reads in short slices.
class HidapiHandle : public HidBackendHandle
{
public:
    explicit HidapiHandle(hid_device *device) : device(device) {}
    ~HidapiHandle() override { close(); }

    int read(unsigned char *buffer, int length, int timeoutMs) override
    {
        return device ? hid_read_timeout(device, buffer, size_t(length), timeoutMs) : -1;
    }
    int write(const unsigned char *data, int length) override
    {
        return device ? hid_write(device, data, size_t(length)) : -1;
    }
    bool canWake() const override { return false; }
    void close() override
    {
        if (device) {
            hid_close(device);
            hid_exit();
            device = nullptr;
        }
    }

private:
    hid_device *device;
};
#endif

class HidapiBackend : public HidBackend
{
public:
    std::unique_ptr<HidBackendHandle> open(unsigned short vendorId, unsigned short productId,
                                           HidOpenError *error) override
    {
#ifdef Q_OS_LINUX
        // hidapi finds the node (the first interface, as hid_open would); the
        // link thread then uses the node itself, so that its reads can be
        // woken and the node locked.
        QByteArray path;
        if (hid_device_info *devices = hid_enumerate(vendorId, productId)) {
            // Only the first enumerated entry is taken, copied before the list is freed.
            path = QByteArray(devices->path);
            hid_free_enumeration(devices);
        }
        // hidapi is shut down again on every path, found or not; the node itself is opened
        // afterwards.
        hid_exit();
        if (path.isEmpty()) {
            *error = HidOpenError::NoDevice;
            return nullptr;
        }
        return HidrawHandle::open(path, error);
#else
        hid_device *device = hid_open(vendorId, productId, nullptr);
        *error = device ? HidOpenError::None : HidOpenError::Failed;
        if (!device)
            return nullptr;
        return std::make_unique<HidapiHandle>(device);
#endif
    }

    bool isPresent(unsigned short vendorId, unsigned short productId) override
    {
        // Presence is judged from the hidraw enumeration by matching id text, on every platform,
        // without opening anything.
        const QString match = hidMatchText(vendorId, productId);
        for (const HidrawNode &node : enumerateHidraw()) {
            if (node.idText == match)
                return true;
        }
        return false;
    }
};

std::atomic<HidBackend *> backendOverride { nullptr };

void logProblem(HidDevice::OpenProblem problem, int vendorId, int productId)
{
    switch (problem) {
    case HidDevice::PermissionDenied:
        qDebug("HidDevice: unit %04x:%04x is attached but its hidraw node is not accessible "
               "(install the udev rule 69-corvinta-dsp.rules)",
               unsigned(vendorId), unsigned(productId));
        break;
    case HidDevice::NoDevice:
        qDebug("HidDevice: no unit %04x:%04x is attached", unsigned(vendorId), unsigned(productId));
        break;
    case HidDevice::InUse:
        qDebug("HidDevice: unit %04x:%04x is in use by another program", unsigned(vendorId), unsigned(productId));
        break;
    case HidDevice::OpenFailed:
        qDebug("HidDevice: unit %04x:%04x is attached but could not be opened", unsigned(vendorId),
               unsigned(productId));
        break;
    default:
        break;
    }
}
}

HidBackend *HidBackend::hidapiBackend()
{
    static HidapiBackend backend;
    return &backend;
}

HidBackend *HidBackend::current()
{
    HidBackend *backend = backendOverride.load();
    return backend ? backend : hidapiBackend();
}

void HidBackend::setOverride(HidBackend *backend)
{
    backendOverride.store(backend);
}

QString HidDevice::permissionAdvice()
{
    return QCoreApplication::translate(
        "HidDevice",
        "A unit is plugged in, but this user may not open it. The udev rule 69-corvinta-dsp.rules gives the "
        "logged-in user access: the package corvinta-dsp-link installs it into /usr/lib/udev/rules.d/ (from a "
        "source build, copy packaging/69-corvinta-dsp.rules to /etc/udev/rules.d/). Then reload the rules with "
        "\"sudo udevadm control --reload-rules && sudo udevadm trigger --subsystem-match=hidraw\", or plug the "
        "unit in again.");
}

HidDevice::HidDevice(int vendorId, int productId)
{
    attempts.fetch_add(1);
    HidBackend *backend = HidBackend::current();
    HidOpenError error = HidOpenError::NoDevice;
    {
        QMutexLocker locker(&openMutex());
        // While another handle is held, the first kOpenForcedFromPass constructions give up
        // without touching the backend; each counts as a pass and leaves the object unopened with
        // OldHandleHeld recorded.
        if (someHandleOpen && heldPasses < kOpenForcedFromPass) {
            ++heldPasses;
            lastProblem = OldHandleHeld;
            return;
        }
        // The open runs under the mutex, so it cannot overlap a close on another thread.
        handle = backend->open(ushort(vendorId), ushort(productId), &error);
        if (handle) {
            someHandleOpen = true;
            opened = true;
            heldPasses = 0;
            lastProblem = NoProblem;
            return;
        }
        // A failed open while a handle is still held stays a quiet OldHandleHeld until heldPasses
        // reaches kOpenPasses; then the counter resets and the real cause is classified and
        // logged.
        if (someHandleOpen && ++heldPasses < kOpenPasses) {
            lastProblem = OldHandleHeld;
            return;
        }
        heldPasses = 0;
    }
    OpenProblem problem = OpenFailed;
    switch (error) {
    case HidOpenError::InUse: problem = InUse; break;
    case HidOpenError::PermissionDenied: problem = PermissionDenied; break;
    case HidOpenError::NoDevice: problem = NoDevice; break;
    default: problem = OpenFailed; break;
    }
    if (problem == OpenFailed && backend == HidBackend::hidapiBackend())
        problem = diagnoseOpenFailure(vendorId, productId);
    // A session retries every second while a unit is unreachable: say it once.
    if (lastProblem.exchange(problem) != problem)
        logProblem(problem, vendorId, productId);
}

HidDevice::~HidDevice()
{
    close();
}

void HidDevice::close()
{
    // The wake comes before the locks: a read blocked in the handle holds useLock shared, and the
    // exclusive lock below would otherwise wait out that read's timeout.
    wake();
    QMutexLocker locker(&openMutex());
    QWriteLocker useLocker(&useLock);
    // Closing twice, or closing an object that never opened, returns here and leaves
    // someHandleOpen untouched.
    if (!handle)
        return;
    opened = false;
    handle->close();
    handle.reset();
    someHandleOpen = false;
}

int HidDevice::read(unsigned char *buffer, int length, int timeoutMs)
{
    // Reads, writes and wakes all take useLock shared, so they may overlap one another, yet close
    // cannot destroy the handle under them.
    QReadLocker locker(&useLock);
    if (!handle)
        return -1;
    const int result = handle->read(buffer, length, timeoutMs);
    // Timeouts and wakes (0) and errors (-1) leave no trace entry.
    if (result > 0 && PacketTrace::isEnabled())
        PacketTrace::record(PacketTrace::FromUnit, buffer, result);
    return result;
}

void HidDevice::wake()
{
    // The shared lock: a read holds it too, so this does not wait for it.
    QReadLocker locker(&useLock);
    if (handle)
        handle->wake();
}

bool HidDevice::canWake() const
{
    // useLock is not mutable, so the const method casts it to lock it.
    QReadLocker locker(const_cast<QReadWriteLock *>(&useLock));
    return handle && handle->canWake();
}

int HidDevice::write(const UCharBuffer &report)
{
    QReadLocker locker(&useLock);
    if (!handle)
        return -1;
    // The trace shows the packet without the report number in front of it.
    if (report.size() > 1 && PacketTrace::isEnabled())
        PacketTrace::record(PacketTrace::ToUnit, report.constData() + 1, int(report.size()) - 1);
    // The count returned includes the report number at data[0].
    return handle->write(report.constData(), int(report.size()));
}

HidDevice::OpenProblem HidDevice::lastOpenProblem()
{
    return OpenProblem(lastProblem.load());
}

quint64 HidDevice::openAttempts()
{
    return attempts.load();
}

bool HidDevice::anyOpen()
{
    QMutexLocker locker(&openMutex());
    return someHandleOpen;
}

HidDevice::OpenProblem HidDevice::classifyOpenFailure(const QList<HidrawNode> &nodes, const QString &matchText,
                                                      const std::function<int(const QString &)> &accessError)
{
    // Nodes with another id text or no device node are skipped. The first matching node whose
    // access check gives EACCES decides PermissionDenied; matches with any other result leave
    // OpenFailed, and no match gives NoDevice.
    bool found = false;
    for (const HidrawNode &node : nodes) {
        if (node.idText != matchText || node.devNode.isEmpty())
            continue;
        found = true;
        if (accessError(node.devNode) == EACCES)
            return PermissionDenied;
    }
    return found ? OpenFailed : NoDevice;
}

HidDevice::OpenProblem HidDevice::diagnoseOpenFailure(int vendorId, int productId)
{
    return classifyOpenFailure(enumerateHidraw(), hidMatchText(vendorId, productId), [](const QString &devNode) {
        const QByteArray path = QFile::encodeName(devNode);
        // access() asks for read and write together, so a node this user may read but not write
        // reports EACCES too; success maps to 0.
        return ::access(path.constData(), R_OK | W_OK) == 0 ? 0 : errno;
    });
}
