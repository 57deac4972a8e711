/*
 * Decodes the virtual unit's received packets. The command code is the little-endian word at byte
 * 12, and the payload is everything from byte 16. The filters and the count all go through
 * sentPackets(), so they see the same order of arrival.
 */
#include "support/sentpackets.h"

#include "sim/virtualunit.h"

namespace SentPackets {

namespace {
constexpr int kCommandOffset = 12;
constexpr int kPayloadOffset = 16;
}

QList<Sent> sentPackets(const VirtualUnit &unit)
{
    QList<Sent> packets;
    for (const UCharBuffer &packet : unit.receivedPackets())
        packets.append(Sent { qFromLittleEndian<quint32>(packet.constData() + kCommandOffset),
                              packet.mid(kPayloadOffset) });
    return packets;
}

QList<Sent> sentWith(const VirtualUnit &unit, CmdCode cmd)
{
    QList<Sent> packets;
    for (const Sent &packet : sentPackets(unit))
        if (packet.cmd == cmd)
            packets.append(packet);
    return packets;
}

QList<CmdCode> sentCodes(const VirtualUnit &unit)
{
    QList<CmdCode> codes;
    for (const Sent &packet : sentPackets(unit))
        codes.append(packet.cmd);
    return codes;
}

int countOf(const VirtualUnit &unit, CmdCode cmd)
{
    return int(sentWith(unit, cmd).size());
}

QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + seed * 31) & 0xff);
    return bytes;
}

} // namespace SentPackets
