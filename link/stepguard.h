#pragma once

#include <QList>

class DspConfig;

// The steps that replace what the unit (or, for "Load", the program) holds.
// Each asks the session's guard first (DSPDevice::guardStep), so a copy of
// what it replaces is kept before anything is lost.
enum class ReplacingStep : int {
    FactoryReset,
    FirmwareUpgrade,
    RemoteFirmwareUpgrade,
    SceneImport,
    PresetImport,
    SceneDelete,
    ResetAll,
    ResetAllEq,
    SendOfflineEdits,
    LoadUnitSettings,
    FilterImport,
    RestoreBackup,
    RestoreFile,
    SceneRecall,
};

// What one step is about to replace.
struct ReplacedData
{
    ReplacingStep step = ReplacingStep::FactoryReset;
    QList<int> scenes;        // memory scenes (0-based) whose own data is replaced
    bool allSlots = false;   // every occupied slot
    bool liveBlock = false;  // the live parameter block
    // The block to keep when it is not the session's live one (the unit's
    // block that offline edits are about to overwrite); null for the live one.
    const DspConfig *block = nullptr;
};

// Keeps a copy before a step replaces anything. False stops the step: the
// copy could not be kept and the person did not choose to go on without it.
// It may read from the unit and ask the person; events run meanwhile.
class StepGuard
{
public:
    virtual ~StepGuard() = default;
    virtual bool beforeReplacing(const ReplacedData &what) = 0;
};
