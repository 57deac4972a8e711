#include "link/datawriter.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDebug>
#include <atomic>
#include <cstring>

#include "link/commandpacket.h"
#include "link/dspevents.h"
#include "link/spinwait.h"

namespace {
std::atomic<quint32> sequenceCounter { 1 };
}

DataWriter::DataWriter(QObject *parent)
    : QObject(parent)
{
}

quint32 DataWriter::nextSequence()
{
    return sequenceCounter.load();
}

bool DataWriter::sendCmd(CmdCode cmd, const unsigned char *data, int size)
{
    CommandPacket packet;
    // The number is taken also when the packet is then refused.
    packet.sequence = sequenceCounter.fetch_add(1);
    packet.magic = PACKET_MAGIC;
    packet.command = cmd;
    if (size > PACKET_PAYLOAD_SIZE) {
        qDebug("sendCmd(): data size(%d) too long, max bytes:%d !!!", size, PACKET_PAYLOAD_SIZE);
        return false;
    }
    packet.setPayload(data, size);
    packet.updateChecksum();
    unsigned char bytes[PACKET_SIZE];
    packet.encode(bytes);
    return writeData(bytes, PACKET_SIZE);
}

bool DataWriter::writeData(const unsigned char *data, int size)
{
    if (!data || size <= 0)
        return true;
    if (size > PACKET_SIZE) {
        qDebug("DSPDevice::writeData(): size(%d) > 64 !!!", size);
        return false;
    }
    UCharBuffer report(OUTPUT_REPORT_SIZE, 0);
    std::memcpy(report.data() + 1, data, size_t(size));
    QCoreApplication::postEvent(this, new DspPackEvent(report));
    packetsPosted.fetch_add(1, std::memory_order_release);
    return true;
}

void DataWriter::spinWhileBusy()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread());
    if (!dispatcher)
        return;
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        if (!justWrote)
            return;
        justWrote = false;
        SpinWait::spinUntil([this] { return packetsPosted.load(std::memory_order_acquire) != packetsWritten; },
                            std::chrono::microseconds(kNextPacketSpinUs));
    }, Qt::DirectConnection);
}

void DataWriter::customEvent(QEvent *event)
{
    if (event->type() == DSP_PACK_EVENT) {
        ++packetsWritten;
        justWrote = true;
        const HidDevicePtr current = device.toStrongRef();
        if (!current)
            return;
        const UCharBuffer &report = static_cast<DspPackEvent *>(event)->report;
        if (current->write(report) != report.size()) {
            emit writeDataError();
            qDebug("hid_write(): write data failed !!!");
        }
    } else if (event->type() == HID_CHANGE_EVENT) {
        device = static_cast<HidChangeEvent *>(event)->device;
    }
}
