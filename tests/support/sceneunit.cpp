/*
 * Sets up a virtual unit with a DSPDevice session and a DataManager model on it, and lets tests
 * give the unit a scene-slot state and then read back which slots later commands named. load()
 * fills the slots and the config, reloads the session and clears the unit's record. slotsSent()
 * and codesSent() then decode only the packets sent after that.
 */
#include "support/sceneunit.h"

#include <QSignalSpy>
#include <QTest>

#include "link/datatransfer.h"
#include "support/sentpackets.h"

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
    // The model was built on the session's pointer, so it is destroyed first.
    model.reset();
    session.reset();
}

bool SceneUnit::load(quint32 mask, int current, const QMap<int, QByteArray> &slotData)
{
    unit.setReplyLatencyMs(0);
    unit.clearFaults();
    for (int slot = 0; slot < DspLayout::kSceneSlotCount; ++slot) {
        // Bit n of mask marks slot n as used. Mask 0b101 fills slots 0 and 2 with pattern(0) and
        // pattern(2), unless slotData has an entry for that slot, and zero-fills the rest.
        const bool used = mask & (1u << slot);
        unit.setSceneSlot(slot, used ? slotData.value(slot, pattern(slot)) : QByteArray(DspLayout::kSceneDataSize, '\0'));
    }
    DspConfig block;
    makeDefaultConfig(block, 12, 8);
    block.setModelId(VirtualUnit::kDefaultModelId);
    block.setSceneMask(mask);
    block.setCurrentScene(current);
    unit.setConfig(block);
    // The spy must exist before loadDspConfigs(), so that a signal emitted during the call is not
    // missed.
    QSignalSpy loaded(session.get(), &DSPDevice::dspParaLoaded);
    session->setSelectedSlot(-1);
    session->loadDspConfigs();
    if (!loaded.wait(kLoadWaitMs))
        return false;
    // Clearing here keeps the loading traffic out of slotsSent() and codesSent().
    unit.clearReceivedPackets();
    // Succeeds only when the load arrived and the session read back the same mask.
    return session->config().sceneMask() == mask;
}

QList<int> SceneUnit::slotsSent(CmdCode cmd) const
{
    QList<int> found;
    // The slot is the first little-endian int of each payload.
    for (const SentPackets::Sent &packet : SentPackets::sentWith(unit, cmd))
        found.append(packet.intAt(0));
    return found;
}

QList<CmdCode> SceneUnit::codesSent() const
{
    return SentPackets::sentCodes(unit);
}

QByteArray SceneUnit::pattern(int seed)
{
    // Imports refuse values a unit does not take, so the scenes vary only
    // inside the limits: volume, delay and every band's gain by seed.
    DspConfig block;
    makeDefaultConfig(block, 12, 8);
    for (int ch = 0; ch < DspLayout::kChannelCount; ++ch) {
        // For seed 4 and channel 2: volume is -(30 % 41) = -30, delay is (14 % 101) / 10 = 1.4,
        // and band 0's gain is 22 % 31 - 18 = 4. Over all seeds, volume runs 0 to -40, delay 0.0
        // to 10.0 and gain -18 to 12.
        block.setVolume(ch, float(-((seed * 7 + ch) % 41)));
        block.setDelay(ch, float((seed * 3 + ch) % 101) / 10.0f);
        for (int band = 0; band < DspLayout::kEqBandCount; ++band) {
            EqBand b = block.band(ch, band);
            b.gain = float((seed * 5 + ch + band) % 31 - 18);
            block.setBand(ch, band, b);
        }
    }
    return block.sceneData();
}
