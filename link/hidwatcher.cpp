/*
 * Watches for the unit by three routes that end in announceConnected(). These are udev add and
 * remove events on the hidraw subsystem, a timer poll of the backend while no HidDevice is open,
 * and announceVirtualUnit() from any thread. announceConnected() records HidDevice::openAttempts()
 * and starts a single-shot retry timer. If an open was tried since and refused with OldHandleHeld,
 * the timer announces again. A process-wide list guarded by a mutex lets announceVirtualUnit()
 * reach every live watcher.
 */
#include "link/hidwatcher.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSocketNotifier>
#include <QTimer>
#include <libudev.h>

#include "link/hidbackend.h"
#include "link/hiddevice.h"
#include "link/udevhid.h"
#include "link/waitscale.h"

namespace {
// Function-local statics are built on first use, which C++ makes thread-safe, so any thread may
// reach the list first.
QMutex &watchersMutex()
{
    static QMutex mutex;
    return mutex;
}

QList<HidWatcher *> &watchers()
{
    static QList<HidWatcher *> list;
    return list;
}
}

HidWatcher::HidWatcher(int vendorId, int productId, QObject *parent)
    : QObject(parent)
    , match(hidMatchText(vendorId, productId))
    , vendor(ushort(vendorId))
    , product(ushort(productId))
{
    pollTimer = new QTimer(this);
    // The scaled interval is floored at 50 ms, so a small scale cannot make the timer fire almost
    // continuously.
    pollTimer->setInterval(qMax(50, WaitScale::scaled(kPollIntervalMs)));
    connect(pollTimer, &QTimer::timeout, this, &HidWatcher::doPoll);
    pollTimer->start();
    openRetryTimer = new QTimer(this);
    openRetryTimer->setSingleShot(true);
    openRetryTimer->setInterval(HidDevice::kOpenRetryDelayMs);
    connect(openRetryTimer, &QTimer::timeout, this, &HidWatcher::doOpenRetry);
    {
        QMutexLocker locker(&watchersMutex());
        // Registered under the mutex and removed in the destructor, so announceVirtualUnit() on
        // another thread only walks live watchers.
        watchers().append(this);
    }
    startMonitor();
}

HidWatcher::~HidWatcher()
{
    {
        QMutexLocker locker(&watchersMutex());
        watchers().removeAll(this);
    }
    // The notifier goes before the monitor whose descriptor it watches is released.
    delete notifier;
    if (monitor)
        udev_monitor_unref(monitor);
    if (context)
        udev_unref(context);
}

void HidWatcher::startMonitor()
{
    // Nodes already present are recorded first, so pulling one out later is recognised by its
    // path.
    for (const HidrawNode &node : enumerateHidraw()) {
        if (matches(node.idText))
            knownNodes.insert(node.sysPath);
    }
    context = udev_new();
    if (!context)
        return;
    monitor = udev_monitor_new_from_netlink(context, "udev");
    if (!monitor) {
        qDebug("HidWatcher: no udev monitor, hot-plug notices are off");
        return;
    }
    udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr);
    // The monitor is released and nulled here, so the destructor does not release it twice; the
    // poll timer still finds the unit.
    if (udev_monitor_enable_receiving(monitor) < 0) {
        qDebug("HidWatcher: udev monitor cannot receive, hot-plug notices are off");
        udev_monitor_unref(monitor);
        monitor = nullptr;
        return;
    }
    notifier = new QSocketNotifier(udev_monitor_get_fd(monitor), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &HidWatcher::doUdevEvent);
}

void HidWatcher::announceConnected()
{
    // Snapshot taken before the signal, so doOpenRetry() can tell whether an open was tried after
    // this announcement.
    attemptsAtAnnounce = HidDevice::openAttempts();
    emit connected();
    // The receiver's open runs later (queued); look at its outcome then.
    openRetryTimer->start();
}

void HidWatcher::doPoll()
{
    // Repeats every interval while the unit is present and no handle is open, until some open
    // succeeds.
    if (HidDevice::anyOpen() || !HidBackend::current()->isPresent(vendor, product))
        return;
    announceConnected();
}

void HidWatcher::doOpenRetry()
{
    // Only when an open was tried since (a receiver that already holds a
    // unit tries none) and an older handle stood in its way.
    if (HidDevice::openAttempts() != attemptsAtAnnounce && HidDevice::lastOpenProblem() == HidDevice::OldHandleHeld)
        announceConnected();
}

void HidWatcher::doUdevEvent()
{
    udev_device *device = udev_monitor_receive_device(monitor);
    if (!device)
        return;
    // Action and ids are copied out before the device is unreferenced.
    const QString action = QString::fromLatin1(udev_device_get_action(device));
    const HidrawNode node = describeHidraw(device);
    udev_device_unref(device);
    if (action == QLatin1String("add")) {
        if (matches(node.idText)) {
            knownNodes.insert(node.sysPath);
            announceConnected();
        }
    } else if (action == QLatin1String("remove")) {
        // A removed node counts as ours if its path was seen earlier or its id text still matches.
        if (knownNodes.remove(node.sysPath) || matches(node.idText))
            emit removed();
    }
}

void HidWatcher::announceVirtualUnit(bool arrived, int vendorId, int productId)
{
    const QString text = hidMatchText(vendorId, productId);
    // The mutex keeps watchers from leaving the list while it is walked. Each call is queued with
    // the watcher as context, so it runs on the watcher's thread.
    QMutexLocker locker(&watchersMutex());
    for (HidWatcher *watcher : watchers()) {
        if (!watcher->matches(text))
            continue;
        if (arrived)
            QMetaObject::invokeMethod(watcher, [watcher] { watcher->announceConnected(); }, Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(watcher, [watcher] { emit watcher->removed(); }, Qt::QueuedConnection);
    }
}
