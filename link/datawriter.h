#pragma once

#include <QObject>
#include <atomic>

#include "link/cmdcode.h"
#include "link/hiddevice.h"
#include "link/uchar_buffer.h"

// The writer: lives on its own thread and performs the blocking HID writes in
// posting order. sendCmd and writeData are called on the GUI thread and post
// the reports to it.
class DataWriter : public QObject
{
    Q_OBJECT
public:
    explicit DataWriter(QObject *parent = nullptr);

    // Builds one packet (next sequence number, magic, checksum, payload of
    // at most 48 bytes, the rest zero) and hands it to writeData. False when
    // size is over 48 or writeData refuses; true only means it was posted.
    bool sendCmd(CmdCode cmd, const unsigned char *data, int size);
    // Posts up to 64 bytes as one 65-byte output report. Null or size <= 0
    // sends nothing and succeeds; over 64 fails.
    bool writeData(const unsigned char *data, int size);

    // The sequence number the next packet will carry (process-wide, starts
    // at 1, wraps).
    static quint32 nextSequence();

    // Called once on the writer's thread: from then on, after writing a
    // packet, the thread spins up to kNextPacketSpinUs for the next one
    // before its event loop blocks, so a packet sent right after a reply
    // is written without a wake-up.
    void spinWhileBusy();
    static constexpr int kNextPacketSpinUs = 150;

signals:
    void writeDataError();

protected:
    void customEvent(QEvent *event) override;

private:
    HidDeviceRef device; // touched on the writer thread only
    std::atomic<quint64> packetsPosted { 0 };
    quint64 packetsWritten = 0; // writer thread only
    bool justWrote = false;     // writer thread only
};
