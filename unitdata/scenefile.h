#pragma once

#include "unitdata/uchar_buffer.h"
#include "unitdata/dspconfig.h"

#include <QByteArray>
#include <QPair>
#include <QString>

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

// Imports take only files whose slot word, read as unsigned, names one of the
// ten memory slots.
inline bool isImportableSceneSlot(int slotWord)
{
    return quint32(slotWord) < quint32(SceneFile::slotCount);
}
