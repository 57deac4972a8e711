/*
 * Encodes, decodes and checks the fixed unit-link packet. encode lays the four header words out
 * little-endian before the payload, and decode reverses this on a zero-filled copy. The checksum
 * and check functions run on the encoded bytes, so a struct and its wire form give the same
 * result.
 */
#include "link/commandpacket.h"

#include <cstring>

#include <QtEndian>

bool CommandPacket::setPayload(const unsigned char *data, int size)
{
    // Refuses before clearing, so an oversized payload leaves the current one untouched.
    if (size > PACKET_PAYLOAD_SIZE)
        return false;
    // Clears first so a shorter payload never leaves bytes of an earlier one behind.
    payload.fill(0);
    if (data && size > 0)
        std::memcpy(payload.data(), data, size_t(size));
    return true;
}

void CommandPacket::updateChecksum()
{
    // The sum leaves out the checksum word, so its old value does not matter and calling this
    // twice gives the same result.
    checksum = packetChecksum(*this);
}

void CommandPacket::encode(unsigned char *out) const
{
    qToLittleEndian<quint32>(sequence, out);
    qToLittleEndian<quint32>(magic, out + 4);
    qToLittleEndian<quint32>(checksum, out + 8);
    qToLittleEndian<quint32>(command, out + PACKET_COMMAND_OFFSET);
    std::memcpy(out + PACKET_PAYLOAD_OFFSET, payload.data(), payload.size());
}

UCharBuffer CommandPacket::encoded() const
{
    UCharBuffer bytes(PACKET_SIZE);
    encode(bytes.data());
    return bytes;
}

CommandPacket CommandPacket::decode(const unsigned char *bytes, int size)
{
    // A short or null buffer decodes with zeros for the missing bytes; bytes past 64 are ignored.
    unsigned char full[PACKET_SIZE] = {};
    if (bytes && size > 0)
        std::memcpy(full, bytes, size_t(qMin(size, PACKET_SIZE)));
    CommandPacket packet;
    packet.sequence = qFromLittleEndian<quint32>(full);
    packet.magic = qFromLittleEndian<quint32>(full + 4);
    packet.checksum = qFromLittleEndian<quint32>(full + 8);
    packet.command = qFromLittleEndian<quint32>(full + PACKET_COMMAND_OFFSET);
    std::memcpy(packet.payload.data(), full + PACKET_PAYLOAD_OFFSET, packet.payload.size());
    return packet;
}

quint32 packetChecksum(const unsigned char *packet)
{
    // Unsigned additions wrap modulo 2^32; the words at offset 0 (sequence) and 8 (checksum) are
    // not summed.
    quint32 sum = qFromLittleEndian<quint32>(packet + 4) + qFromLittleEndian<quint32>(packet + PACKET_COMMAND_OFFSET);
    for (int offset = PACKET_PAYLOAD_OFFSET; offset < PACKET_SIZE; offset += 4)
        sum += qFromLittleEndian<quint32>(packet + offset);
    return sum;
}

quint32 packetChecksum(const CommandPacket &packet)
{
    unsigned char bytes[PACKET_SIZE];
    packet.encode(bytes);
    return packetChecksum(bytes);
}

bool checkPacket(const unsigned char *packet, int size)
{
    if (!packet || size != PACKET_SIZE)
        return false;
    const quint32 sum = packetChecksum(packet);
    // A sum of zero counts as bad even when the checksum word matches, so an all-zero packet never
    // passes.
    return sum != 0 && sum == qFromLittleEndian<quint32>(packet + 8);
}

bool checkPacket(const UCharBuffer &packet)
{
    return checkPacket(packet.constData(), int(packet.size()));
}

bool checkPacket(const CommandPacket &packet)
{
    unsigned char bytes[PACKET_SIZE];
    packet.encode(bytes);
    return checkPacket(bytes, PACKET_SIZE);
}

CmdCode packetCommand(const UCharBuffer &packet)
{
    if (packet.size() < PACKET_COMMAND_OFFSET + 4)
        return 0;
    return qFromLittleEndian<quint32>(packet.constData() + PACKET_COMMAND_OFFSET);
}

quint32 wordSum(const unsigned char *data, int length)
{
    quint32 sum = 0;
    if (!data)
        return 0;
    // The condition offset + 4 <= length drops a tail shorter than a word, so a length of 3 or
    // less gives 0.
    for (int offset = 0; offset + 4 <= length; offset += 4)
        sum += qFromLittleEndian<quint32>(data + offset);
    return sum;
}
