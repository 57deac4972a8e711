/*
 * Reads one report and keeps exactly the bytes read, judged by length and checksum.
 */
#include "link/datareader.h"

#include "link/commandpacket.h"

DataReader::Report DataReader::read(HidDevice &device, int timeoutMs)
{
    Report report;
    unsigned char buffer[kReadBufferSize];
    report.result = device.read(buffer, kReadBufferSize, timeoutMs);
    // On time-out or error the bytes stay empty and bad stays false.
    if (report.result > 0) {
        report.bytes = UCharBuffer(buffer, buffer + report.result);
        report.bad = isBad(report.bytes);
    }
    return report;
}

bool DataReader::isBad(const UCharBuffer &bytes)
{
    return bytes.size() != PACKET_SIZE || !checkPacket(bytes);
}
