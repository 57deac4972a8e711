#include "link/dspdevice.h"

#include <atomic>

#include <QTimer>
#include <QtDebug>

#include "link/qeventwaiter.h"
#include "link/waitscale.h"
#include "link/datatransfer.h"
#include "link/configloadinterceptor.h"
#include "link/firmwareupgrade.h"
#include "link/dspsessionlimits.h"
#include "link/hiddevice.h"
#include "link/hidwatcher.h"
#include "link/sessionui.h"
#include "link/upgradeinfo.h"
#include "link/writejob.h"
#include "link/writequeue.h"

using namespace DspLayout;
using namespace DspSession;

namespace {
DSPDevice *g_device = nullptr;
}

namespace {
std::atomic<int> g_outputCount(kChannelCount);
std::atomic<int> g_inputCount(kStartInputCount);
}

int DspSession::outputCount()
{
    return g_outputCount.load();
}

int DspSession::inputCount()
{
    return g_inputCount.load();
}

void DspSession::setChannelCounts(int outputs, int inputs)
{
    g_outputCount.store(outputs);
    g_inputCount.store(inputs);
}

SessionUi *DspSession::ui()
{
    return SessionUi::current();
}

bool DspSession::pause(int milliseconds)
{
    const QEventWaiter waiter(WaitScale::scaled(milliseconds));
    return waiter.completed();
}

DSPDevice::DSPDevice(QObject *parent)
    : QObject(parent)
    , m_micLevels(kMicPoints, 0.0)
{
    g_device = this;
    makeDefaultConfig(m_config, outputCount(), inputCount());
    makeDefaultConfig(m_defaultConfig, outputCount(), inputCount());
    m_sweepTraces.resize(outputCount());

    loadTimer = new QTimer(this);
    loadTimer->setSingleShot(true);
    loadTimer->setInterval(WaitScale::scaled(kLoadDelayMs));
    // A coarse timer may fire 5 % early; the unit is given its full second.
    loadTimer->setTimerType(Qt::PreciseTimer);
    micTimer = new QTimer(this);
    micTimer->setInterval(kMicIntervalMs);
    sweepTimer = new QTimer(this);
    transfer = new DataTransfer(this);
    // The load and microphone requests are the session's own; the queue
    // hears the same reports for its jobs.
    connect(transfer, &DataTransfer::requestFinished, this, &DSPDevice::doRequestFinished);
    writes = new WriteQueue(transfer, this);
    upgrader = new FirmwareUpgrade(this, transfer, writes);
    watcher = new HidWatcher(vendorId, productId);

    connect(transfer, &DataTransfer::dataRecieved, this, &DSPDevice::doDataRecieved);
    connect(transfer, &DataTransfer::progressChanged, this, &DSPDevice::doProgressChanged);
    connect(transfer, &DataTransfer::cmdSendError, this, &DSPDevice::doCmdSendError);
    connect(transfer, &DataTransfer::deviceLost, this, &DSPDevice::closeDevice);
    connect(transfer, &DataTransfer::unitSilent, this, &DSPDevice::unitWentSilent);
    connect(writes, &WriteQueue::notOnUnitCountChanged, this, &DSPDevice::notOnUnitCountChanged);
    connect(writes, &WriteQueue::drained, this, &DSPDevice::writeQueueDrained);
    connect(writes, &WriteQueue::unitAnswered, this, &DSPDevice::unitAnswered);
    connect(writes, &WriteQueue::recordQueued, this, [this](const WriteRecord &record) {
        if (loadRequest != 0)
            loadEdits.insert(record);
    });
    connect(watcher, &HidWatcher::connected, this, &DSPDevice::connectDevice, Qt::QueuedConnection);
    connect(watcher, &HidWatcher::removed, this, &DSPDevice::closeDevice, Qt::QueuedConnection);
    connect(loadTimer, &QTimer::timeout, this, &DSPDevice::loadDspConfigs);
    connect(micTimer, &QTimer::timeout, this, &DSPDevice::readMicAmps);
    connect(sweepTimer, &QTimer::timeout, this, &DSPDevice::notifyFreqSweepResult);
    watchParameterLoads();

    // A unit plugged in before the program started.
    connectDevice();
}

DSPDevice::~DSPDevice()
{
    writes->failAll();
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
    if (!isUpgrading())
        ui()->dismissNotice();
    writes->setLinkUp(true);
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
        // The engine reports the abandoned requests later; nothing waits for them.
        loadRequest = 0;
        micRequest = 0;
        stopAnalyser();
        loadOwed = false; // the next connection loads anyway
        loadRetried = false;
        unread = false;
        loadEdits.clear();
        // Another unit may come; this one's slots may change meanwhile.
        m_knownScenes.clear();
        m_recalledSlot = -1;
        writes->setLinkUp(false);
        writes->failAll();
        if (!isUpgrading())
            ui()->showNotice(tr("Device disconnected, waiting connect ..."), QString(), true);
    }
    emit connectStateChanged();
    transfer->setDevice(HidDeviceRef());
}

