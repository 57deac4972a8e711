#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class QSocketNotifier;
class QTimer;
struct udev;
struct udev_monitor;

// Tells when a unit is plugged in or pulled out. On Linux it follows
// libudev's monitor of the hidraw subsystem and matches the ids of each
// node's USB parent against matchText; the virtual unit announces itself
// through announceVirtualUnit(). Lives on the GUI thread; no widgets.
//
// It also looks for the unit itself, from a timer: where no udev monitor
// runs (containers) nothing else would report a unit that came back after
// it was closed for failing reads. While no handle is open and the unit is
// present it emits connected() every kPollIntervalMs; and while an open is
// refused because an older handle is still being released, it emits
// connected() again every HidDevice::kOpenRetryDelayMs (the open loop's
// passes, from a timer instead of a sleep).
class HidWatcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 1000;

    HidWatcher(int vendorId, int productId, QObject *parent = nullptr);
    ~HidWatcher() override;

    // "VID_2018&PID_0101" for the unit's ids (lower-case hexadecimal).
    QString matchText() const { return match; }
    // Exact, case-sensitive: whether a device path or id text names our unit.
    bool matches(const QString &deviceText) const { return deviceText.contains(match); }

    // Emits connected() or removed() on every watcher of these ids, on the
    // watchers' own threads. Safe to call from any thread.
    static void announceVirtualUnit(bool arrived, int vendorId, int productId);

signals:
    void connected();
    void removed();

private:
    void announceConnected();
    void doPoll();
    void doOpenRetry();
    void doUdevEvent();
    void startMonitor();

    QString match;
    unsigned short vendor;
    unsigned short product;
    QTimer *pollTimer = nullptr;
    QTimer *openRetryTimer = nullptr;
    quint64 attemptsAtAnnounce = 0;
    udev *context = nullptr;
    udev_monitor *monitor = nullptr;
    QSocketNotifier *notifier = nullptr;
    // hidraw nodes of our unit seen so far: a removed node no longer has
    // a USB parent to ask, so it is recognised by its path.
    QSet<QString> knownNodes;
};
