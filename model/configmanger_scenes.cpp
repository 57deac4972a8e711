// The "File" menu's scene operations: the default scene (the unit's current
// scene) and scene files. They talk to the unit through the parameter model,
// to the user through the session's notices and ask for slots, files and
// folders through the SceneChooser the window installs. The pauses between
// steps give the unit time to settle and the user time to read; they keep
// the event loop running and are shortened in tests through WaitScale.

#include "model/configmanger.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QStringList>
#include <QtDebug>

#include "link/datatransfer.h"
#include "link/qeventwaiter.h"
#include "link/dspdevice.h"
#include "link/quitwatch.h"
#include "link/sessionui.h"
#include "link/waitscale.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/livesettings.h"
#include "model/scenechooser.h"
#include "unitdata/scenefile.h"

namespace {

// Each value is a pause in milliseconds at one step of the flows below: after a failed read,
// around a file write, before a deletion, around each scene write and between imported files.
constexpr int kReadSettleMs = 1000;   // before a slot read, and before a reload
constexpr int kReadFailedMs = 200;
constexpr int kFileWriteMs = 1000;
constexpr int kDeleteMs = 20;
constexpr int kBeforeWriteMs = 500;
constexpr int kAfterWriteMs = 2500;
constexpr int kBetweenFilesMs = 1000;

void pauseScaled(int milliseconds)
{
    // The waiter is a local destroyed on return, so whatever waiting it does happens within this
    // call, for the scaled length.
    QEventWaiter waiter(WaitScale::scaled(milliseconds));
}

void notice(const QString &text, bool withButton = true)
{
    // Most notices carry a button; progress steps such as loading or refreshing pass false.
    SessionUi::current()->showNotice(text, QString(), withButton);
}

bool unitConnected()
{
    // No device at all counts as not connected, which sends export and import to their file-only
    // paths.
    const DSPDevice *device = DSPDevice::instance();
    return device && device->isConnected();
}

int familyInputCount()
{
    // Without a registry the counts fall back to 8 inputs and 12 outputs, the same family defaults
    // DataManager uses.
    const DevManager *registry = DevManager::instance();
    return registry ? registry->inputCount() : 8;
}

int familyOutputCount()
{
    const DevManager *registry = DevManager::instance();
    return registry ? registry->outputCount() : 12;
}

bool guardStep(const ReplacedData &what)
{
    // With no device there is nothing to guard, so the step may go on.
    DSPDevice *device = DSPDevice::instance();
    return !device || device->guardStep(what);
}

QString slotNumber(int slot)
{
    // Slots are 0-based inside and 1-based for the user: slot 0 is shown as "1".
    return QString::number(slot + 1);
}

QString shortName(const QString &fileName)
{
    // Notices name only the file, not its folder: "scenes/a.scn" shows as "a.scn".
    return QFileInfo(fileName).fileName();
}

} // namespace

// ---------------------------------------------------------------- default scene

bool ConfigManger::loadDefaultScene()
{
    DataManager *model = DataManager::instance();
    if (!model)
        return false;
    // Recalling the playing scene replaces the live settings, so beforeReplacing has to agree
    // first; a refusal returns false without a notice of its own.
    const int scene = model->currentScene();
    if (!LiveSettings::beforeReplacing(DSPDevice::instance(), {ReplacingStep::SceneRecall, {}},
                                       tr("Recall memory %1?").arg(slotNumber(scene))))
        return false;
    if (!model->loadScene(scene)) {
        notice(tr("Load default scene %1 failed !").arg(slotNumber(scene)));
        return false;
    }
    // This notice has no button while the unit settles, and the pause comes before loadDspConfigs
    // so the read-back follows the recall.
    notice(tr("Loading default scene ..."), false);
    pauseScaled(kReadSettleMs);
    model->loadDspConfigs();
    return true;
}

