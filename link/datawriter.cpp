/*
 * Builds numbered, checksummed packets and writes them as output reports. A single atomic counter,
 * shared across the process, numbers each packet and each refused payload.
 */
#include "link/datawriter.h"

#include <QDebug>
#include <atomic>
#include <cstring>

#include "link/commandpacket.h"

namespace {
std::atomic<quint32> sequenceCounter { 1 };
}

DataWriter::DataWriter(QObject *parent)
    : QObject(parent)
{
}

quint32 DataWriter::nextSequence()
{
    // Reads the counter without advancing it, so it returns the number sendCmd will use next.
    return sequenceCounter.load();
}

bool DataWriter::acceptPayloadSize(int size)
{
    if (size <= PACKET_PAYLOAD_SIZE)
        return true;
    sequenceCounter.fetch_add(1);
    qDebug("sendCmd(): data size(%d) too long, max bytes:%d !!!", size, PACKET_PAYLOAD_SIZE);
    return false;
}

bool DataWriter::sendCmd(CmdCode cmd, const unsigned char *data, int size)
{
    if (!acceptPayloadSize(size))
        return false;
    CommandPacket packet;
    // fetch_add returns the old value, so the first packet carries 1.
    packet.sequence = sequenceCounter.fetch_add(1);
    packet.magic = PACKET_MAGIC;
    packet.command = cmd;
    packet.setPayload(data, size);
    // The checksum is computed last, after every field and the payload are set.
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
    if (!device)
        return true;
    UCharBuffer report(OUTPUT_REPORT_SIZE, 0);
    // Byte 0 stays zero; the data starts at byte 1, and the rest of the report stays zero.
    std::memcpy(report.data() + 1, data, size_t(size));
    if (device->write(report) != report.size()) {
        emit writeDataError();
        qDebug("hid_write(): write data failed !!!");
    }
    return true;
}