// ---- loading and replies ----------------------------------------------------

void DSPDevice::loadDspConfigs()
{
    // One load at a time: a second call while one runs would read the same.
    if (isUpgrading() || exiting || loadRequest != 0)
        return;
    loadRequest = transfer->startRead(CMD_READ_CONFIG, kConfigSize, false, kReadConfigTimeoutMs);
    if (loadRequest == 0)
        return;
    loadOwed = false;
    // Writes that have not gone out yet may reach the unit after the block
    // has been read; the block read must not undo them on screen.
    loadEdits = writes->recordsUnderway();
}

void DSPDevice::acceptBlock(const DspConfig &incoming)
{
    DspConfig fresh = incoming;
    for (const WriteRecord &record : qAsConst(loadEdits))
        record.copyFields(m_config, fresh, inputCount());
    m_config = fresh;
    // The screen now shows what the unit holds, apart from the records kept.
    const QSet<WriteRecord> kept = loadEdits;
    loadEdits.clear();
    writes->keepNotOnUnitOnly(kept);
}

void DSPDevice::doDataRecieved(CmdCode cmd, UCharBuffer dat)
{
    if (cmd == CMD_READ_CONFIG) {
        if (dat.size() != kConfigSize) {
            qDebug("doDataRecieved(): parameter block of %d bytes ignored", int(dat.size()));
            return;
        }
        DspConfig incoming =
            DspConfig::fromBytes(QByteArray(reinterpret_cast<const char *>(dat.constData()), kConfigSize));
        if (loadInterceptor && !loadInterceptor->aboutToLoad(incoming))
            return;
        const bool loadEditsWereEmpty = loadEdits.isEmpty();
        acceptBlock(incoming);
        // The block after a recall shows what the recalled slot holds.
        if (m_recalledSlot >= 0 && loadEditsWereEmpty)
            m_knownScenes.insert(m_recalledSlot, m_config.sceneData());
        m_recalledSlot = -1;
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
    default:
        break;
    }
}

void DSPDevice::doCmdSendError(CmdCode cmd)
{
    qDebug("doCmdSendError(): cmd=%#x @@@@@@@@@@@@@@@", cmd);
}

void DSPDevice::readMicAmps()
{
    if (isUpgrading() || exiting || !isConnected() || micRequest != 0 || !linkFreeForMicrophone())
        return;
    micRequest = transfer->startRead(CMD_READ_MIC_LEVELS, kMicReplyBytes, false, kMicTimeoutMs);
}

bool DSPDevice::linkFreeForMicrophone() const
{
    // The engine runs requests in the order they start: a read started
    // while a write waits would go ahead of it. Loads and scene transfers
    // take the link for seconds; the analyser pauses for them.
    return writes->isIdle() && loadRequest == 0 && !isLoadingParameters() && transfer->pendingRequestCount() == 0;
}

bool DSPDevice::startAnalyser()
{
    if (!isConnected() || exiting)
        return false;
    if (micTimer->isActive())
        return true;
    micTimer->start();
    emit analyserRunningChanged(true);
    return true;
}

void DSPDevice::stopAnalyser()
{
    if (!micTimer->isActive())
        return;
    micTimer->stop();
    // A read on its way is left to finish: cancelling it would leave its
    // reply owed, which costs the next request a fence.
    emit analyserRunningChanged(false);
}

bool DSPDevice::isAnalyserRunning() const
{
    return micTimer->isActive();
}

void DSPDevice::notifyFreqSweepResult()
{
    if (sweepChannel < 0) {
        sweepTimer->stop();
        return;
    }
    emit freqSweepChanged();
}

// ---- the write queue and the upgrade, through the session ------------------

bool DSPDevice::queueRecordWrite(const WriteRecord &record, const UCharBuffer &payload)
{
    return writes->queueRecord(record, payload);
}

bool DSPDevice::queueWrite(CmdCode cmd, const void *data, int count)
{
    return writes->queueCommand(cmd, WriteJob::payloadOf(data, count));
}

bool DSPDevice::queueWriteAndWait(CmdCode cmd, const void *data, int count)
{
    return writes->queueCommandAndWait(cmd, WriteJob::payloadOf(data, count));
}

bool DSPDevice::runAndWait(const QSharedPointer<WriteJob> &job)
{
    return writes->runAndWait(job);
}

int DSPDevice::queuedWrites() const
{
    return writes->size();
}

int DSPDevice::notOnUnitCount() const
{
    return writes->notOnUnitCount();
}

QList<WriteRecord> DSPDevice::notOnUnitRecords() const
{
    return writes->notOnUnitRecords();
}