bool ConfigManger::saveAsDefaultScene()
{
    DataManager *model = DataManager::instance();
    if (!model || !m_sceneChooser)
        return false;
    // A negative choice is a cancel and returns false without a notice.
    const int scene = m_sceneChooser->chooseSlot(tr("Select a scene ..."), false);
    if (scene < 0)
        return false;
    // Saved is what the unit acknowledged: the choice is queued behind the
    // writes before it, so wait for the queue and see whether it failed.
    DSPDevice *device = DSPDevice::instance();
    // The lambda sets failed while the loop runs; it counts only a failed CMD_SET_CURRENT_SCENE,
    // not other queued commands that fail.
    bool failed = false;
    QEventLoop wait;
    if (device) {
        connect(device->dataTransfer(), &DataTransfer::requestFailed, &wait, [&failed](CmdCode cmd) {
            failed = failed || cmd == CMD_SET_CURRENT_SCENE;
        });
        // The loop ends when the queue drains or the connection state changes, so an unplugged
        // unit also ends the wait.
        connect(device, &DSPDevice::writeQueueDrained, &wait, &QEventLoop::quit);
        connect(device, &DSPDevice::connectStateChanged, &wait, &QEventLoop::quit);
    }
    bool ok = model->selectScene(scene);
    // exec is entered only while writes are queued, since only writeQueueDrained or a connection
    // change ends it.
    if (ok && device && device->queuedWrites() > 0)
        wait.exec();
    // Success needs all of these: the selection accepted, a device, no failure of the scene
    // command, the unit still connected and an empty queue.
    ok = ok && device && !failed && device->isConnected() && device->queuedWrites() == 0;
    notice(ok ? tr("Save scene %1 as default successful !").arg(slotNumber(scene))
              : tr("Failed to save scene %1 as default !").arg(slotNumber(scene)));
    return ok;
}

bool ConfigManger::delDefaultScene()
{
    DataManager *model = DataManager::instance();
    if (!model)
        return false;
    const int scene = model->currentScene();
    // The notice comes before the check, so it shows even when nothing gets deleted.
    notice(tr("Deleting default scene ..."));
    pauseScaled(kDeleteMs);
    // The unit keeps at least one scene: the last one is not deleted.
    const bool ok = model->usedSceneSlots().count(true) >= 2 && model->deleteScene(scene);
    // With only one used slot, deleteScene is never called and the failure notice shows.
    notice(ok ? tr("Delete default scene successfully !") : tr("Delete default scene failed !"));
    return ok;
}

// ---------------------------------------------------------------- export

bool ConfigManger::exportScene()
{
    DataManager *model = DataManager::instance();
    if (!model || !m_sceneChooser)
        return false;

    // Without a unit there are no slots to choose: the live parameters go straight to a file, with
    // no pause before writing.
    if (!unitConnected()) {
        const QString fileName = m_sceneChooser->chooseSaveFile(tr("Select a file to save scene ..."));
        if (fileName.isEmpty())
            return false;
        UCharBuffer data(SceneFile::sceneDataSize);
        model->readScene(data, -1); // without a unit: the live parameters, reported as "no unit"
        notice(tr("Writing current scene configuration to file..."));
        QString why;
        // A file made from the current parameters names slot 0.
        const bool ok = writeSceneFile(fileName, data, 0, familyInputCount(), familyOutputCount(), &why);
        // The reason goes only to the debug log; the user sees a plain failure.
        if (!ok)
            qDebug("exportScene(): %s: %s", qPrintable(fileName), qPrintable(why));
        notice(ok ? tr("Save the current scene configuration to the file successfully!")
                  : tr("Save the current scene configuration to the file failed!"));
        return ok;
    }

    const int slot = m_sceneChooser->chooseSceneToSave(tr("Export scene ..."));
    // kCurrentSettings is tested first, so it reaches exportLiveSettings whatever its value; any
    // other negative choice is a cancel.
    if (slot == SceneChooser::kCurrentSettings)
        return exportLiveSettings(model);
    if (slot < 0)
        return false;
    // The file is asked for after the slot, so a cancel here leaves the unit untouched.
    const QString fileName = m_sceneChooser->chooseSaveFile(tr("Select a file to save scene ..."));
    if (fileName.isEmpty())
        return false;
    notice(tr("Reading scene %1 from device ...").arg(slotNumber(slot)));
    pauseScaled(kReadSettleMs);
    UCharBuffer data(SceneFile::sceneDataSize);
    // A failed read returns before writeSceneFile is called, so no file is written.
    if (!model->readScene(data, slot)) {
        notice(tr("Read scene %1 failed !").arg(slotNumber(slot)));
        pauseScaled(kReadFailedMs);
        return false;
    }
    notice(tr("Write scene %1 to file ...").arg(slotNumber(slot)));
    pauseScaled(kFileWriteMs);
    QString why;
    const bool ok = writeSceneFile(fileName, data, slot, familyInputCount(), familyOutputCount(), &why);
    if (!ok)
        qDebug("exportScene(): %s: %s", qPrintable(fileName), qPrintable(why));
    // Slot 2 written to "out/s.scn" reads "Memory 3 was written to s.scn."
    notice(ok ? tr("Memory %1 was written to %2.").arg(slotNumber(slot), shortName(fileName))
              : tr("Memory %1 could not be written to %2.").arg(slotNumber(slot), shortName(fileName)));
    return ok;
}

