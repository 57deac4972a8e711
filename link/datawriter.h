#pragma once

#include <QObject>

#include "link/cmdcode.h"
#include "link/hiddevice.h"
#include "unitdata/uchar_buffer.h"

// Builds packets and writes them as output reports to the device, on the
// thread that calls it (the link thread; the only one that touches the
// handle).
class DataWriter : public QObject
{
    Q_OBJECT
public:
    explicit DataWriter(QObject *parent = nullptr);

    void setDevice(const HidDevicePtr &device) { this->device = device; }

    // Builds one packet (next sequence number, magic, checksum, payload of
    // at most 48 bytes, the rest zero) and hands it to writeData. False when
    // size is over 48 or writeData refuses; true does not mean the unit got it.
    bool sendCmd(CmdCode cmd, const unsigned char *data, int size);
    // Writes up to 64 bytes as one 65-byte output report. Null or size <= 0
    // sends nothing and succeeds; over 64 fails. Without a device the report
    // is dropped; a failed write emits writeDataError() and is logged.
    bool writeData(const unsigned char *data, int size);

    // The sequence number the next packet will carry (process-wide, starts
    // at 1, wraps).
    static quint32 nextSequence();
    // Whether a payload of this size can go out in one packet. A refused
    // one still takes a sequence number, and the refusal is logged.
    static bool acceptPayloadSize(int size);

signals:
    // Emitted on the thread that wrote.
    void writeDataError();

private:
    HidDevicePtr device;
};
