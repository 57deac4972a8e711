#include "link/dspdevice.h"

#include <QEvent>

// First version: the interface with the live block only; the connection and
// the write queue follow once the transport is in.

namespace {
DSPDevice *g_device = nullptr;
}

DSPDevice::DSPDevice(QObject *parent)
    : QObject(parent)
    , m_micLevels(kMicPoints, 0.0)
{
    makeDefaultConfig(m_config);
    makeDefaultConfig(m_defaultConfig);
    g_device = this;
}

DSPDevice::~DSPDevice()
{
    if (g_device == this)
        g_device = nullptr;
}

DSPDevice *DSPDevice::instance() { return g_device; }
bool DSPDevice::isConnected() const { return false; }
quint32 DSPDevice::modelId() const { return m_config.modelId(); }
bool DSPDevice::writeMain(double, double, bool, bool) { return false; }
bool DSPDevice::writeChannelVolume(int, double, bool) { return false; }
bool DSPDevice::writeChannelDelay(int, double) { return false; }
bool DSPDevice::writeChannelPhase(int, double) { return false; }
bool DSPDevice::writeEqBypass(int, bool) { return false; }
bool DSPDevice::writeMixGain(int, int, double) { return false; }
bool DSPDevice::writeMixRouting(int, int) { return false; }
bool DSPDevice::writeBandFreq(int, int, int) { return false; }
bool DSPDevice::writeBandEnable(int, int, double) { return false; }
bool DSPDevice::writeBandKind(int, int, int) { return false; }
bool DSPDevice::writeBand(int, int, int, double, double, bool) { return false; }
bool DSPDevice::writeBandFull(int, int, int, double, double, double) { return false; }
bool DSPDevice::writeSpeakerType(int, int, int) { return false; }
bool DSPDevice::writeSource(int) { return false; }
bool DSPDevice::sceneCommand(int, int) { return false; }
bool DSPDevice::setCurrentScene(int) { return false; }
bool DSPDevice::readSceneData(UCharBuffer &, int) { return false; }
bool DSPDevice::writeSceneData(const UCharBuffer &, int) { return false; }
QVector<bool> DSPDevice::usedSceneSlots() const { return QVector<bool>(10, false); }
int DSPDevice::selectedSlot() const { return -1; }
void DSPDevice::setSelectedSlot(int slot) { m_selectedSlot = slot; }
bool DSPDevice::factoryReset() { return false; }
bool DSPDevice::queueWrite(CmdCode, const void *, int) { return false; }
bool DSPDevice::queueWriteAndWait(CmdCode, const void *, int) { return false; }
void DSPDevice::loadDspConfigs() {}
void DSPDevice::doDataRecieved(CmdCode, UCharBuffer) {}
void DSPDevice::doProgressChanged(CmdCode, int, int) {}
void DSPDevice::doUpgradeTimeout() {}
void DSPDevice::doCmdSendError(CmdCode) {}
void DSPDevice::closeDevice() {}
void DSPDevice::connectDevice() {}
void DSPDevice::readMicAmps() {}
void DSPDevice::notifyFreqSweepResult() {}
void DSPDevice::customEvent(QEvent *event) { QObject::customEvent(event); }
bool DSPDevice::validChannel(int) const { return false; }
bool DSPDevice::validInput(int) const { return false; }
bool DSPDevice::sendOutputRecord(int) { return false; }
bool DSPDevice::sendBand(int, int, const EqBand &) { return false; }
void DSPDevice::replaceDeletedCurrentScene(int) {}
void DSPDevice::failQueuedJobs() {}