bool ConfigManger::exportLiveSettings(DataManager *model)
{
    // This is reached only from exportScene, after that method checked the model and
    // m_sceneChooser, so neither is checked again here.
    const QString fileName = m_sceneChooser->chooseSaveFile(tr("Select a file to save scene ..."));
    if (fileName.isEmpty())
        return false;
    // What the unit plays: the live block, edits not yet in any memory included.
    UCharBuffer data(SceneFile::sceneDataSize);
    // Slot -1 asks DataManager::readScene for the live parameters rather than a stored memory.
    model->readScene(data, -1);
    notice(tr("Writing current scene configuration to file..."));
    pauseScaled(kFileWriteMs);
    QString why;
    // A file made from the current parameters names slot 0.
    const bool ok = writeSceneFile(fileName, data, 0, familyInputCount(), familyOutputCount(), &why);
    if (!ok)
        qDebug("exportScene(): %s: %s", qPrintable(fileName), qPrintable(why));
    notice(ok ? tr("The current settings (what the unit plays now) were written to %1.").arg(shortName(fileName))
              : tr("The current settings could not be written to %1.").arg(shortName(fileName)));
    return ok;
}

QString ConfigManger::finishedText(const QString &finished, const QList<int> &failedSlots)
{
    // Each slot's own failure notice is replaced by the next step's text
    // within a second; the closing notice keeps the failures in view.
    if (failedSlots.isEmpty())
        return finished;
    // Failed 0-based slots 1 and 4 add a second line, "Failed: scene 2, 5".
    QStringList numbers;
    for (int slot : failedSlots)
        numbers.append(slotNumber(slot));
    return finished + QLatin1Char('\n') + tr("Failed: scene %1").arg(numbers.join(QStringLiteral(", ")));
}

bool ConfigManger::exportAllScene()
{
    DataManager *model = DataManager::instance();
    if (!model || !m_sceneChooser)
        return false;
    // There is one flag per slot, taken from the unit's scene mask, and only set slots are
    // exported.
    const QVector<bool> used = model->usedSceneSlots();
    // With no used slot the user is told and no folder is asked for.
    if (!used.contains(true)) {
        notice(tr("No valid scene !"));
        return false;
    }
    const QString folder = m_sceneChooser->chooseFolder(tr("Select a directory to save scene ..."));
    if (folder.isEmpty())
        return false;

    // This is taken once: when no unit was there at the start, the loop never treats the unit as
    // pulled out and tries each read anyway.
    const bool hadUnit = unitConnected();
    QList<int> failed;
    for (int slot = 0; slot < used.size(); ++slot) {
        if (!used.at(slot))
            continue;
        // A program on its way out does not go on with the slots still to come.
        if (QuitWatch::isQuitting())
            break;
        // A unit pulled out meanwhile cannot answer for the slots still to come.
        if (hadUnit && !unitConnected()) {
            // Each remaining slot is recorded as failed, so the closing notice lists them.
            failed.append(slot);
            continue;
        }
        notice(tr("Read scene %1 ...").arg(slotNumber(slot)));
        pauseScaled(kReadSettleMs);
        // A fresh buffer of the scene size for each slot keeps data from an earlier slot out of
        // this one.
        UCharBuffer data(SceneFile::sceneDataSize);
        if (!model->readScene(data, slot)) {
            notice(tr("Read scene %1 failed !").arg(slotNumber(slot)));
            failed.append(slot);
            continue;
        }
        notice(tr("Write scene %1 to file ...").arg(slotNumber(slot)));
        // Each slot gets its own name from SceneFile::exportFileName inside the chosen folder.
        const QString fileName = QDir(folder).filePath(SceneFile::exportFileName(slot));
        QString why;
        if (writeSceneFile(fileName, data, slot, familyInputCount(), familyOutputCount(), &why)) {
            notice(tr("Write scene %1 to file successful !").arg(slotNumber(slot)));
        } else {
            qDebug("exportAllScene(): %s: %s", qPrintable(fileName), qPrintable(why));
            notice(tr("Write scene %1 to file failed !").arg(slotNumber(slot)));
            failed.append(slot);
        }
    }
    // The result is true only if no slot failed; a quit part-way breaks out early and still
    // returns true when the slots done so far all succeeded.
    notice(finishedText(tr("Export scene finished !"), failed));
    return failed.isEmpty();
}

