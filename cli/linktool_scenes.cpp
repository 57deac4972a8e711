// dsplink's scene commands: the unit's ten scene memories, and scene files
// in and out of them.

#include "cli/linktool.h"
#include "cli/printline.h"

#include "cli/consoleui.h"
#include "cli/linksetup.h"
#include "link/dspdevice.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/livesettings.h"
#include "unitdata/dspconfig.h"
#include "unitdata/scenefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>

#include <cstdio>

using namespace Cli;

namespace {

} // namespace

// Turns a declined replacing step into the exit status. When the link recorded a failed request,
// which callers clear just before the step, the link's own report is given instead of the plain
// message. Otherwise the text gets the hint about --yes.
int LinkTool::notReplaced(const QString &what)
{
    // The question declined, a backup that could not be kept, or the unit
    // not answering while its memory was compared.
    if (link->requestFailed())
        return linkFailure(what);
    return failure(what + QStringLiteral("; nothing was changed (--yes answers the question)"));
}

// A slot of zero or more is named by its slot text, and a negative slot as the current scene. The
// same words go to all six scene commands, so whichever one the model sends, a failure text names
// what it was for.
void LinkTool::nameSceneSubject(int slot)
{
    const QString words = slot >= 0 ? QStringLiteral("slot %1").arg(slotText(slot)) : QStringLiteral("current scene");
    for (CmdCode cmd : {CMD_SCENE_RECALL, CMD_SCENE_SAVE, CMD_SCENE_DELETE, CMD_SCENE_SELECT, CMD_SCENE_READ, CMD_SCENE_WRITE})
        link->setSubject(cmd, words);
}

// Save, Recall, Delete and Select first need the unit served. Recall, Delete and Select also need
// the slot occupied. Export and import go to the all-slots or one-slot function depending on the
// slot. An action not handled here falls through to kExitUsage.
int LinkTool::scene()
{
    const SceneRequest &s = request.scene;
    // kSlotAll names no single slot; exportAll and importAll name each slot as they reach it.
    if (s.slot != kSlotAll)
        nameSceneSubject(s.slot);
    switch (s.action) {
    case SceneAction::Save:
        if (!servedOrFail())
            return kExitFailed;
        // Save checks only that the unit is served, not that the slot is occupied.
        if (!model->saveScene(s.slot))
            return linkFailure(QStringLiteral("saving into slot %1 failed").arg(slotText(s.slot)));
        return kExitOk;
    case SceneAction::Recall:
        if (!servedOrFail() || !occupiedOrFail(s.slot))
            return kExitFailed;
        // As in the window: live settings that no memory holds are asked
        // about (--yes) and kept as a backup first.
        link->clearFailure();
        if (!LiveSettings::beforeReplacing(session, {ReplacingStep::SceneRecall, {}},
                                           QStringLiteral("Recall memory %1?").arg(slotText(s.slot))))
            return notReplaced(QStringLiteral("slot %1 was not recalled").arg(slotText(s.slot)));
        // Reached only after the live settings were dealt with, so recalling cannot lose settings
        // that no memory holds.
        if (!model->loadScene(s.slot))
            return linkFailure(QStringLiteral("recalling slot %1 failed").arg(slotText(s.slot)));
        return kExitOk;
    case SceneAction::Delete: {
        if (!servedOrFail() || !occupiedOrFail(s.slot))
            return kExitFailed;
        const QVector<bool> used = model->usedSceneSlots();
        // The occupancy check above proves at least one slot is used, so a count of one means this
        // slot is the last scene. For example, used = {false, true, false…} is refused.
        if (used.count(true) < 2)
            return failure(QStringLiteral("slot %1 holds the only scene, which cannot be deleted").arg(slotText(s.slot)));
        if (!model->deleteScene(s.slot))
            return linkFailure(QStringLiteral("deleting slot %1 failed").arg(slotText(s.slot)));
        // The delete counts only once its writes have gone out; a failed wait is reported with the
        // same text as a failed call.
        return waitForWrites() ? kExitOk : linkFailure(QStringLiteral("deleting slot %1 failed").arg(slotText(s.slot)));
    }
    case SceneAction::Select:
        if (!servedOrFail() || !occupiedOrFail(s.slot))
            return kExitFailed;
        // As with delete, the select fails either when the model refuses it or when its writes do
        // not complete.
        if (!model->selectScene(s.slot) || !waitForWrites())
            return linkFailure(QStringLiteral("selecting slot %1 failed").arg(slotText(s.slot)));
        return kExitOk;
    case SceneAction::Export:
        return s.slot == kSlotAll ? exportAll() : exportScene();
    case SceneAction::Import:
        return s.slot == kSlotAll ? importAll() : importScene();
    }
    return kExitUsage;
}

