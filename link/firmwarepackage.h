#pragma once

#include <QString>

#include "link/upgradeinfo.h"
#include "unitdata/dspconfig.h"

// Which package files an upgrade takes, judged by their names only: the
// content of a package is the image, nothing inside it is checked.
namespace FirmwarePackage {

// The version word of a block that was never read from a unit: the local
// check then lets every name pass.
constexpr quint32 kUnreadVersion = DspLayout::kDefaultVersion;

// The name every local package of this model starts its version with, for
// example "KESTRIN-M_APP_V1."; empty for models without a check.
QString packagePrefix(quint32 modelId);

// The part of a path after its last "/".
QString fileNameOf(const QString &path);

// Local: the name contains the model's prefix followed by the firmware's
// minor version (bits 15 … 8 of the version word), unless the model has no
// prefix or the version was never read. Remote: "Remote" within the first
// six characters and ".bin" anywhere. Both case-sensitive.
bool acceptsName(UpgradeTarget target, const QString &fileName, quint32 modelId, quint32 version);

// Why acceptsName() refuses a name, in the words the window and dsplink both
// show: "its name must hold KESTRIN-M_APP_V1.2".
QString nameRule(UpgradeTarget target, quint32 modelId, quint32 version);

// Why a package that could not be read is refused: "the file holds 0 bytes".
QString emptyReason(qint64 bytes);

} // namespace FirmwarePackage
