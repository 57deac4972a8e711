#include "link/dspdevice.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QtDebug>

#include "app/qeventwaiter.h"
#include "link/waitscale.h"
#include "link/datatransfer.h"
#include "link/dspevents.h"
#include "link/dspsessionlimits.h"
#include "link/hiddevice.h"
#include "link/hidwatcher.h"
#include "link/sessionui.h"
#include "link/writejob.h"
#include "model/devmanager.h"

using namespace DspLayout;
using namespace DspSession;

namespace {
DSPDevice *g_device = nullptr;
}

int DspSession::outputCount()
{
    return DevManager::instance() ? DevManager::instance()->outputCount() : kChannelCount;
}

int DspSession::inputCount()
{
    return DevManager::instance() ? DevManager::instance()->inputCount() : kStartInputCount;
}

SessionUi *DspSession::ui()
{
    return SessionUi::current();
}

void DspSession::pause(int milliseconds)
{
    QEventWaiter waiter(WaitScale::scaled(milliseconds));
}

DSPDevice::DSPDevice(QObject *parent)
    : QObject(parent)
    , m_micLevels(kMicPoints, 0.0)
{
    g_device = this;
    makeDefaultConfig(m_config);
    makeDefaultConfig(m_defaultConfig);
    m_sweepTraces.resize(outputCount());

    loadTimer = new QTimer(this);
    loadTimer->setSingleShot(true);
    loadTimer->setInterval(WaitScale::scaled(kLoadDelayMs));
    // A coarse timer may fire 5 % early; the unit is given its full second.
    loadTimer->setTimerType(Qt::PreciseTimer);
    upgradeTimer = new QTimer(this);
    upgradeTimer->setSingleShot(true);
    upgradeTimer->setInterval(WaitScale::scaled(kUpgradeWatchdogMs));
    micTimer = new QTimer(this);
    micTimer->setInterval(kMicIntervalMs);
    sweepTimer = new QTimer(this);
    transfer = new DataTransfer(this);
    watcher = new HidWatcher(vendorId, productId);

    connect(transfer, &DataTransfer::dataRecieved, this, &DSPDevice::doDataRecieved);
    connect(transfer, &DataTransfer::progressChanged, this, &DSPDevice::doProgressChanged);
    connect(transfer, &DataTransfer::cmdSendError, this, &DSPDevice::doCmdSendError);
    connect(watcher, &HidWatcher::connected, this, &DSPDevice::connectDevice, Qt::QueuedConnection);
    connect(watcher, &HidWatcher::removed, this, &DSPDevice::closeDevice, Qt::QueuedConnection);
    connect(loadTimer, &QTimer::timeout, this, &DSPDevice::loadDspConfigs);
    connect(upgradeTimer, &QTimer::timeout, this, &DSPDevice::doUpgradeTimeout);
    connect(micTimer, &QTimer::timeout, this, &DSPDevice::readMicAmps);
    connect(sweepTimer, &QTimer::timeout, this, &DSPDevice::notifyFreqSweepResult);
    watchParameterLoads();

    // A unit plugged in before the program started.
    connectDevice();
}

DSPDevice::~DSPDevice()
{
    failQueuedJobs();
    delete watcher;
    // Stop the reader and writer before the last reference to the handle goes.
    delete transfer;
    transfer = nullptr;
    device.clear();
    if (g_device == this)
        g_device = nullptr;
}

DSPDevice *DSPDevice::instance()
{
    return g_device;
}

bool DSPDevice::isConnected() const
{
    return device && device->isOpen();
}

quint32 DSPDevice::modelId() const
{
    return m_config.modelId();
}

// ---- connection -------------------------------------------------------------

void DSPDevice::connectDevice()
{
    // A unit with several HID interfaces announces itself more than once.
    if (device)
        return;
    device = HidDevicePtr::create(vendorId, productId);
    if (!device->isOpen()) {
        device.clear();
        return;
    }
    if (!upgrading)
        ui()->dismissNotice();
    emit connectStateChanged();
    transfer->setDevice(device);
    loadTimer->start();
}

void DSPDevice::closeDevice()
{
    if (device) {
        transfer->clearRequests();
        device.clear();
        loadTimer->stop();
        failQueuedJobs();
        if (!upgrading)
            ui()->showNotice(tr("Device disconnected, waiting connect ..."), QString(), true);
    }
    emit connectStateChanged();
    transfer->setDevice(HidDeviceRef());
}

// ---- loading and replies ----------------------------------------------------

void DSPDevice::loadDspConfigs()
{
    if (upgrading)
        return;
    transfer->read(CMD_READ_CONFIG, kConfigSize, nullptr, false, kReadConfigTimeoutMs);
}

