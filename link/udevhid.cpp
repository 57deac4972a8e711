/*
 * Reads hidraw devices through libudev: enumerateHidraw scans the hidraw subsystem and passes each
 * device to describeHidraw, which copies its paths and its USB parent's vendor and product ids
 * into a HidrawNode. hidMatchText formats ids as the same VID/PID text so the two can be compared.
 */
#include "link/udevhid.h"

#include <libudev.h>

HidrawNode describeHidraw(udev_device *device)
{
    HidrawNode node;
    node.sysPath = QString::fromLocal8Bit(udev_device_get_syspath(device));
    node.devNode = QString::fromLocal8Bit(udev_device_get_devnode(device));
    udev_device *usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
    if (usb) {
        const char *vendor = udev_device_get_sysattr_value(usb, "idVendor");
        const char *product = udev_device_get_sysattr_value(usb, "idProduct");
        // Without both attributes idText stays empty.
        if (vendor && product)
            node.idText = QStringLiteral("VID_%1&PID_%2").arg(QString::fromLatin1(vendor), QString::fromLatin1(product));
    }
    return node;
}

QList<HidrawNode> enumerateHidraw()
{
    QList<HidrawNode> nodes;
    udev *context = udev_new();
    if (!context)
        return nodes;
    udev_enumerate *enumerate = udev_enumerate_new(context);
    if (enumerate) {
        udev_enumerate_add_match_subsystem(enumerate, "hidraw");
        udev_enumerate_scan_devices(enumerate);
        udev_list_entry *entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
        {
            // A syspath that yields no device is skipped.
            udev_device *device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
            if (!device)
                continue;
            nodes.append(describeHidraw(device));
            // The node holds QString copies, so the device can be released here.
            udev_device_unref(device);
        }
        udev_enumerate_unref(enumerate);
    }
    udev_unref(context);
    return nodes;
}

QString hidMatchText(int vendorId, int productId)
{
    // Each id is masked to 16 bits; vendor 0x2018 and product 0x101 give VID_2018&PID_0101.
    return QString::asprintf("VID_%04x&PID_%04x", unsigned(vendorId) & 0xffffu, unsigned(productId) & 0xffffu);
}