int LinkTool::exportScene()
{
    const SceneRequest &s = request.scene;
    // A negative slot reads the current parameters, so it has no occupancy to check.
    if (s.slot >= 0 && !occupiedOrFail(s.slot))
        return kExitFailed;
    UCharBuffer data(SceneFile::sceneDataSize);
    if (!model->readScene(data, s.slot))
        return linkFailure(QStringLiteral("reading slot %1 failed").arg(slotText(s.slot)));
    QString why;
    // A file made from the current parameters names slot 0.
    if (!writeSceneFile(s.path, data, qMax(0, s.slot), devices->inputCount(), devices->outputCount(), &why))
        return failure(QStringLiteral("cannot write %1: %2").arg(s.path, why));
    return kExitOk;
}

int LinkTool::exportAll()
{
    const QString folder = request.scene.path;
    // mkpath also succeeds when the folder already exists, so exporting into an existing folder is
    // allowed.
    if (!QDir().mkpath(folder))
        return failure(QStringLiteral("cannot create the folder %1").arg(folder));
    const QVector<bool> used = model->usedSceneSlots();
    // Refused before any file is written when no slot is occupied.
    if (!used.contains(true))
        return failure(QStringLiteral("the unit holds no scene"));
    // Counts the slots that could not be read or written; the loop goes on after a failure so
    // every other slot is still exported.
    int failed = 0;
    for (int slot = 0; slot < used.size(); ++slot) {
        if (!used.at(slot))
            continue;
        const QString path = QDir(folder).filePath(SceneFile::exportFileName(slot));
        nameSceneSubject(slot);
        UCharBuffer data(SceneFile::sceneDataSize);
        QString why;
        if (!model->readScene(data, slot)) {
            // Prefers the link's account of the failed read, then clears it so the next slot's
            // read starts without a stale failure.
            why = link->failureText();
            if (why.isEmpty())
                why = QStringLiteral("reading the slot failed");
            link->clearFailure();
        } else if (writeSceneFile(path, data, slot, devices->inputCount(), devices->outputCount(), &why)) {
            printLine(stdout, QStringLiteral("slot %1: %2").arg(slotText(slot), path));
            continue;
        }
        ++failed;
        // Ends any progress line first, so the error is not printed onto it.
        ui->finishProgressLine();
        printLine(stderr, QStringLiteral("dsplink: slot %1: %2").arg(slotText(slot), why));
    }
    // One failed slot makes the whole export fail, even though the other files were written.
    return failed == 0 ? kExitOk : kExitFailed;
}

QString LinkTool::importRefusal(const QString &path, const SceneImport &file) const
{
    // A refusal outranks a count question; only the count question can be overridden, with
    // --force.
    if (!file.accepted())
        return QStringLiteral("%1 is refused: %2").arg(path, file.refusal);
    if (!file.countQuestion.isEmpty() && !request.scene.force)
        return QStringLiteral("%1 is refused: %2 (--force imports it all the same)").arg(path, file.countQuestion);
    return QString();
}

int LinkTool::importScene()
{
    const SceneRequest &s = request.scene;
    // The file is checked against the unit's input and output counts before anything is sent.
    const SceneImport file = checkSceneImport(s.path, {devices->inputCount(), devices->outputCount()});
    // Nothing of a refused file reaches the unit.
    const QString refusal = importRefusal(s.path, file);
    if (!refusal.isEmpty())
        return failure(refusal);
    if (!servedOrFail())
        return kExitFailed;
    // Refused only after the file and the served unit were checked, so a bad file is reported
    // first.
    if (s.slot == kSlotCurrent) {
        return usageError(QStringLiteral("with a unit attached a scene is imported into a slot; "
                                         "use scene import FILE SLOT and then scene recall SLOT"));
    }
    // The imported scene then plays: the slot is kept first, and the live
    // settings when no memory holds them (after a question, or --yes).
    link->clearFailure();
    if (!LiveSettings::beforeReplacing(session, {ReplacingStep::SceneImport, {s.slot}},
                                       QStringLiteral("Load %1 into memory %2 and recall it?")
                                           .arg(QFileInfo(s.path).fileName(), slotText(s.slot))))
        return notReplaced(QStringLiteral("%1 was not imported").arg(s.path));
    // The slot is written before it is recalled; a failed recall leaves the slot written but not
    // playing.
    if (!model->writeScene(file.data, s.slot))
        return linkFailure(QStringLiteral("writing slot %1 failed").arg(slotText(s.slot)));
    // As the window does: the imported scene becomes the one that plays.
    if (!model->loadScene(s.slot))
        return linkFailure(QStringLiteral("slot %1 was written but could not be recalled").arg(slotText(s.slot)));
    return kExitOk;
}

