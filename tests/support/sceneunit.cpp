#include "support/sceneunit.h"

#include <QSignalSpy>
#include <QTest>

#include "link/datatransfer.h"
#include <QtEndian>

namespace {
constexpr int kLoadWaitMs = 10000;
}

SceneUnit::SceneUnit(bool connected)
{
    if (connected)
        unit.attach();
    session = std::make_unique<DSPDevice>();
    model = std::make_unique<DataManager>(session.get());
    if (connected) {
        QSignalSpy loaded(session.get(), &DSPDevice::dspParaLoaded);
        loaded.wait(kLoadWaitMs);
    }
}

SceneUnit::~SceneUnit()
{
    model.reset();
    session.reset();
}

bool SceneUnit::load(quint32 mask, int current, const QMap<int, QByteArray> &slotData)
{
    unit.setReplyLatencyMs(0);
    unit.clearFaults();
    for (int slot = 0; slot < DspLayout::kSceneSlotCount; ++slot) {
        const bool used = mask & (1u << slot);
        unit.setSceneSlot(slot, used ? slotData.value(slot, pattern(slot)) : QByteArray(DspLayout::kSceneDataSize, '\0'));
    }
    DspConfig block;
    makeDefaultConfig(block, 12, 8);
    block.setModelId(VirtualUnit::kDefaultModelId);
    block.setSceneMask(mask);
    block.setCurrentScene(current);
    unit.setConfig(block);
    QSignalSpy loaded(session.get(), &DSPDevice::dspParaLoaded);
    session->setSelectedSlot(-1);
    session->loadDspConfigs();
    if (!loaded.wait(kLoadWaitMs))
        return false;
    unit.clearReceivedPackets();
    return session->config().sceneMask() == mask;
}

QList<int> SceneUnit::slotsSent(CmdCode cmd) const
{
    QList<int> found;
    for (const UCharBuffer &packet : unit.receivedPackets()) {
        if (qFromLittleEndian<quint32>(packet.constData() + 12) == cmd)
            found.append(qFromLittleEndian<qint32>(packet.constData() + 16));
    }
    return found;
}

QList<CmdCode> SceneUnit::codesSent() const
{
    QList<CmdCode> codes;
    for (const UCharBuffer &packet : unit.receivedPackets())
        codes.append(qFromLittleEndian<quint32>(packet.constData() + 12));
    return codes;
}

QByteArray SceneUnit::pattern(int seed)
{
    QByteArray bytes(DspLayout::kSceneDataSize, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 13 + seed * 29 + 1) & 0xff);
    return bytes;
}
