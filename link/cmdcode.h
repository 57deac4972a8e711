#pragma once

#include <QString>
#include <QtGlobal>

// Command codes carried at offset 12 of every packet; a reply carries the
// code of the request it answers.
using CmdCode = quint32;

constexpr CmdCode CMD_READ_CONFIG = 0x17120053;
constexpr CmdCode CMD_SCENE_RECALL = 0x17120058;
constexpr CmdCode CMD_SCENE_SAVE = 0x17120059;
constexpr CmdCode CMD_SET_CURRENT_SCENE = 0x1712005A;
constexpr CmdCode CMD_SCENE_DELETE = 0x1712005B;
constexpr CmdCode CMD_SCENE_SELECT = 0x1712005C;
constexpr CmdCode CMD_SCENE_READ = 0x1712005D;
constexpr CmdCode CMD_SCENE_WRITE = 0x1712005E;
constexpr CmdCode CMD_FACTORY_RESET = 0x18000001;
constexpr CmdCode CMD_SET_MAIN = 0x20000002;
constexpr CmdCode CMD_SET_MIX_ROUTING = 0x20000003;
constexpr CmdCode CMD_SET_MIX_GAIN = 0x20000004;
constexpr CmdCode CMD_SET_EQ_BAND = 0x20000005;
constexpr CmdCode CMD_SET_HIGH_PASS = 0x20000006;
constexpr CmdCode CMD_SET_LOW_PASS = 0x20000007;
constexpr CmdCode CMD_SET_OUTPUT = 0x20000009;
constexpr CmdCode CMD_READ_MIC_LEVELS = 0x20000016;
constexpr CmdCode CMD_SET_SOURCE = 0x2000001A;
constexpr CmdCode CMD_SET_SPEAKER_TYPE = 0x2000001B;
constexpr CmdCode CMD_UPGRADE_SEND_APP = 0x60000001;
constexpr CmdCode CMD_UPGRADE_FINISH = 0x60000002;
constexpr CmdCode CMD_UPGRADE_QUERY_CHECKSUM = 0x60000003;
constexpr CmdCode CMD_UPGRADE_RESET = 0x60000004;
constexpr CmdCode CMD_UPGRADE_READY = 0x60000005;
constexpr CmdCode CMD_REMOTE_SEND_APP = 0x60000100;
constexpr CmdCode CMD_REMOTE_FINISH = 0x60000101;
constexpr CmdCode CMD_REMOTE_QUERY_CHECKSUM = 0x60000102;
constexpr CmdCode CMD_REMOTE_RESET = 0x60000103;
constexpr CmdCode CMD_REMOTE_READY = 0x60000104;

// The first word of UpgradeInfo: each loader only takes an image announced
// with its own marker.
constexpr quint32 UPGRADE_MARKER_MAIN = 0x4D41494Eu;   // "MAIN" read as a big-endian word
constexpr quint32 UPGRADE_MARKER_REMOTE = 0x52454D54u; // "REMT"

// The two firmware-image commands carry 8 data words and the image's total
// word count in each chunk; every other chunked transfer carries 10 words.
// The firmware loaders' commands: a unit in its loader knows no others.
inline bool isFirmwareCmd(CmdCode cmd)
{
    return (cmd & 0xffff0000u) == 0x60000000u;
}

inline bool isFirmwareImageCmd(CmdCode cmd)
{
    return cmd == CMD_UPGRADE_SEND_APP || cmd == CMD_REMOTE_SEND_APP;
}

// A loader's ready query: every answer to one is the same, so an answer
// to an earlier query is as good as one to the latest.
inline bool isReadyQueryCmd(CmdCode cmd)
{
    return cmd == CMD_UPGRADE_READY || cmd == CMD_REMOTE_READY;
}

// Steps the unit may take long over (it writes its flash, loads a whole
// scene into its processor, or restarts): their
// packets keep the full time-out of their request instead of one that
// follows the unit's measured round trip.
inline bool isLongStepCmd(CmdCode cmd)
{
    switch (cmd) {
    case CMD_SCENE_SAVE:
    case CMD_SCENE_WRITE:
    case CMD_SCENE_RECALL:
    case CMD_SCENE_DELETE:
    case CMD_SET_CURRENT_SCENE:
    case CMD_FACTORY_RESET:
    case CMD_UPGRADE_RESET:
    case CMD_UPGRADE_FINISH:
    case CMD_UPGRADE_SEND_APP:
    case CMD_REMOTE_RESET:
    case CMD_REMOTE_FINISH:
    case CMD_REMOTE_SEND_APP:
        return true;
    default:
        return false;
    }
}

// Every code of the table above, for code-to-name lookups and checks.
bool isKnownCmdCode(CmdCode cmd);
const char *cmdCodeName(CmdCode cmd); // "CMD_READ_CONFIG", or nullptr for an unknown code

// What a command does, in words for messages: "output-channel write",
// "parameter read". A code the table lacks gives "command 0x…".
QString cmdCodeWords(CmdCode cmd);
