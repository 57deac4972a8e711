#include "cli/tunesource.h"

#include "model/backupstore.h"
#include "model/devmanager.h"

#include <QFile>
#include <QFileInfo>

namespace Cli {

namespace {

// A model of no known family keeps the counts the program starts with, as
// the unit's own session does.
SceneFileCounts countsOfModel(quint32 modelId)
{
    int family = DevManager::familyOfModel(modelId);
    if (family == DevManager::kNoFamily)
        family = DevManager::kStartFamily;
    return {DevManager::familyInputCount(family), DevManager::familyOutputCount(family)};
}

bool loadFile(const QString &path, TuneSource *out, QString *problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // Enough to tell a block dump from anything longer.
    const QByteArray head = file.read(qMax(DspConfig::size(), SceneFile::fileSize) + 1);
    file.close();
    SceneFileCounts counts;
    QString reason;
    const QPair<int, UCharBuffer> scene = readSceneFile(path, &reason, &counts);
    if (!scene.second.isEmpty()) {
        const UCharBuffer &data = scene.second;
        out->block.setSceneData(QByteArray(reinterpret_cast<const char *>(data.constData()), DspLayout::kSceneDataSize));
        out->counts = counts;
        out->wholeBlock = false;
        return true;
    }
    if (!DspConfig::isValidSize(head.size())) {
        *problem = QStringLiteral("%1 is neither a scene file nor a %2-byte parameter block: %3")
                       .arg(path).arg(DspConfig::size()).arg(reason);
        return false;
    }
    out->block = DspConfig::fromBytes(head);
    out->modelId = out->block.modelId();
    out->counts = countsOfModel(out->block.modelId());
    out->wholeBlock = true;
    return true;
}

} // namespace

bool loadTuneSource(const QString &name, TuneSource *out, QString *problem)
{
    out->name = name;
    if (name == unitWord()) {
        out->isUnit = true;
        out->wholeBlock = true;
        return true;
    }
    if (QFileInfo::exists(name))
        return loadFile(name, out, problem);
    const std::optional<QString> backup = backupFile(name);
    if (!backup) {
        *problem = QStringLiteral("%1 is no file and no backup").arg(name);
        return false;
    }
    return loadFile(*backup, out, problem);
}

// A backup compares by its live block when it kept one, else by its first
// scene; a damaged backup is no tune.
std::optional<QString> backupFile(const QString &id)
{
    const BackupEntry entry = BackupStore().find(id);
    if (entry.id.isEmpty() || entry.damaged)
        return std::nullopt;
    if (entry.live)
        return entry.liveBlockFile();
    if (!entry.scenes.isEmpty())
        return entry.slotFile(entry.scenes.first());
    return std::nullopt;
}

} // namespace Cli
