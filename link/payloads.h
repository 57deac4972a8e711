#pragma once

#include "unitdata/uchar_buffer.h"

// Request payloads of the unit's commands, byte for byte as the unit expects
// them (little-endian words and IEEE single floats).

// Slot commands (save, recall, current, delete, select): int32 slot.
UCharBuffer slotPayload(int slot);
// CMD_SET_MAIN: floats word0, volume, word2, on (the two flags as 0.0 / 1.0).
UCharBuffer mainPayload(double word0, double volume, bool word2, bool on);
// CMD_SET_OUTPUT: int32 channel, floats volume, delay, phase, outputOn, eqBypass.
UCharBuffer outputPayload(int channel, double volume, double delay, double phase, double outputOn,
                          double eqBypass);
// CMD_SET_MIX_GAIN: int32 channel, 0, input, float gain, 0, int32 source.
UCharBuffer mixGainPayload(int channel, int input, double gainDb, int source);
// CMD_SET_MIX_ROUTING: int32 channel, uint32 bits, 0, 0, 0, int32 source.
UCharBuffer mixRoutingPayload(int channel, quint32 routingBits, int source);
// CMD_SET_EQ_BAND / HIGH_PASS / LOW_PASS: int32 channel, int32 band, 8 zero
// bytes, floats enable, freq, gain, q, kind, 12 zero bytes (48 bytes).
UCharBuffer eqBandPayload(int channel, int band, double enable, double freq, double gain, double q,
                          double kind);
// CMD_SET_SPEAKER_TYPE: int32 channel, type, aux.
UCharBuffer speakerTypePayload(int channel, int type, int aux);
// CMD_SET_SOURCE: int32 source.
UCharBuffer sourcePayload(int source);
// UpgradeInfo (28 bytes): marker, 0, image size, image checksum, 12 zero bytes.
UCharBuffer upgradeInfoPayload(quint32 marker, quint32 imageSize, quint32 imageChecksum);

// The payload of every packet of a chunked transfer: word 0 wordOffset, word 1
// wordCount, words 2.. data (10 words, or 8 for firmware images whose word 10
// carries the image's total word count).
constexpr int CHUNK_MAX_WORDS = 10;
constexpr int CHUNK_MAX_IMAGE_WORDS = 8;
constexpr int CHUNK_DATA_OFFSET = 8;
constexpr int CHUNK_TOTAL_WORDS_OFFSET = 40;

struct ChunkHeader
{
    quint32 wordOffset = 0;
    quint32 wordCount = 0;
};

// dataBytes bytes (at most 40, or 32 with totalWords >= 0) go to offset 8;
// totalWords < 0 leaves word 10 alone.
UCharBuffer chunkPayload(quint32 wordOffset, quint32 wordCount, const unsigned char *data, int dataBytes,
                         int totalWords = -1);
// Reads words 0 and 1 of a 48-byte chunk payload.
ChunkHeader readChunkHeader(const unsigned char *payload);
