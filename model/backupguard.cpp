/*
 * Guards each step that replaces settings with a backup. beforeReplacing gathers what the step
 * will replace through collect, passes it to the BackupStore to write, and on any failure lets
 * failed decide from the two flags whether the step goes on. The guard registers itself with the
 * device when constructed, and the device then calls it before each such step. The device pointer
 * is a QPointer, so a device destroyed first leaves it null instead of dangling.
 */
#include "model/backupguard.h"

#include "link/dspdevice.h"
#include "link/sessionui.h"
#include "model/devmanager.h"
#include "unitdata/dspconfig.h"

BackupGuard::BackupGuard(DSPDevice *device, const QString &root)
    : device(device)
    , m_store(root)
{
    device->setStepGuard(this);
}

BackupGuard::~BackupGuard()
{
    // Another guard may have been installed since this one, so only this guard's own registration
    // is cleared.
    if (device && device->stepGuard() == this)
        device->setStepGuard(nullptr);
}

// The key is stored in the backup's description, and BackupStore::reasonText turns it back into
// words. A key that has no text in that table is shown as it stands.
QString BackupGuard::reasonKey(ReplacingStep step)
{
    switch (step) {
    case ReplacingStep::FactoryReset: return QStringLiteral("factory-reset");
    case ReplacingStep::FirmwareUpgrade: return QStringLiteral("firmware-upgrade");
    case ReplacingStep::RemoteFirmwareUpgrade: return QStringLiteral("remote-upgrade");
    case ReplacingStep::SceneImport: return QStringLiteral("scene-import");
    case ReplacingStep::PresetImport: return QStringLiteral("preset-import");
    case ReplacingStep::SceneDelete: return QStringLiteral("scene-delete");
    case ReplacingStep::ResetAll: return QStringLiteral("reset-all");
    case ReplacingStep::ResetAllEq: return QStringLiteral("reset-all-eq");
    case ReplacingStep::SendOfflineEdits: return QStringLiteral("send-offline-edits");
    case ReplacingStep::LoadUnitSettings: return QStringLiteral("load-unit-settings");
    case ReplacingStep::FilterImport: return QStringLiteral("filter-import");
    case ReplacingStep::RestoreBackup: return QStringLiteral("restore-backup");
    case ReplacingStep::RestoreFile: return QStringLiteral("restore-file");
    case ReplacingStep::SceneRecall: return QStringLiteral("scene-recall");
    case ReplacingStep::AutoTune: return QStringLiteral("auto-tune");
    }
    return QString();
}

bool BackupGuard::collect(const ReplacedData &what, BackupContent &content, QString *error)
{
    // A block passed with the step is backed up in place of the device's present configuration. A
    // model id of zero in it falls back to the device's.
    const DspConfig &live = what.block ? *what.block : device->config();
    content.reasonKey = reasonKey(what.step);
    content.modelId = live.modelId() ? live.modelId() : device->modelId();
    content.version = live.version();
    const DevManager *registry = DevManager::instance();
    // Without the registry, the counts fall back to 8 inputs and 12 outputs, which are written
    // into each scene file.
    content.inputs = registry ? registry->inputCount() : 8;
    content.outputs = registry ? registry->outputCount() : 12;
    if (what.liveBlock)
        content.liveBlock = live.bytes();

    // Only slots that hold a scene have anything to lose.
    const QVector<bool> used = device->usedSceneSlots();
    QList<int> toRead;
    // Used slots 0 and 2 with scenes {2, 5} read only slot 2, since slot 5 holds nothing.
    for (int slot = 0; slot < used.size(); ++slot) {
        if (used.at(slot) && (what.allSlots || what.scenes.contains(slot)))
            toRead.append(slot);
    }
    SessionUi *ui = SessionUi::current();
    bool read = false;
    for (int slot : std::as_const(toRead)) {
        // A slot the session has just read or written need not be read again.
        const QByteArray known = device->knownSceneData(slot);
        if (!known.isEmpty()) {
            content.scenes.insert(slot, UCharBuffer(known.cbegin(), known.cend()));
            continue;
        }
        // The notice is shown before each read from the unit and dismissed once after the last
        // one, only if some read happened.
        ui->showNotice(tr("Backing up scene %1 ...").arg(slot + 1), QString(), false);
        read = true;
        UCharBuffer data;
        if (!device->readSceneData(data, slot)) {
            *error = tr("scene %1 could not be read from the unit").arg(slot + 1);
            return false;
        }
        content.scenes.insert(slot, data);
    }
    if (read)
        ui->dismissNotice();
    return true;
}

// Returns whether the step may go on: yes when told to go on without a backup, no when nobody is
// to be asked, otherwise the person's answer.
bool BackupGuard::failed(const QString &why)
{
    const QString text = tr("No backup could be kept of what this step replaces: %1").arg(why);
    SessionUi *ui = SessionUi::current();
    if (goOnWithout) {
        ui->showNotice(text + QLatin1Char('\n') + tr("Going on without a backup."), QString(), true);
        return true;
    }
    if (!askToGoOn) {
        ui->showNotice(text + QLatin1Char('\n') + tr("Nothing was changed."), QString(), true);
        return false;
    }
    return ui->askChoice(text + QLatin1Char('\n') + tr("Nothing has been changed yet. Go on without a backup?"),
                         tr("Go on without a backup"), tr("Stop"));
}

bool BackupGuard::beforeReplacing(const ReplacedData &what)
{
    // Without a unit nothing of the unit's is replaced.
    if (!device || !device->isConnected())
        return true;
    BackupContent content;
    QString why;
    if (!collect(what, content, &why))
        return failed(why);
    // With nothing to keep (no live block asked for and no used slot covered), the step goes on
    // without touching the store.
    if (content.liveBlock.isEmpty() && content.scenes.isEmpty())
        return true;
    BackupEntry written;
    if (!m_store.save(content, &written, &why))
        return failed(why);
    // The written entry may be an existing backup that the store found identical, not a new
    // folder.
    last = written;
    return true;
}
