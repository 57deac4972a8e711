#pragma once

#include <QList>
#include <QString>

struct udev_device;

// hidraw nodes as libudev sees them, with the ids of their USB parent.
struct HidrawNode
{
    QString sysPath;
    QString devNode;      // "/dev/hidrawN"
    QString idText;       // "VID_2018&PID_0101" from the USB parent, lower-case hex as sysfs gives it
};

// Describes a hidraw udev device; idText stays empty when it has no USB parent.
HidrawNode describeHidraw(udev_device *device);
// Every hidraw node present now.
QList<HidrawNode> enumerateHidraw();
// "VID_%04x&PID_%04x" in lower-case hexadecimal.
QString hidMatchText(int vendorId, int productId);