// ---------------------------------------------------------------- import

QString ConfigManger::refusalText(const QString &fileName, const QString &reason)
{
    // The reason is the one dsplink gives for the same file.
    return tr("The selected file is invalid!") + QLatin1Char('\n')
           + tr("%1 is refused: %2").arg(shortName(fileName), reason);
}

bool ConfigManger::acceptedValues(const UCharBuffer &data, int slot)
{
    // The pickers check their files; this catches scenes from anywhere else.
    const QStringList problems = sceneValueProblems(data, {familyInputCount(), familyOutputCount()});
    if (problems.isEmpty())
        return true;
    // Of several problems only the first is shown, under the slot's failure line.
    notice(tr("Write data to scene %1 failed !").arg(slotNumber(slot)) + QLatin1Char('\n') + problems.first());
    return false;
}

bool ConfigManger::agreeToCounts(const QString &fileName, const QString &countQuestion)
{
    // The file name leads the question, and askChoice gets the two button texts with Import first.
    return SessionUi::current()->askChoice(tr("%1: %2.\nImport it all the same?").arg(shortName(fileName), countQuestion),
                                           tr("Import"), tr("Cancel"));
}

bool ConfigManger::reloadAfterImport(DataManager *model, int slot)
{
    // The imported slot is recalled so that it plays; after the settle pause, the parameters are
    // read back for the window.
    if (!model->loadScene(slot)) {
        notice(tr("Refresh parameter failed !"));
        return false;
    }
    notice(tr("Refresh parameter ..."), false);
    pauseScaled(kReadSettleMs);
    model->loadDspConfigs();
    return true;
}

bool ConfigManger::importScene()
{
    DataManager *model = DataManager::instance();
    if (!model || !m_sceneChooser)
        return false;

    // Without a unit, the file's data replaces the live parameters (slot -1) once it passes the
    // checks; no slot is chosen and nothing is reloaded afterwards.
    if (!unitConnected()) {
        const QString fileName = m_sceneChooser->chooseOpenFile(tr("Select a scene file to import ..."));
        if (fileName.isEmpty())
            return false;
        // The file is checked against the family's counts: a refusal stops here, while a count
        // mismatch only leads to a question.
        const SceneImport scene = checkSceneImport(fileName, {familyInputCount(), familyOutputCount()});
        if (!scene.accepted()) {
            qDebug("importScene(): %s refused: %s", qPrintable(fileName), qPrintable(scene.refusal));
            notice(refusalText(fileName, scene.refusal));
            return false;
        }
        // An empty countQuestion means the counts match and nothing is asked.
        if (!scene.countQuestion.isEmpty() && !agreeToCounts(fileName, scene.countQuestion))
            return false;
        notice(tr("Importing scene file ..."));
        pauseScaled(kBeforeWriteMs);
        const bool ok = model->writeScene(scene.data, -1);
        pauseScaled(kAfterWriteMs);
        notice(ok ? tr("Scene file imported successfully!") : tr("Scene file imported failed!"));
        return ok;
    }

    const int slot = m_sceneChooser->chooseSlot(tr("Import to scene ..."), true);
    if (slot < 0)
        return false;
    // Only the first chosen pair's data is written; its slot number is not read, and the slot
    // picked above is used.
    const QList<QPair<int, UCharBuffer>> chosen = m_sceneChooser->chooseSceneFiles(tr("Select scene file ..."), slot);
    if (chosen.isEmpty())
        return false;
    // The values are checked before the replacing question, so a bad scene is refused without the
    // user being asked anything.
    if (!acceptedValues(chosen.first().second, slot))
        return false;
    // The imported scene then plays: the slot is kept first, and the live
    // settings when no memory holds them.
    if (!LiveSettings::beforeReplacing(DSPDevice::instance(), {ReplacingStep::SceneImport, {slot}},
                                       tr("Load the preset into memory %1 and recall it?").arg(slotNumber(slot))))
        return false;
    notice(tr("Write data to scene %1 ...").arg(slotNumber(slot)));
    pauseScaled(kBeforeWriteMs);
    const bool ok = model->writeScene(chosen.first().second, slot);
    pauseScaled(kAfterWriteMs);
    if (!ok) {
        notice(tr("Write data to scene %1 failed !").arg(slotNumber(slot)));
        return false;
    }
    notice(tr("Write data to scene %1 success !").arg(slotNumber(slot)));
    // The slot is recalled only after a successful write; a failed reload makes the whole import
    // false even though the data is stored.
    return reloadAfterImport(model, slot);
}