void DSPDevice::prepareForExit()
{
    exiting = true;
    loadTimer->stop();
    stopAnalyser();
    // Reads are of no use to a program that is going.
    transfer->cancel(loadRequest);
    transfer->cancel(micRequest);
    loadRequest = 0;
    micRequest = 0;
    loadOwed = false;
    writes->prepareForExit();
}

void DSPDevice::doRequestFinished(RequestId id, LinkOutcome outcome, CmdCode cmd, UCharBuffer dat)
{
    if (id == 0)
        return;
    const bool ok = succeeded(outcome);
    if (id == loadRequest) {
        loadRequest = 0;
        if (ok) {
            loadRetried = false;
            unread = false;
            doDataRecieved(cmd, dat);
        } else if (!loadRetried && isConnected() && outcome != LinkOutcome::Cancelled && !exiting
                   && !isUpgrading()) {
            // One failed read is made again at once: what depends on the
            // unit's model and settings waits for it.
            loadRetried = true;
            const QSet<WriteRecord> kept = loadEdits;
            loadDspConfigs();
            loadEdits.unite(kept);
            if (loadRequest == 0) {
                loadRetried = false;
                loadEdits.clear();
                loadOwed = isConnected();
            }
        } else {
            if (loadRetried && isConnected() && outcome != LinkOutcome::Cancelled) {
                unread = true;
                emit parametersUnreadable();
            }
            loadRetried = false;
            loadEdits.clear();
            // The screen may show other values than the unit holds (a
            // recalled scene, edits made while it was away): read it again
            // once it answers.
            loadOwed = isConnected();
        }
        return;
    }
    if (id == micRequest) {
        micRequest = 0;
        if (ok) {
            doDataRecieved(cmd, dat);
            unitAnswered();
        }
    }
}

void DSPDevice::unitWentSilent()
{
    // Requests in a row got no reply at all: the unit is taken as gone.
    // Nothing waits for it any more, and every waiting write is marked as
    // not on the unit at once; it is sent again when the unit answers.
    if (!isConnected() || isUpgrading())
        return;
    stopAnalyser();
    transfer->clearRequests();
    loadRequest = 0;
    micRequest = 0;
    loadRetried = false;
    loadOwed = true;
    writes->failAll(LinkOutcome::TimedOut);
    ui()->showNotice(tr("The device does not answer any more: the changes not on it are marked."), QString(), true);
}

void DSPDevice::unitAnswered()
{
    writes->resendNotOnUnit();
    // The owed load waits for the queue to drain: on a bad link it may take
    // long, and the jobs the user started meanwhile go first.
    if (loadOwed && writes->isIdle())
        loadDspConfigs();
}

QString DSPDevice::unreadReason()
{
    return tr("The parameters could not be read from the device: nothing was changed. Reconnect it and try again.");
}

bool DSPDevice::isLoadingParameters() const
{
    return parametersLoading || loadTimer->isActive();
}

void DSPDevice::watchParameterLoads()
{
    connect(transfer, &DataTransfer::progressChanged, this, [this](CmdCode cmd, int cur, int total) {
        if (cmd == CMD_READ_CONFIG)
            parametersLoading = cur < total;
    });
    connect(transfer, &DataTransfer::dataRecieved, this, [this](CmdCode cmd, const UCharBuffer &) {
        if (cmd == CMD_READ_CONFIG)
            parametersLoading = false;
    });
    connect(transfer, &DataTransfer::requestFailed, this, [this](CmdCode cmd) {
        if (cmd == CMD_READ_CONFIG)
            parametersLoading = false;
    });
    connect(this, &DSPDevice::connectStateChanged, this, [this] {
        if (!isConnected())
            parametersLoading = false;
    });
}

void DSPDevice::abandonRequestsForUpgrade()
{
    transfer->clearRequests();
    parametersLoading = false;
    loadRequest = 0;
    micRequest = 0;
    loadOwed = false;
    loadRetried = false;
}

bool DSPDevice::upgradeFirmware()
{
    return upgrade(UpgradeTarget::Main) == UpgradeOutcome::Succeeded;
}

bool DSPDevice::upgradeRemoteFirmware()
{
    return upgrade(UpgradeTarget::Remote) == UpgradeOutcome::Succeeded;
}

UpgradeOutcome DSPDevice::upgrade(UpgradeTarget target)
{
    return upgrader->run(target);
}

bool DSPDevice::isUpgrading() const
{
    return upgrader->isUpgrading();
}

void DSPDevice::setUpgrading(bool on)
{
    upgrader->setUpgrading(on);
}

bool DSPDevice::upgradeTimedOut() const
{
    return upgrader->timedOut();
}

void DSPDevice::setUpgradeTimedOut(bool on)
{
    upgrader->setTimedOut(on);
}

QTimer *DSPDevice::upgradeWatchdog() const
{
    return upgrader->watchdog();
}
