#include "link/dspdevice.h"

#include <QTimer>
#include <QtDebug>
#include <algorithm>

#include "link/datatransfer.h"
#include "link/dspsessionlimits.h"
#include "link/payloads.h"
#include "link/sessionui.h"

using namespace DspLayout;
using namespace DspSession;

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
    if (!queueWriteAndWait(cmd, payload.constData(), int(payload.size())))
        return false;
    switch (operation) {
    case SceneSave:
        m_config.setCurrentScene(slot);
        m_config.setSceneMask(m_config.sceneMask() | (1u << slot));
        m_selectedSlot = slot;
        break;
    case SceneRecall:
        m_selectedSlot = slot;
        break;
    case SceneDelete:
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

    pause(kSceneSettleMs);
    const UCharBuffer payload = slotPayload(replacement);
    queueWrite(CMD_SET_CURRENT_SCENE, payload.constData(), int(payload.size()));
    m_config.setCurrentScene(replacement);
    pause(kSceneSettleMs);
    if (sceneCommand(SceneRecall, replacement))
        QTimer::singleShot(kLoadDelayMs, this, &DSPDevice::loadDspConfigs);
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
    const UCharBuffer payload = slotPayload(slot);
    if (!queueWriteAndWait(CMD_SCENE_SELECT, payload.constData(), int(payload.size()))) {
        ui()->showNotice(tr("Send request failed !"), QString(), true);
        return false;
    }
    pause(kSceneSettleMs);
    if (!isConnected() || !transfer->read(CMD_SCENE_READ, kSceneDataSize, buffer.data(), false, kSceneTimeoutMs)) {
        ui()->showNotice(tr("Read data failed !"), QString(), true);
        return false;
    }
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
    const UCharBuffer payload = slotPayload(slot);
    if (!queueWriteAndWait(CMD_SCENE_SELECT, payload.constData(), int(payload.size()))) {
        ui()->showNotice(tr("Send request failed !"), QString(), true);
        return false;
    }
    pause(kSceneWriteSettleMs);
    if (isConnected() && transfer->write(CMD_SCENE_WRITE, data.constData(), kSceneDataSize, false, kSceneTimeoutMs)) {
        m_config.setSceneMask(m_config.sceneMask() | (1u << slot));
        return true;
    }
    ui()->showNotice(tr("Write data failed !"), QString(), true);
    return false;
}

// ---- factory reset ----------------------------------------------------------

bool DSPDevice::factoryReset()
{
    if (!ui()->askQuestion(tr("The device will be restored to the factory settings and all configurations "
                              "will be erased. Do you want to continue?")))
        return false;
    if (!queueWriteAndWait(CMD_FACTORY_RESET, nullptr, 0)) {
        ui()->showNotice(tr("Factory reset failed !"), QString(), true);
        return false;
    }
    ui()->showNotice(tr("Factory reseting, please wait ..."), QString(), false);
    pause(kResetNoticeMs);
    ui()->showNotice(tr("Factory reset success !"), QString(), true);
    pause(kResetSuccessMs);
    const UCharBuffer payload = slotPayload(0);
    if (!queueWriteAndWait(CMD_SCENE_RECALL, payload.constData(), int(payload.size())))
        return false;
    m_selectedSlot = 0;
    loadDspConfigs();
    return true;
}
