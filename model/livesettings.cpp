/*
 * Before a step replaces the live settings, finds whether any memory already holds them and, if
 * none does, asks the person first and has the device keep the live block as a backup.
 * memoryHolding compares the live scene bytes with every used memory the session has seen, and
 * reads the unit's current scene only when its contents are still unknown. beforeReplacing turns
 * that answer into the liveBlock flag of what the guard keeps.
 */
#include "model/livesettings.h"

#include "link/dspdevice.h"
#include "link/sessionui.h"
#include "unitdata/uchar_buffer.h"

int LiveSettings::memoryHolding(DSPDevice *device)
{
    if (!device || !device->isConnected())
        return -1;
    const QByteArray live = device->config().sceneData();
    const QVector<bool> used = device->usedSceneSlots();
    for (int slot = 0; slot < used.size(); ++slot) {
        if (used.at(slot) && device->knownSceneData(slot) == live)
            return slot;
    }
    const int current = device->config().currentScene();
    // A read is tried only for the current scene, and only when it is a used slot the session has
    // not yet seen.
    if (current < 0 || current >= used.size() || !used.at(current) || !device->knownSceneData(current).isEmpty())
        return -1;
    SessionUi *ui = SessionUi::current();
    ui->showNotice(tr("Comparing the current settings with memory %1 ...").arg(current + 1), QString(), false);
    UCharBuffer stored;
    const bool read = device->readSceneData(stored, current);
    ui->dismissNotice();
    // A memory that cannot be read holds nothing the step can count on.
    return read && device->knownSceneData(current) == live ? current : -1;
}

QString LiveSettings::question(const QString &action)
{
    return tr("The current settings are not stored in any memory. %1 A backup is kept.").arg(action);
}

bool LiveSettings::beforeReplacing(DSPDevice *device, ReplacedData what, const QString &action)
{
    if (!device || !device->isConnected())
        return true;
    const bool stored = memoryHolding(device) >= 0;
    if (!stored
        && !SessionUi::current()->askChoice(question(action), tr("Go on"), tr("Cancel")))
        return false;
    what.liveBlock = !stored;
    // With nothing to keep, no guard step is taken.
    if (!what.liveBlock && !what.allSlots && what.scenes.isEmpty())
        return true;
    return device->guardStep(what);
}