bool ConfigManger::importAllScene()
{
    DataManager *model = DataManager::instance();
    if (!model || !m_sceneChooser)
        return false;
    // Importing into slots needs a unit; unlike importScene, there is no file-only path here.
    if (!unitConnected()) {
        notice(tr("No devices were found"));
        return false;
    }
    // With -1 the chooser decides each file's slot; each pair's first member is the slot that its
    // data is written to.
    const QList<QPair<int, UCharBuffer>> chosen = m_sceneChooser->chooseSceneFiles(tr("Select scene files ..."), -1);
    if (chosen.isEmpty())
        return false;

    // Example: with current scene 2, files for slots 0 and 2 set replacesCurrent, so the user is
    // asked before the live settings go; files for slots 0 and 1 only run the guard step.
    const int current = model->currentScene();
    bool replacesCurrent = false;
    for (const QPair<int, UCharBuffer> &scene : chosen)
        replacesCurrent = replacesCurrent || scene.first == current;
    // Only a file for the scene that plays replaces the live settings.
    const bool mayGoOn = replacesCurrent
        ? LiveSettings::beforeReplacing(DSPDevice::instance(), {ReplacingStep::PresetImport, {}, true},
                                        tr("Load the presets into their memories and recall memory %1?")
                                            .arg(slotNumber(current)))
        : guardStep({ReplacingStep::PresetImport, {}, true, true});
    if (!mayGoOn)
        return false;

    // currentWritten records a successful write to the playing slot, the only case that needs a
    // reload at the end.
    bool currentWritten = false;
    QList<int> failed;
    for (const QPair<int, UCharBuffer> &scene : chosen) {
        const int slot = scene.first;
        if (QuitWatch::isQuitting())
            break;
        // A unit pulled out meanwhile takes no more scenes.
        if (!unitConnected()) {
            // Once the unit is gone every remaining file is listed as failed, rather than the loop
            // stopping.
            failed.append(slot);
            continue;
        }
        // Each file's values are checked just before its write, so one bad file fails alone and
        // the others still go in.
        if (!acceptedValues(scene.second, slot)) {
            failed.append(slot);
            continue;
        }
        notice(tr("Write data to scene %1 ...").arg(slotNumber(slot)));
        pauseScaled(kBeforeWriteMs);
        const bool ok = model->writeScene(scene.second, slot);
        pauseScaled(kAfterWriteMs);
        if (ok) {
            notice(tr("Write data to scene %1 success !").arg(slotNumber(slot)));
            currentWritten = currentWritten || slot == current;
        } else {
            notice(tr("Write data to scene %1 failed !").arg(slotNumber(slot)));
            failed.append(slot);
        }
        // This pause follows every file that was written, whether the write succeeded or not, but
        // not files that were skipped.
        pauseScaled(kBetweenFilesMs);
    }
    pauseScaled(kBetweenFilesMs);
    notice(finishedText(tr("Import scene finished !"), failed));
    // The reload runs only if the playing slot was written and the unit is still there; a failed
    // reload makes the result false even when every write succeeded.
    if (currentWritten && unitConnected() && !reloadAfterImport(model, current))
        return false;
    return failed.isEmpty();
}
