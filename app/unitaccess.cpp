#include "app/unitaccess.h"

#include <QCoreApplication>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <libudev.h>
#include <unistd.h>
#endif

namespace {
constexpr int kRecheckIntervalMs = 3000;

#ifdef Q_OS_LINUX
QString hexId(int id)
{
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0'));
}
#endif
}

UnitAccess::UnitAccess(int vendor, int product, QObject *parent)
    : QObject(parent)
    , vendorId(vendor)
    , productId(product)
{
}

QStringList UnitAccess::blockedNodes() const
{
    QStringList nodes;
#ifdef Q_OS_LINUX
    udev *context = udev_new();
    if (!context)
        return nodes;
    udev_enumerate *enumerate = udev_enumerate_new(context);
    udev_enumerate_add_match_subsystem(enumerate, "hidraw");
    udev_enumerate_scan_devices(enumerate);
    const QString vendor = hexId(vendorId);
    const QString product = hexId(productId);
    udev_list_entry *entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
    {
        udev_device *hidraw = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
        if (!hidraw)
            continue;
        udev_device *usb = udev_device_get_parent_with_subsystem_devtype(hidraw, "usb", "usb_device");
        const char *node = udev_device_get_devnode(hidraw);
        if (usb && node
            && QString::fromLatin1(udev_device_get_sysattr_value(usb, "idVendor")).compare(vendor, Qt::CaseInsensitive) == 0
            && QString::fromLatin1(udev_device_get_sysattr_value(usb, "idProduct")).compare(product, Qt::CaseInsensitive) == 0
            && access(node, R_OK | W_OK) != 0)
            nodes.append(QString::fromLocal8Bit(node));
        udev_device_unref(hidraw);
    }
    udev_enumerate_unref(enumerate);
    udev_unref(context);
#endif
    return nodes;
}

void UnitAccess::watch(std::function<bool()> isOpen)
{
    sessionHasUnit = std::move(isOpen);
    if (!timer) {
        timer = new QTimer(this);
        timer->setInterval(kRecheckIntervalMs);
        connect(timer, &QTimer::timeout, this, &UnitAccess::check);
    }
    check();
    if (!told)
        timer->start();
}

void UnitAccess::check()
{
    if (told || (sessionHasUnit && sessionHasUnit()))
        return;
    const QStringList nodes = blockedNodes();
    if (nodes.isEmpty())
        return;
    told = true;
    if (timer)
        timer->stop();
    emit accessDenied(nodes);
}

QString UnitAccess::noticeText(const QStringList &nodes)
{
    return QCoreApplication::translate("UnitAccess",
                                       "A unit is attached but this user may not open it (%1). "
                                       "Install the udev rule packaging/69-corvinta-dsp.rules into "
                                       "/etc/udev/rules.d/ and plug the unit in again (see README.md).")
        .arg(nodes.join(QStringLiteral(", ")));
}
