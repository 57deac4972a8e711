#include "link/cmdcode.h"

namespace {
struct CodeName
{
    CmdCode code;
    const char *name;
};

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
