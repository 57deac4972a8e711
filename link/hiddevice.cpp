#include "link/hiddevice.h"

#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <hidapi.h>
#include <unistd.h>

#include "link/hidbackend.h"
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
std::atomic<int> lastProblem { HidDevice::NoProblem };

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

class HidapiBackend : public HidBackend
{
public:
    std::unique_ptr<HidBackendHandle> open(unsigned short vendorId, unsigned short productId) override
    {
        hid_device *device = hid_open(vendorId, productId, nullptr);
        if (!device)
            return nullptr;
        return std::make_unique<HidapiHandle>(device);
    }
};

std::atomic<HidBackend *> backendOverride { nullptr };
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

HidDevice::HidDevice(int vendorId, int productId)
{
    HidBackend *backend = HidBackend::current();
    for (int pass = 0; pass < kOpenPasses; ++pass) {
        openMutex().lock();
        const bool otherOpen = someHandleOpen;
        if (!otherOpen || pass >= kOpenForcedFromPass)
            handle = backend->open(ushort(vendorId), ushort(productId));
        if (handle) {
            someHandleOpen = true;
            opened = true;
            openMutex().unlock();
            lastProblem = NoProblem;
            return;
        }
        openMutex().unlock();
        if (!otherOpen)
            break;
        QThread::msleep(kOpenRetryDelayMs);
    }
    const OpenProblem problem = backend == HidBackend::hidapiBackend() ? diagnoseOpenFailure(vendorId, productId)
                                                                       : NoDevice;
    lastProblem = problem;
    if (problem == PermissionDenied)
        qDebug("HidDevice: unit %04x:%04x is attached but its hidraw node is not accessible "
               "(install the udev rule 69-corvinta-dsp.rules)",
               unsigned(vendorId), unsigned(productId));
    else if (problem == NoDevice)
        qDebug("HidDevice: no unit %04x:%04x is attached", unsigned(vendorId), unsigned(productId));
    else if (problem == OpenFailed)
        qDebug("HidDevice: unit %04x:%04x is attached but could not be opened", unsigned(vendorId),
               unsigned(productId));
}

HidDevice::~HidDevice()
{
    close();
}

void HidDevice::close()
{
    QMutexLocker locker(&openMutex());
    QWriteLocker useLocker(&useLock);
    if (!handle)
        return;
    opened = false;
    handle->close();
    handle.reset();
    someHandleOpen = false;
}

int HidDevice::read(unsigned char *buffer, int length)
{
    QReadLocker locker(&useLock);
    if (!handle)
        return -1;
    const int result = handle->read(buffer, length, kReadTimeoutMs);
    if (result > 0 && PacketTrace::isEnabled())
        PacketTrace::record(PacketTrace::FromUnit, buffer, result);
    return result;
}

void HidDevice::cancelRead()
{
    // The shared lock: a read holds it too, so this does not wait for it.
    QReadLocker locker(&useLock);
    if (handle)
        handle->cancelRead();
}

int HidDevice::write(const UCharBuffer &report)
{
    QReadLocker locker(&useLock);
    if (!handle)
        return -1;
    // The trace shows the packet without the report number in front of it.
    if (report.size() > 1 && PacketTrace::isEnabled())
        PacketTrace::record(PacketTrace::ToUnit, report.constData() + 1, int(report.size()) - 1);
    return handle->write(report.constData(), int(report.size()));
}

HidDevice::OpenProblem HidDevice::lastOpenProblem()
{
    return OpenProblem(lastProblem.load());
}

bool HidDevice::anyOpen()
{
    QMutexLocker locker(&openMutex());
    return someHandleOpen;
}

HidDevice::OpenProblem HidDevice::classifyOpenFailure(const QList<HidrawNode> &nodes, const QString &matchText,
                                                      const std::function<int(const QString &)> &accessError)
{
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
        return ::access(path.constData(), R_OK | W_OK) == 0 ? 0 : errno;
    });
}