int LinkTool::importAll()
{
    const QString folder = request.scene.path;
    if (!servedOrFail())
        return kExitFailed;
    // Name order matters: among several files for one slot, the last one by name is imported.
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.dspcfg")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        return failure(QStringLiteral("no *.dspcfg file in %1").arg(folder));

    // Taken before any write, so it names the slot that was playing when the import began.
    const int current = model->currentScene();
    bool currentWritten = false;
    int failed = 0;
    // Every file is checked first, so that of several naming one slot only
    // the one that wins (the last in name order) is sent.
    struct Checked
    {
        QString path;
        SceneImport file;
    };
    QList<Checked> accepted;
    QMap<int, QStringList> bySlot;
    for (const QFileInfo &info : files) {
        const QString path = info.filePath();
        SceneImport file = checkSceneImport(path, {devices->inputCount(), devices->outputCount()});
        const QString refusal = importRefusal(path, file);
        if (!refusal.isEmpty()) {
            ++failed;
            printLine(stderr, QStringLiteral("dsplink: ") + refusal);
            continue;
        }
        // Since the files arrive in name order, each slot's list ends with the file that will be
        // sent.
        bySlot[file.slot] << path;
        accepted.append({path, std::move(file)});
    }
    for (auto it = bySlot.cbegin(); it != bySlot.cend(); ++it) {
        // For example, a.dspcfg and b.dspcfg both naming slot 3 give "2 files name slot 3:
        // b.dspcfg is imported, a.dspcfg skipped".
        if (it.value().size() < 2)
            continue;
        QStringList skipped = it.value();
        const QString winner = skipped.takeLast();
        printLine(stderr, QStringLiteral("dsplink: warning: %1 files name slot %2: %3 is imported, %4 skipped")
                              .arg(it.value().size()).arg(slotText(it.key()), winner, skipped.join(QStringLiteral(", "))));
    }
    bool replacesCurrent = false;
    // True when any accepted file targets the playing slot, which decides between the question
    // below and a plain guard step.
    for (const Checked &entry : std::as_const(accepted))
        replacesCurrent = replacesCurrent || entry.file.slot == current;
    link->clearFailure();
    // Only replacing the playing scene asks the question, because only then do the live settings
    // get replaced by a recall.
    if (replacesCurrent
        && !LiveSettings::beforeReplacing(session, {ReplacingStep::PresetImport, {}, true},
                                          QStringLiteral("Load the files into their memories and recall memory %1?")
                                              .arg(slotText(current))))
        return notReplaced(QStringLiteral("nothing was imported"));
    // Without a question, the session's guard step still runs before any write when something is
    // to be sent; its refusal ends the command with kExitFailed and no message here.
    if (!accepted.isEmpty() && !replacesCurrent && !session->guardStep({ReplacingStep::PresetImport, {}, true, true}))
        return kExitFailed;
    for (const Checked &entry : std::as_const(accepted)) {
        const SceneImport &file = entry.file;
        const QString &path = entry.path;
        // Skips every file that lost its slot to a later-named one.
        if (bySlot.value(file.slot).constLast() != path)
            continue;
        nameSceneSubject(file.slot);
        if (!model->writeScene(file.data, file.slot)) {
            ++failed;
            // Read before clearing, so the message can carry the link's reason while the next
            // write starts clean.
            const QString linkWhy = link->failureText();
            link->clearFailure();
            ui->finishProgressLine();
            printLine(stderr, QStringLiteral("dsplink: %1: writing slot %2 failed%3")
                                  .arg(path, slotText(file.slot),
                                       linkWhy.isEmpty() ? QString() : QStringLiteral(": ") + linkWhy));
            continue;
        }
        // Set only by a successful write, so a failed write of the playing slot leads to no
        // recall.
        currentWritten = currentWritten || file.slot == current;
        ui->finishProgressLine();
        printLine(stdout, QStringLiteral("%1: slot %2").arg(path, slotText(file.slot)));
    }
    // As the window does: when the scene that plays was replaced, play the new one.
    nameSceneSubject(current);
    if (currentWritten && !model->loadScene(current))
        return linkFailure(QStringLiteral("slot %1 was written but could not be recalled").arg(slotText(current)));
    // Refused files and failed writes count as failures; files skipped as duplicates do not.
    return failed == 0 ? kExitOk : kExitFailed;
}
