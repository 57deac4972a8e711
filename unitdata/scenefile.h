#pragma once

#include "unitdata/uchar_buffer.h"
#include "unitdata/dspconfig.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>

// Scene files ("*.dspcfg"): one scene, the channel part of a parameter block,
// behind a 24-byte header of little-endian words (format mark, reserved 0,
// input and output count of the family that wrote it, data length, slot).
namespace SceneFile {
constexpr quint32 formatMark = DspLayout::kDefaultVersion;
constexpr int headerSize = 24;
constexpr int sceneDataSize = DspLayout::kSceneDataSize;
constexpr int fileSize = headerSize + sceneDataSize;
constexpr int slotCount = DspLayout::kSceneSlotCount;

constexpr int markOffset = 0;
constexpr int reservedOffset = 4;
constexpr int inputCountOffset = 8;
constexpr int outputCountOffset = 12;
constexpr int dataLengthOffset = 16;
constexpr int slotOffset = 20;

// The file name a whole-preset export gives memory slot `slot` (0-based).
QString exportFileName(int slot);
} // namespace SceneFile

// The 11932 bytes of a scene file. `sceneData` must hold at least the 11908
// bytes of scene data; anything after them is not part of a scene.
QByteArray sceneFileBytes(const UCharBuffer &sceneData, int slot, int inputCount, int outputCount);

// Writes a scene file so that the old file, if any, stays whole until the new
// one is complete: the bytes go to a temporary file in the same folder that
// then replaces it. On failure returns false and, if `error` is given, says why.
bool writeSceneFile(const QString &fileName, const UCharBuffer &sceneData, int slot,
                    int inputCount, int outputCount, QString *error = nullptr);

// Reads a scene file: (slot word, the 11908 bytes of scene data) when the file
// is accepted, (-1, empty) otherwise, with the reason in `reason` if given.
// Accepted means: the first 11932 bytes could be read, and the format mark and
// the data length word hold their fixed values. The reserved word, the counts
// and any bytes after the first 11932 are not looked at, and the slot word is
// passed on as it stands (see isImportableSceneSlot()).
QPair<int, UCharBuffer> readSceneFile(const QString &fileName, QString *reason = nullptr);

// Input and output count: a unit's, or those a scene file's header names.
struct SceneFileCounts
{
    int inputs = 0;
    int outputs = 0;
};

// The same, also giving the counts the header names when the file is accepted.
QPair<int, UCharBuffer> readSceneFile(const QString &fileName, QString *reason, SceneFileCounts *counts);

// A scene written for other counts, made to fit a unit: channel records the
// unit does not have are emptied, those the file does not have take the
// default record with the sound off.
UCharBuffer fitSceneToUnit(const UCharBuffer &sceneData, SceneFileCounts file, SceneFileCounts unit);

// The values of the unit's channels that it would not accept, one line each
// naming the field (see ParamLimits::problems); empty when all are accepted.
QStringList sceneValueProblems(const UCharBuffer &sceneData, SceneFileCounts unit);

// What an import makes of a scene file for a unit with the given counts.
// The window and dsplink both import through this, so both refuse the same
// files for the same reasons.
struct SceneImport
{
    int slot = -1;               // the header's slot word, -1 when refused
    UCharBuffer data;            // the scene data to send, fitted to the unit
    QString refusal;             // why the file is refused; empty when it is not
    QStringList problems;        // every refused value, one line each
    // Not empty when the header names other counts than the unit's: the
    // import goes on only when the user agrees to it.
    QString countQuestion;
    SceneFileCounts fileCounts;
    bool accepted() const { return refusal.isEmpty(); }
};
SceneImport checkSceneImport(const QString &fileName, SceneFileCounts unit);

// Imports take only files whose slot word, read as unsigned, names one of the
// ten memory slots.
inline bool isImportableSceneSlot(int slotWord)
{
    return quint32(slotWord) < quint32(SceneFile::slotCount);
}
