/*
 * Maps command codes to their constant names and to words for messages, each by a linear scan of a
 * fixed table. isKnownCmdCode counts a code as known exactly when the name table holds it, so a
 * code added to the header is unknown until it gets an entry here.
 */
#include "link/cmdcode.h"

namespace {
struct CodeName
{
    CmdCode code;
    const char *name;
};

// Pairs each code with its own identifier, turned into a string by the preprocessor, so a table
// entry's name always matches the constant it was built from.
#define DSP_CODE(c) { c, #c }
const CodeName codeNames[] = {
    DSP_CODE(CMD_READ_CONFIG),          DSP_CODE(CMD_SCENE_RECALL),
    DSP_CODE(CMD_SCENE_SAVE),           DSP_CODE(CMD_SET_CURRENT_SCENE),
    DSP_CODE(CMD_SCENE_DELETE),         DSP_CODE(CMD_SCENE_SELECT),
    DSP_CODE(CMD_SCENE_READ),           DSP_CODE(CMD_SCENE_WRITE),
    DSP_CODE(CMD_FACTORY_RESET),        DSP_CODE(CMD_SET_MAIN),
    DSP_CODE(CMD_SET_MIX_ROUTING),      DSP_CODE(CMD_SET_MIX_GAIN),
    DSP_CODE(CMD_SET_EQ_BAND),          DSP_CODE(CMD_SET_HIGH_PASS),
    DSP_CODE(CMD_SET_LOW_PASS),         DSP_CODE(CMD_SET_OUTPUT),
    DSP_CODE(CMD_READ_MIC_LEVELS),      DSP_CODE(CMD_SET_SOURCE),
    DSP_CODE(CMD_SET_SPEAKER_TYPE),     DSP_CODE(CMD_UPGRADE_SEND_APP),
    DSP_CODE(CMD_UPGRADE_FINISH),       DSP_CODE(CMD_UPGRADE_QUERY_CHECKSUM),
    DSP_CODE(CMD_UPGRADE_RESET),        DSP_CODE(CMD_UPGRADE_READY),
    DSP_CODE(CMD_REMOTE_SEND_APP),      DSP_CODE(CMD_REMOTE_FINISH),
    DSP_CODE(CMD_REMOTE_QUERY_CHECKSUM), DSP_CODE(CMD_REMOTE_RESET),
    DSP_CODE(CMD_REMOTE_READY),
};
#undef DSP_CODE
}

// Linear scan returning the first match; the listed codes are all distinct, so the order of
// entries does not change the result. Any code not listed gives nullptr.
const char *cmdCodeName(CmdCode cmd)
{
    for (const CodeName &entry : codeNames) {
        if (entry.code == cmd)
            return entry.name;
    }
    return nullptr;
}

bool isKnownCmdCode(CmdCode cmd)
{
    return cmdCodeName(cmd) != nullptr;
}

QString cmdCodeWords(CmdCode cmd)
{
    struct Words
    {
        CmdCode code;
        const char *words;
    };
    // A table separate from codeNames: a code listed in only one of them gets a name but the hex
    // fallback words, or words but no name.
    static const Words table[] = {
        {CMD_READ_CONFIG, "parameter read"},
        {CMD_SCENE_RECALL, "scene recall"},
        {CMD_SCENE_SAVE, "scene save"},
        {CMD_SET_CURRENT_SCENE, "current-scene write"},
        {CMD_SCENE_DELETE, "scene delete"},
        {CMD_SCENE_SELECT, "scene-slot choice"},
        {CMD_SCENE_READ, "scene read"},
        {CMD_SCENE_WRITE, "scene write"},
        {CMD_FACTORY_RESET, "factory reset"},
        {CMD_SET_MAIN, "main-output write"},
        {CMD_SET_MIX_ROUTING, "routing write"},
        {CMD_SET_MIX_GAIN, "mix-gain write"},
        {CMD_SET_EQ_BAND, "EQ-band write"},
        {CMD_SET_HIGH_PASS, "high-pass write"},
        {CMD_SET_LOW_PASS, "low-pass write"},
        {CMD_SET_OUTPUT, "output-channel write"},
        {CMD_READ_MIC_LEVELS, "microphone-level read"},
        {CMD_SET_SOURCE, "source write"},
        {CMD_SET_SPEAKER_TYPE, "speaker-type write"},
        {CMD_UPGRADE_SEND_APP, "firmware-image transfer"},
        {CMD_UPGRADE_FINISH, "firmware finish"},
        {CMD_UPGRADE_QUERY_CHECKSUM, "firmware-checksum query"},
        {CMD_UPGRADE_RESET, "restart into the loader"},
        {CMD_UPGRADE_READY, "loader-ready query"},
        {CMD_REMOTE_SEND_APP, "remote firmware-image transfer"},
        {CMD_REMOTE_FINISH, "remote firmware finish"},
        {CMD_REMOTE_QUERY_CHECKSUM, "remote firmware-checksum query"},
        {CMD_REMOTE_RESET, "remote module's restart into its loader"},
        {CMD_REMOTE_READY, "remote loader-ready query"},
    };
    for (const Words &entry : table) {
        if (entry.code == cmd)
            return QString::fromLatin1(entry.words);
    }
    // A code missing from the table prints as eight zero-padded lowercase hex digits, e.g. 0x1712
    // gives "command 0x00001712".
    return QStringLiteral("command 0x%1").arg(cmd, 8, 16, QLatin1Char('0'));
}
