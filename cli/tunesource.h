#pragma once

// One side of `dsplink diff`: a scene file, a dump of a whole parameter
// block, a backup, or the unit itself, read into a block with what it tells
// of the unit it belongs to.

#include "unitdata/dspconfig.h"
#include "unitdata/scenefile.h"

#include <QString>
#include <optional>

namespace Cli {

struct TuneSource
{
    QString name;                   // as given on the command line
    bool isUnit = false;            // `unit`: filled from the unit once it is read
    bool wholeBlock = false;        // a block holds the main output, the source and the unit words too
    DspConfig block;
    std::optional<quint32> modelId; // known for a block, not for a scene file
    SceneFileCounts counts;         // the unit's inputs and outputs, as far as the source tells them
};

// The word that names the unit's live settings.
inline const QString &unitWord()
{
    static const QString word = QStringLiteral("unit");
    return word;
}

// Reads `name`: `unit` gives an empty source marked isUnit; an existing
// file must be a scene file or a dump of exactly one block; any other name
// is looked up as a backup id. False with a one-line problem.
bool loadTuneSource(const QString &name, TuneSource *out, QString *problem);

// The file in which the backup store keeps backup `id` (a scene file or a
// block dump); nothing when there is no such backup.
std::optional<QString> backupFile(const QString &id);

} // namespace Cli
