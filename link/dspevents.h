#pragma once

#include <QEvent>

#include "link/hiddevice.h"
#include "link/uchar_buffer.h"

// Event types of the link; 1000 is QEvent::User.
constexpr QEvent::Type DSP_PACK_EVENT = QEvent::Type(QEvent::User);              // 1000
constexpr QEvent::Type HID_CHANGE_EVENT = QEvent::Type(QEvent::User + 1);        // 1001
constexpr QEvent::Type DSP_WRITE_QUEUE_EVENT = QEvent::Type(QEvent::User + 2);   // 1002, the session's write queue

// One output report (report number 0 followed by a CommandPacket) for the
// writer thread.
class DspPackEvent : public QEvent
{
public:
    explicit DspPackEvent(const UCharBuffer &report) : QEvent(DSP_PACK_EVENT), report(report) {}
    UCharBuffer report;
};

// The device the writer is to use from now on (empty: none).
class HidChangeEvent : public QEvent
{
public:
    explicit HidChangeEvent(const HidDeviceRef &device) : QEvent(HID_CHANGE_EVENT), device(device) {}
    HidDeviceRef device;
};