void DSPDevice::doDataRecieved(CmdCode cmd, UCharBuffer dat)
{
    if (cmd == CMD_READ_CONFIG) {
        if (dat.size() != kConfigSize) {
            qDebug("doDataRecieved(): parameter block of %d bytes ignored", int(dat.size()));
            return;
        }
        m_config.setBytes(QByteArray(reinterpret_cast<const char *>(dat.constData()), kConfigSize));
        if (m_selectedSlot < 0)
            m_selectedSlot = m_config.currentScene();
        emit dspParaLoaded();
    } else if (cmd == CMD_READ_MIC_LEVELS) {
        if (dat.size() < kMicReplyBytes)
            return;
        for (int k = 0; k < kMicLevelCount; ++k)
            m_micLevels[2 * k] = float(dat[kMicLevelOffset + k]) / 255.0f * 100.0f;
        for (int i = 1; i <= 61; i += 2)
            m_micLevels[i] = (m_micLevels[i - 1] + m_micLevels[i + 1]) / 2.0;
        m_micLevels[63] = (m_micLevels[61] + m_micLevels[62]) / 2.0;
        emit micSpectrumChanged();
    }
}

void DSPDevice::doProgressChanged(CmdCode cmd, int cur, int total)
{
    if (total <= 0)
        return;
    const int percent = int(qint64(cur) * 100 / total);
    const QString number = QString::number(percent);
    switch (cmd) {
    case CMD_READ_CONFIG:
        ui()->showNotice(tr("Loading ... %1%").arg(number), QString(), true);
        if (percent >= 100)
            ui()->closeNoticeLater(kLoadBoxCloseMs);
        break;
    case CMD_SCENE_READ:
        ui()->showNotice(tr("Reading ... %1%").arg(number), QString(), true);
        if (percent >= 100)
            ui()->closeNoticeLater(kLoadBoxCloseMs);
        break;
    case CMD_SCENE_WRITE:
        ui()->showNotice(tr("Writing ... %1%").arg(number), QString(), true);
        if (percent >= 100)
            ui()->closeNoticeLater(kSceneWriteBoxCloseMs);
        break;
    case CMD_UPGRADE_SEND_APP:
    case CMD_REMOTE_SEND_APP:
        ui()->showNotice(cmd == CMD_UPGRADE_SEND_APP ? tr("Sending app ... %1%").arg(number)
                                                     : tr("Sending Remote app ... %1%").arg(number),
                         tr("Upgrading"), false);
        if (percent >= 100) {
            upgradeTimer->stop();
            ui()->closeNoticeLater(kUpgradeBoxCloseMs);
        } else {
            upgradeTimer->start();
        }
        break;
    default:
        break;
    }
}

void DSPDevice::doUpgradeTimeout()
{
    m_upgradeTimedOut = true;
    ui()->showNotice(tr("Upgrade timeout, please re-plug the USB, and then try to upgrade again!"), QString(),
                     true);
}

void DSPDevice::doCmdSendError(CmdCode cmd)
{
    qDebug("doCmdSendError(): cmd=%#x @@@@@@@@@@@@@@@", cmd);
}

void DSPDevice::readMicAmps()
{
    if (upgrading || !isConnected())
        return;
    transfer->read(CMD_READ_MIC_LEVELS, kMicReplyBytes, nullptr, false, kMicTimeoutMs);
}

void DSPDevice::notifyFreqSweepResult()
{
    if (sweepChannel < 0) {
        sweepTimer->stop();
        return;
    }
    emit freqSweepChanged();
}

// ---- write queue ------------------------------------------------------------

bool DSPDevice::queueWrite(CmdCode cmd, const void *data, int count)
{
    if (!device)
        return false;
    writeQueue.append(WriteJob::create(cmd, data, count));
    QCoreApplication::postEvent(this, new QEvent(DSP_WRITE_QUEUE_EVENT));
    return true;
}

bool DSPDevice::queueWriteAndWait(CmdCode cmd, const void *data, int count)
{
    if (!device)
        return false;
    const QSharedPointer<WriteJob> job = WriteJob::create(cmd, data, count);
    writeQueue.append(job);
    QCoreApplication::postEvent(this, new QEvent(DSP_WRITE_QUEUE_EVENT));
    // Every change of the table happens inside an event, so waiting for the
    // next event instead of spinning loses nothing.
    while (WriteJob::isPending(job->id))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return job->result;
}

void DSPDevice::customEvent(QEvent *event)
{
    if (event->type() != DSP_WRITE_QUEUE_EVENT) {
        QObject::customEvent(event);
        return;
    }
    // A wake-up that arrives while a send waits: the running worker below
    // takes its job once the send is done.
    if (WriteJob::busy)
        return;
    while (!writeQueue.isEmpty() && device) {
        WriteJob::busy = true;
        const QSharedPointer<WriteJob> job = writeQueue.takeFirst();
        job->result = transfer->write(job->cmd, job->payload.constData(), int(job->payload.size()), false,
                                      kWriteTimeoutMs);
        WriteJob::finish(job->id);
        WriteJob::busy = false;
    }
}

void DSPDevice::failQueuedJobs()
{
    // Without a unit nothing will ever send them: fail them now, so callers
    // waiting in queueWriteAndWait return false at once.
    for (const QSharedPointer<WriteJob> &job : qAsConst(writeQueue)) {
        job->result = false;
        WriteJob::finish(job->id);
    }
    writeQueue.clear();
}
