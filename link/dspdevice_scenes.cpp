#include "link/dspdevice.h"

#include <QTimer>
#include <QtDebug>
#include <algorithm>

#include "link/datatransfer.h"
#include "link/dspsessionlimits.h"
#include "link/payloads.h"
#include "link/sessionui.h"
#include "link/waitscale.h"
#include "link/writejob.h"

using namespace DspLayout;
using namespace DspSession;

bool DSPDevice::guardStep(const ReplacedData &what)
{
    // A step on a unit whose parameters could not be read would go by a
    // block that is not the unit's, and its backup would hold that block.
    if (unread && isConnected()) {
        ui()->showNotice(unreadReason(), QString(), true);
        return false;
    }
    return !m_stepGuard || m_stepGuard->beforeReplacing(what);
}

bool DSPDevice::sceneCommand(int operation, int slot)
{
    if (!validSlot(slot))
        return false;
    CmdCode cmd;
    switch (operation) {
    case SceneSave: cmd = CMD_SCENE_SAVE; break;
    case SceneRecall: cmd = CMD_SCENE_RECALL; break;
    case SceneDelete: cmd = CMD_SCENE_DELETE; break;
    default: return false;
    }
    const UCharBuffer payload = slotPayload(slot);
    // The unit saves what it plays once the writes queued before have gone out.
    const QByteArray saved = m_config.sceneData();
    if (!queueWriteAndWait(cmd, payload.constData(), int(payload.size())))
        return false;
    switch (operation) {
    case SceneSave:
        m_knownScenes.insert(slot, saved);
        m_config.setCurrentScene(slot);
        m_config.setSceneMask(m_config.sceneMask() | (1u << slot));
        m_selectedSlot = slot;
        break;
    case SceneRecall:
        m_selectedSlot = slot;
        m_recalledSlot = slot;
        emit settingsReplaced();
        break;
    case SceneDelete:
        m_knownScenes.remove(slot);
        m_config.setSceneMask(m_config.sceneMask() & ~(1u << slot));
        if (m_selectedSlot == slot)
            m_selectedSlot = -1;
        if (slot == m_config.currentScene())
            replaceDeletedCurrentScene(slot);
        break;
    }
    return true;
}

void DSPDevice::replaceDeletedCurrentScene(int deleted)
{
    // The nearest occupied slot below, else the nearest above.
    const quint32 mask = m_config.sceneMask();
    int replacement = -1;
    for (int n = deleted - 1; n >= 0 && replacement < 0; --n)
        if (mask & (1u << n))
            replacement = n;
    for (int n = deleted + 1; n <= kSceneSlotMax && replacement < 0; ++n)
        if (mask & (1u << n))
            replacement = n;
    if (replacement < 0)
        return;

    // A program that quits meanwhile leaves the unit's scenes as they are.
    if (!pause(kSceneSettleMs))
        return;
    const UCharBuffer payload = slotPayload(replacement);
    queueWrite(CMD_SET_CURRENT_SCENE, payload.constData(), int(payload.size()));
    m_config.setCurrentScene(replacement);
    if (!pause(kSceneSettleMs))
        return;
    // The recalled scene's parameters are read a second later, on the load
    // timer: the load is due from now on (isLoadingParameters), a
    // disconnection cancels it, and tests shorten its wait.
    if (sceneCommand(SceneRecall, replacement))
        loadTimer->start();
}

bool DSPDevice::setCurrentScene(int slot)
{
    if (!validSlot(slot))
        return false;
    const UCharBuffer payload = slotPayload(slot);
    queueWrite(CMD_SET_CURRENT_SCENE, payload.constData(), int(payload.size()));
    m_config.setCurrentScene(slot);
    return true;
}

QVector<bool> DSPDevice::usedSceneSlots() const
{
    QVector<bool> used(kSceneSlotCount);
    const quint32 mask = m_config.sceneMask();
    for (int i = 0; i < kSceneSlotCount; ++i)
        used[i] = (mask & (1u << i)) != 0;
    return used;
}

int DSPDevice::selectedSlot() const
{
    if (validSlot(m_selectedSlot) && (m_config.sceneMask() & (1u << m_selectedSlot)))
        return m_selectedSlot;
    return -1;
}

void DSPDevice::setSelectedSlot(int slot)
{
    m_selectedSlot = slot;
}

