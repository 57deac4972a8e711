#pragma once

// What the virtual unit received, packet by packet: the command code and the
// 48 payload bytes, read little-endian at their offsets.

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include "link/cmdcode.h"
#include "unitdata/uchar_buffer.h"

class VirtualUnit;

namespace SentPackets {

struct Sent
{
    CmdCode cmd = 0;
    UCharBuffer payload; // the 48 payload bytes

    qint32 intAt(int offset) const { return qFromLittleEndian<qint32>(payload.constData() + offset); }
    float floatAt(int offset) const { return qFromLittleEndian<float>(payload.constData() + offset); }
    quint32 word(int index) const { return qFromLittleEndian<quint32>(payload.constData() + 4 * index); }
    QByteArray bytes() const
    {
        return QByteArray(reinterpret_cast<const char *>(payload.constData()), int(payload.size()));
    }
};

QList<Sent> sentPackets(const VirtualUnit &unit);
QList<Sent> sentWith(const VirtualUnit &unit, CmdCode cmd);
QList<CmdCode> sentCodes(const VirtualUnit &unit);
int countOf(const VirtualUnit &unit, CmdCode cmd);

// `size` bytes that differ from any other seed's and from a default block.
QByteArray pattern(int size, int seed);

} // namespace SentPackets
