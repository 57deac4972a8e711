/*
 * Builds command payloads as little-endian 32-bit words. Integers go as two's complement and other
 * values as single-precision floats, with zero words where a layout reserves them. chunkPayload
 * fills a fixed-size packet payload with offset, count, data and an optional total, and
 * readChunkHeader reads the first two words back.
 */
#include "link/payloads.h"

#include <cstring>

#include "link/commandpacket.h"
#include <QtEndian>

namespace {
// Each value takes 4 bytes, e.g. {1, 2} gives 01 00 00 00 02 00 00 00.
UCharBuffer words(std::initializer_list<quint32> values)
{
    UCharBuffer bytes(int(values.size()) * 4, 0);
    int offset = 0;
    for (quint32 value : values) {
        qToLittleEndian<quint32>(value, bytes.data() + offset);
        offset += 4;
    }
    return bytes;
}

// The double is narrowed to float, and its bits are copied with memcpy rather than cast through a
// pointer.
quint32 floatBits(double value)
{
    const float single = float(value);
    quint32 bits;
    std::memcpy(&bits, &single, sizeof bits);
    return bits;
}

// Negative values keep their two's-complement bits, e.g. -1 becomes 0xFFFFFFFF.
quint32 intBits(int value)
{
    return quint32(qint32(value));
}
}

UCharBuffer slotPayload(int slot)
{
    return words({ intBits(slot) });
}

UCharBuffer mainPayload(double word0, double volume, bool word2, bool on)
{
    // Booleans are sent as the floats 1.0 or 0.0, not as integers.
    return words({ floatBits(word0), floatBits(volume), floatBits(word2 ? 1.0 : 0.0), floatBits(on ? 1.0 : 0.0) });
}

UCharBuffer outputPayload(int channel, double volume, double delay, double phase, double outputOn,
                          double eqBypass)
{
    return words({ intBits(channel), floatBits(volume), floatBits(delay), floatBits(phase), floatBits(outputOn),
                   floatBits(eqBypass) });
}

UCharBuffer mixGainPayload(int channel, int input, double gainDb, int source)
{
    return words({ intBits(channel), 0, intBits(input), floatBits(gainDb), 0, intBits(source) });
}

UCharBuffer mixRoutingPayload(int channel, quint32 routingBits, int source)
{
    return words({ intBits(channel), routingBits, 0, 0, 0, intBits(source) });
}

UCharBuffer eqBandPayload(int channel, int band, double enable, double freq, double gain, double q, double kind)
{
    return words({ intBits(channel), intBits(band), 0, 0, floatBits(enable), floatBits(freq), floatBits(gain),
                   floatBits(q), floatBits(kind), 0, 0, 0 });
}

UCharBuffer speakerTypePayload(int channel, int type, int aux)
{
    return words({ intBits(channel), intBits(type), intBits(aux) });
}

UCharBuffer sourcePayload(int source)
{
    return words({ intBits(source) });
}

UCharBuffer upgradeInfoPayload(quint32 marker, quint32 imageSize, quint32 imageChecksum)
{
    // marker is passed through as raw bits, with no float conversion.
    return words({ marker, 0, imageSize, imageChecksum, 0, 0, 0 });
}

UCharBuffer chunkPayload(quint32 wordOffset, quint32 wordCount, const unsigned char *data, int dataBytes,
                         int totalWords)
{
    // The payload is always the full packet payload size, zero-filled past whatever is written.
    UCharBuffer bytes(PACKET_PAYLOAD_SIZE, 0);
    qToLittleEndian<quint32>(wordOffset, bytes.data());
    qToLittleEndian<quint32>(wordCount, bytes.data() + 4);
    // A non-negative totalWords selects the image chunk limit. Data beyond that room is dropped,
    // while wordCount is written as given.
    const int room = (totalWords >= 0 ? CHUNK_MAX_IMAGE_WORDS : CHUNK_MAX_WORDS) * 4;
    if (data && dataBytes > 0)
        std::memcpy(bytes.data() + CHUNK_DATA_OFFSET, data, size_t(qMin(dataBytes, room)));
    // A negative totalWords leaves this field zero.
    if (totalWords >= 0)
        qToLittleEndian<quint32>(quint32(totalWords), bytes.data() + CHUNK_TOTAL_WORDS_OFFSET);
    return bytes;
}

ChunkHeader readChunkHeader(const unsigned char *payload)
{
    return { qFromLittleEndian<quint32>(payload), qFromLittleEndian<quint32>(payload + 4) };
}