bool DSPDevice::readSceneData(UCharBuffer &buffer, int slot)
{
    buffer.resize(kSceneDataSize);
    if (!isConnected() || slot < 0) {
        std::copy_n(reinterpret_cast<const unsigned char *>(m_config.constData()), kSceneDataSize,
                    buffer.begin());
        return isConnected();
    }
    if (!validSlot(slot))
        return false;
    // Select, settle and read are one job: no other exchange, not even
    // another slot's select, comes between them.
    const QSharedPointer<WriteJob> job = WriteJob::create();
    job->addWrite(CMD_SCENE_SELECT, slotPayload(slot), kWriteTimeoutMs);
    job->addPause(WaitScale::scaled(kSceneSettleMs));
    job->addRead(CMD_SCENE_READ, kSceneDataSize, kSceneTimeoutMs);
    if (!runAndWait(job) || job->readData.size() != kSceneDataSize) {
        ui()->showNotice(job->failedStep <= 0 ? tr("Send request failed !") : tr("Read data failed !"), QString(),
                         true);
        return false;
    }
    std::copy(job->readData.cbegin(), job->readData.cend(), buffer.begin());
    m_knownScenes.insert(slot, QByteArray(reinterpret_cast<const char *>(buffer.constData()), kSceneDataSize));
    return true;
}

bool DSPDevice::writeSceneData(const UCharBuffer &data, int slot)
{
    if (data.size() != kSceneDataSize || slot > kSceneSlotMax) {
        qDebug("writeSceneData(): %d bytes for slot %d refused", int(data.size()), slot);
        return false;
    }
    if (slot < 0) {
        m_config.setSceneData(QByteArray(reinterpret_cast<const char *>(data.constData()), kSceneDataSize));
        emit dspParaLoaded();
        return true;
    }
    const QSharedPointer<WriteJob> job = WriteJob::create();
    job->addWrite(CMD_SCENE_SELECT, slotPayload(slot), kWriteTimeoutMs);
    job->addPause(WaitScale::scaled(kSceneWriteSettleMs));
    job->addWrite(CMD_SCENE_WRITE, data, kSceneTimeoutMs);
    if (runAndWait(job)) {
        m_config.setSceneMask(m_config.sceneMask() | (1u << slot));
        m_knownScenes.insert(slot, QByteArray(reinterpret_cast<const char *>(data.constData()), kSceneDataSize));
        return true;
    }
    // Part of the scene may have reached the slot.
    m_knownScenes.remove(slot);
    ui()->showNotice(job->failedStep <= 0 ? tr("Send request failed !") : tr("Write data failed !"), QString(),
                     true);
    return false;
}

// ---- factory reset ----------------------------------------------------------

bool DSPDevice::factoryReset()
{
    if (!ui()->askQuestion(tr("The device will be restored to the factory settings and all configurations "
                              "will be erased. A backup of the settings and of every memory is kept first. "
                              "Do you want to continue?")))
        return false;
    // The reset erases every scene memory as well as the live settings.
    if (!guardStep({ReplacingStep::FactoryReset, {}, true, true}))
        return false;
    // The reset, the unit's time to restore itself and the recall of slot 0
    // are one job: no edit reaches the unit in between.
    const QSharedPointer<WriteJob> job = WriteJob::create();
    job->addWrite(CMD_FACTORY_RESET, UCharBuffer(), kWriteTimeoutMs);
    job->addPause(WaitScale::scaled(kResetNoticeMs), [this] {
        ui()->showNotice(tr("Factory resetting, please wait ..."), QString(), false);
    });
    job->addPause(WaitScale::scaled(kResetSuccessMs), [this] {
        ui()->showNotice(tr("Factory reset success !"), QString(), true);
    });
    job->addWrite(CMD_SCENE_RECALL, slotPayload(0), kWriteTimeoutMs);
    const bool ok = runAndWait(job);
    // Once the unit has taken the reset, its settings are gone, recalled or not.
    if (ok || job->failedStep > 0) {
        m_knownScenes.clear();
        m_recalledSlot = ok ? 0 : -1;
        emit settingsReplaced();
    }
    if (!ok) {
        if (job->failedStep <= 0)
            ui()->showNotice(tr("Factory reset failed !"), QString(), true);
        return false;
    }
    m_selectedSlot = 0;
    loadDspConfigs();
    return true;
}
