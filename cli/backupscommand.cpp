// `dsplink backups`: the automatic backups kept before every step that
// replaced settings, listed, copied out and put back. The store and the
// guard are the model's, the same the window uses.

#include "cli/linktool.h"
#include "cli/printline.h"

#include "cli/consoleui.h"
#include "link/dspdevice.h"
#include "model/backupguard.h"
#include "model/backupstore.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "unitdata/dspconfig.h"
#include "unitdata/scenefile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

using namespace Cli;

namespace {

// Formats a 32-bit id as 0x followed by 8 zero-padded lowercase hex digits, for example 0x1A gives
// 0x0000001a. It is used for the firmware version too.
QString modelCode(quint32 modelId)
{
    return QStringLiteral("0x%1").arg(modelId, 8, 16, QLatin1Char('0'));
}

// A damaged entry is described only by id, time, damaged and problem. Any other entry also lists
// its reason, model, firmware, live flag, what it holds, and its scene slots shifted to 1-based
// numbers.
QJsonObject entryJson(const BackupEntry &e)
{
    QJsonObject o{{"id", e.id}, {"time", e.time.toString(Qt::ISODate)}, {"damaged", e.damaged}};
    if (e.damaged) {
        o.insert(QStringLiteral("problem"), e.problem);
        return o;
    }
    QJsonArray scenes;
    for (int slot : e.scenes)
        scenes.append(slot + 1);
    o.insert(QStringLiteral("reason"), e.reason());
    o.insert(QStringLiteral("model"), modelCode(e.modelId));
    o.insert(QStringLiteral("modelName"), DevManager::modelName(e.modelId));
    o.insert(QStringLiteral("firmware"), modelCode(e.version));
    o.insert(QStringLiteral("live"), e.live);
    o.insert(QStringLiteral("scenes"), scenes);
    o.insert(QStringLiteral("holds"), e.holds());
    return o;
}

} // namespace

int LinkTool::backups()
{
    switch (request.backups.action) {
    case BackupsAction::List: return listBackups();
    case BackupsAction::Export: return exportBackup();
    case BackupsAction::Restore: return restoreBackup();
    }
    // Reached only for an action value outside the three enum cases.
    return kExitUsage;
}

int LinkTool::listBackups()
{
    // The listing is read from a store made on the spot, not from the guard's store, so it needs
    // no session.
    const QList<BackupEntry> entries = BackupStore().listAll();
    if (request.options.json) {
        QJsonArray list;
        for (const BackupEntry &e : entries)
            list.append(entryJson(e));
        std::fputs(QJsonDocument(list).toJson(QJsonDocument::Indented).constData(), stdout);
        return kExitOk;
    }
    for (const BackupEntry &e : entries) {
        // The text listing shows times in local time, while the JSON keeps the stored ISO form.
        const QString time = e.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (e.damaged)
            printLine(stdout, QStringLiteral("%1  %2  damaged: %3").arg(e.id, time, e.problem));
        else
            printLine(stdout, QStringLiteral("%1  %2  %3  %4: %5")
                                  .arg(e.id, time, DevManager::modelName(e.modelId), e.reason(), e.holds()));
    }
    return kExitOk;
}

// The id is looked up without touching the unit. An unknown id (an empty entry id) is a usage
// error, a damaged entry is refused, and the store's own reason is passed on when the copy fails.
int LinkTool::exportBackup()
{
    const BackupsRequest &b = request.backups;
    const BackupEntry entry = BackupStore().find(b.id);
    if (entry.id.isEmpty())
        return usageError(QStringLiteral("no backup %1 (dsplink backups lists them)").arg(b.id));
    if (entry.damaged)
        return failure(QStringLiteral("backup %1 is damaged: %2").arg(entry.id, entry.problem));
    QString why;
    if (!BackupStore::exportEntry(entry, b.folder, &why))
        return failure(why);
    printLine(stdout, QStringLiteral("backup %1 (%2) copied to %3").arg(entry.id, entry.holds(), b.folder));
    return kExitOk;
}

// Checks everything before sending anything: the entry exists, it is not damaged, its model
// matches the unit, the unit is served, and every scene file passes the unit's input and output
// counts. One bad scene file refuses the whole restore. Only then does it ask, back up what will
// be replaced, and write the scenes followed by the live block.
int LinkTool::restoreBackup()
{
    const BackupEntry entry = guard->store().find(request.backups.id);
    if (entry.id.isEmpty())
        return usageError(QStringLiteral("no backup %1 (dsplink backups lists them)").arg(request.backups.id));
    if (entry.damaged)
        return failure(QStringLiteral("backup %1 is damaged: %2; nothing was sent").arg(entry.id, entry.problem));
    // As a scene file or block of another model is refused.
    const quint32 unitId = session->modelId();
    if (entry.modelId != unitId)
        return failure(QStringLiteral("backup %1 is refused: it was made of model %2 (%3), this unit is %4 (%5); nothing was sent")
                           .arg(entry.id, modelCode(entry.modelId), DevManager::modelName(entry.modelId),
                                modelCode(unitId), DevManager::modelName(unitId)));
    if (!servedOrFail())
        return kExitFailed;

    // A QMap keeps its keys sorted, so the scenes are written in ascending slot order whatever
    // order the entry lists them in.
    QMap<int, UCharBuffer> scenes;
    for (int slot : entry.scenes) {
        const SceneImport file = checkSceneImport(entry.slotFile(slot), {devices->inputCount(), devices->outputCount()});
        if (!file.accepted())
            return failure(QStringLiteral("backup %1: %2; nothing was sent").arg(entry.id, file.refusal));
        scenes.insert(slot, file.data);
    }
    // The question is asked only when the backup holds scenes; a backup with only a live block is
    // restored without one.
    if (!scenes.isEmpty()) {
        QStringList numbers;
        for (int slot : entry.scenes)
            numbers << QString::number(slot + 1);
        if (!ui->askQuestion(QStringLiteral("Slots %1 of the unit are replaced by the scenes of backup %2. Write them?")
                                 .arg(numbers.join(QStringLiteral(", ")), entry.id)))
            return failure(QStringLiteral("restore not confirmed; nothing was sent"));
    }
    // What the restore replaces is kept as well, so it can be undone.
    if (!session->guardStep({ReplacingStep::RestoreBackup, entry.scenes, false, entry.live}))
        return kExitFailed;
    for (auto it = scenes.cbegin(); it != scenes.cend(); ++it) {
        // The first failed slot stops the restore. Slots written before it stay written, while the
        // guard step already holds their former contents.
        if (!model->writeScene(it.value(), it.key()))
            return linkFailure(QStringLiteral("writing slot %1 failed").arg(it.key() + 1));
        ui->finishProgressLine();
        printLine(stdout, QStringLiteral("slot %1 restored from backup %2").arg(it.key() + 1).arg(entry.id));
    }
    // A backup without a live block is complete once its scenes are written.
    if (!entry.live)
        return kExitOk;
    QFile file(entry.liveBlockFile());
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
    return writeBlock(QStringLiteral("backup %1").arg(entry.id), DspConfig::fromBytes(file.readAll()));
}
