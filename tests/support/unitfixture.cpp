/*
 * Builds a scripted UI, a device registry, a virtual unit holding a given config, a session and a
 * model, in that order, and then waits for the model to load. load() swaps the unit's config and
 * reloads. sent() pushes a marker command through the session's write queue and returns what the
 * unit received. sentBands() and clear() both build on sent().
 */
#include "support/unitfixture.h"

#include <QSignalSpy>
#include <QTest>

#include "link/dspdevice.h"
#include "link/waitscale.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "unitdata/dspconfig.h"
#include "sim/virtualunit.h"
#include "support/scriptedsessionui.h"

namespace {
constexpr int kLoadTimeoutMs = 10000;
}

DspConfig UnitFixture::defaultBlock()
{
    DspConfig block;
    makeDefaultConfig(block, 12, 8);
    block.setModelId(VirtualUnit::kDefaultModelId);
    return block;
}

UnitFixture::UnitFixture(const DspConfig &start)
{
    WaitScale::setFactor(0.01);
    // The scripted UI comes first, so it is installed as the current UI before the session exists.
    m_ui = std::make_unique<ScriptedSessionUi>();
    m_registry = std::make_unique<DevManager>();
    m_unit = std::make_unique<VirtualUnit>();
    m_unit->setConfig(start);
    m_unit->attach();
    m_session = std::make_unique<DSPDevice>();
    m_model = std::make_unique<DataManager>(m_session.get());
    QSignalSpy loaded(m_model.get(), &DataManager::dspParamLoaded);
    // A constructor cannot fail a test, so the result is kept for loadedAtStart().
    m_loadedAtStart = loaded.wait(kLoadTimeoutMs);
    // The loading traffic is dropped so that the first sent() starts empty.
    m_unit->clearReceivedPackets();
}

UnitFixture::~UnitFixture()
{
    // Everything is taken down in the reverse order of construction.
    m_model.reset();
    m_session.reset();
    m_unit.reset();
    m_registry.reset();
    m_ui.reset();
}

bool UnitFixture::load(const DspConfig &block)
{
    m_unit->setConfig(block);
    QSignalSpy loaded(m_model.get(), &DataManager::dspParamLoaded);
    m_session->loadDspConfigs();
    const bool ok = loaded.wait(kLoadTimeoutMs);
    // The record is cleared even when the load timed out.
    m_unit->clearReceivedPackets();
    return ok;
}

QList<SentPackets::Sent> UnitFixture::sent()
{
    // A harmless command: once the unit has it, everything queued before it arrived.
    const qint32 source = m_session->config().source();
    m_session->queueWrite(CMD_SET_SOURCE, &source, 4);
    // Waits until the marker is the last code received. On timeout, the packets received so far
    // are still returned, after a warning.
    const bool arrived = QTest::qWaitFor([&] {
        const QList<CmdCode> codes = SentPackets::sentCodes(*m_unit);
        return !codes.isEmpty() && codes.last() == CMD_SET_SOURCE;
    }, kLoadTimeoutMs);
    if (!arrived)
        qWarning("UnitFixture::sent(): the unit did not receive the marker");
    QList<SentPackets::Sent> out = SentPackets::sentPackets(*m_unit);
    m_unit->clearReceivedPackets();
    // Only a trailing marker is removed, so a CMD_SET_SOURCE the test sent earlier stays in the
    // list.
    if (!out.isEmpty() && out.last().cmd == CMD_SET_SOURCE)
        out.removeLast();
    return out;
}

QList<UnitFixture::BandPacket> UnitFixture::sentBands()
{
    QList<BandPacket> out;
    for (const SentPackets::Sent &s : sent()) {
        if (s.cmd != CMD_SET_EQ_BAND && s.cmd != CMD_SET_HIGH_PASS && s.cmd != CMD_SET_LOW_PASS)
            continue;
        // Channel and band are ints at payload bytes 0 and 4; enable, freq, gain and q are floats
        // at bytes 16, 20, 24 and 28.
        out.append({s.cmd, s.intAt(0), s.intAt(4), s.floatAt(16), s.floatAt(20), s.floatAt(24), s.floatAt(28)});
    }
    return out;
}

void UnitFixture::clear()
{
    // Draining through sent() waits for the queued writes, so none of them shows up in the next
    // sent().
    sent();
}
