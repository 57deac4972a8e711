#pragma once

#include <array>

#include "link/cmdcode.h"
#include "unitdata/uchar_buffer.h"

// The fixed 64-byte packet of the unit link, identical in both directions:
// sequence, magic, checksum, command (all little-endian words) and 48 bytes of
// payload. Outgoing packets travel as 65-byte HID output reports (report
// number 0 first); incoming ones as 64-byte input reports.
constexpr int PACKET_SIZE = 64;
constexpr int PACKET_PAYLOAD_OFFSET = 16;
constexpr int PACKET_PAYLOAD_SIZE = 48;
constexpr int PACKET_COMMAND_OFFSET = 12;
constexpr int OUTPUT_REPORT_SIZE = PACKET_SIZE + 1;
constexpr quint32 PACKET_MAGIC = 0xBEEFFEE3u;

struct CommandPacket
{
    quint32 sequence = 0;
    quint32 magic = PACKET_MAGIC;
    quint32 checksum = 0;
    CmdCode command = 0;
    std::array<unsigned char, PACKET_PAYLOAD_SIZE> payload {};

    // Copies up to 48 bytes into the payload, the rest stays zero. False
    // (and nothing copied) when size is over 48.
    bool setPayload(const unsigned char *data, int size);
    void updateChecksum();

    void encode(unsigned char *out) const; // writes PACKET_SIZE bytes
    UCharBuffer encoded() const;
    // Reads PACKET_SIZE bytes; a shorter buffer is zero-extended.
    static CommandPacket decode(const unsigned char *bytes, int size);
    static CommandPacket decode(const UCharBuffer &bytes) { return decode(bytes.constData(), int(bytes.size())); }
};

// The wrapping sum of the words at offsets 4 and 12 and of the twelve payload
// words; sequence and the checksum word itself are left out.
quint32 packetChecksum(const unsigned char *packet);
quint32 packetChecksum(const CommandPacket &packet);
// A packet is good when its checksum word equals that sum and the sum is not
// zero. Anything but exactly 64 bytes is bad.
bool checkPacket(const unsigned char *packet, int size);
bool checkPacket(const UCharBuffer &packet);
bool checkPacket(const CommandPacket &packet);

// Command code of a received report (0 when it is too short to carry one).
CmdCode packetCommand(const UCharBuffer &packet);

// The wrapping sum of the length/4 little-endian words at the start of the
// buffer; trailing bytes that do not fill a word are left out.
quint32 wordSum(const unsigned char *data, int length);
