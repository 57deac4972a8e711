#include "support/unitfixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <cstring>

#include "link/dspdevice.h"
#include "link/waitscale.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "unitdata/dspconfig.h"
#include "sim/virtualunit.h"
#include "support/scriptedsessionui.h"

namespace {
constexpr int kLoadTimeoutMs = 10000;
constexpr int kCommandOffset = 12;
constexpr int kPayloadOffset = 16;
constexpr int kPayloadSize = 48;
}

qint32 UnitFixture::Sent::word(int index) const
{
    return qFromLittleEndian<qint32>(payload.constData() + 4 * index);
}

float UnitFixture::Sent::value(int index) const
{
    const quint32 bits = qFromLittleEndian<quint32>(payload.constData() + 4 * index);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

UnitFixture::UnitFixture()
{
    WaitScale::setFactor(0.01);
    m_ui = std::make_unique<ScriptedSessionUi>();
    m_registry = std::make_unique<DevManager>();
    m_unit = std::make_unique<VirtualUnit>();
    DspConfig block;
    makeDefaultConfig(block, 12, 8);
    block.setModelId(VirtualUnit::kDefaultModelId);
    m_unit->setConfig(block);
    m_unit->attach();
    m_session = std::make_unique<DSPDevice>();
    m_model = std::make_unique<DataManager>(m_session.get());
    QSignalSpy loaded(m_model.get(), &DataManager::dspParamLoaded);
    loaded.wait(kLoadTimeoutMs);
    m_unit->clearReceivedPackets();
}

UnitFixture::~UnitFixture()
{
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
    m_unit->clearReceivedPackets();
    return ok;
}

QList<UnitFixture::Sent> UnitFixture::sent()
{
    // A harmless command: once the unit has it, everything queued before it arrived.
    const qint32 source = m_session->config().source();
    m_session->queueWrite(CMD_SET_SOURCE, &source, 4);
    QList<Sent> out;
    const bool arrived = QTest::qWaitFor([&] {
        const QList<UCharBuffer> packets = m_unit->receivedPackets();
        if (packets.isEmpty())
            return false;
        const UCharBuffer &last = packets.last();
        return qFromLittleEndian<quint32>(last.constData() + kCommandOffset) == CMD_SET_SOURCE;
    }, kLoadTimeoutMs);
    if (!arrived)
        qWarning("UnitFixture::sent(): the unit did not receive the marker");
    for (const UCharBuffer &p : m_unit->receivedPackets()) {
        const QByteArray bytes(reinterpret_cast<const char *>(p.constData()), int(p.size()));
        out.append({qFromLittleEndian<quint32>(bytes.constData() + kCommandOffset), bytes.mid(kPayloadOffset, kPayloadSize)});
    }
    m_unit->clearReceivedPackets();
    if (!out.isEmpty() && out.last().cmd == CMD_SET_SOURCE)
        out.removeLast();
    return out;
}

QList<UnitFixture::BandPacket> UnitFixture::sentBands()
{
    QList<BandPacket> out;
    for (const Sent &s : sent()) {
        if (s.cmd != CMD_SET_EQ_BAND && s.cmd != CMD_SET_HIGH_PASS && s.cmd != CMD_SET_LOW_PASS)
            continue;
        out.append({s.cmd, s.word(0), s.word(1), s.value(4), s.value(5), s.value(6), s.value(7)});
    }
    return out;
}

void UnitFixture::clear()
{
    sent();
}
