/*
 * Reads and writes 32-bit integers and floats as little-endian bytes, one byte at a time. The
 * result therefore depends neither on the host's byte order nor on alignment. Floats pass as their
 * bit pattern through memcpy.
 */
#pragma once

#include <QtGlobal>
#include <cstring>

// Explicit little-endian access to wire and block fields; no structs are ever
// laid over received bytes.
inline quint32 readLe32(const unsigned char *p)
{
    // Bytes 01 02 03 04 give 0x04030201.
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

inline void writeLe32(unsigned char *p, quint32 value)
{
    p[0] = uchar(value);
    p[1] = uchar(value >> 8);
    p[2] = uchar(value >> 16);
    p[3] = uchar(value >> 24);
}

inline qint32 readLeInt32(const unsigned char *p)
{
    return qint32(readLe32(p));
}

inline void writeLeInt32(unsigned char *p, qint32 value)
{
    writeLe32(p, quint32(value));
}

inline float readLeFloat(const unsigned char *p)
{
    const quint32 bits = readLe32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void writeLeFloat(unsigned char *p, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeLe32(p, bits);
}
