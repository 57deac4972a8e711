#include "link/dspdevice.h"

#include <atomic>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QtDebug>

#include "link/qeventwaiter.h"
#include "link/waitscale.h"
#include "link/datatransfer.h"
#include "link/configloadinterceptor.h"
#include "link/dspevents.h"
#include "link/dspsessionlimits.h"
#include "link/hiddevice.h"
#include "link/hidwatcher.h"
#include "link/quitwatch.h"
#include "link/sessionui.h"
#include "link/writejob.h"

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
    upgradeTimer = new QTimer(this);
    upgradeTimer->setSingleShot(true);
    upgradeTimer->setInterval(WaitScale::scaled(kUpgradeWatchdogMs));
    micTimer = new QTimer(this);
    micTimer->setInterval(kMicIntervalMs);
    sweepTimer = new QTimer(this);
    stepTimer = new QTimer(this);
    stepTimer->setSingleShot(true);
    stepTimer->setTimerType(Qt::PreciseTimer);
    transfer = new DataTransfer(this);
    watcher = new HidWatcher(vendorId, productId);

    connect(transfer, &DataTransfer::dataRecieved, this, &DSPDevice::doDataRecieved);
    connect(transfer, &DataTransfer::progressChanged, this, &DSPDevice::doProgressChanged);
    connect(transfer, &DataTransfer::cmdSendError, this, &DSPDevice::doCmdSendError);
    connect(transfer, &DataTransfer::deviceLost, this, &DSPDevice::closeDevice);
    connect(transfer, &DataTransfer::requestFinished, this, &DSPDevice::doRequestFinished);
    connect(stepTimer, &QTimer::timeout, this, &DSPDevice::doStepTimeout);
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
        // The engine reports the abandoned requests later; nothing waits for them.
        loadRequest = 0;
        micRequest = 0;
        loadOwed = false; // the next connection loads anyway
        loadEdits.clear();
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
    // One load at a time: a second call while one runs would read the same.
    if (upgrading || exiting || loadRequest != 0)
        return;
    loadRequest = transfer->startRead(CMD_READ_CONFIG, kConfigSize, false, kReadConfigTimeoutMs);
    if (loadRequest == 0)
        return;
    loadOwed = false;
    // Writes that have not gone out yet may reach the unit after the block
    // has been read; the block read must not undo them on screen.
    loadEdits.clear();
    if (currentJob && currentJob->record)
        loadEdits.insert(*currentJob->record);
    for (const QSharedPointer<WriteJob> &job : qAsConst(writeQueue))
        if (job->record)
            loadEdits.insert(*job->record);
}

void DSPDevice::acceptBlock(const DspConfig &incoming)
{
    DspConfig fresh = incoming;
    for (const WriteRecord &record : qAsConst(loadEdits))
        record.copyFields(m_config, fresh, inputCount());
    m_config = fresh;
    // The screen now shows what the unit holds, apart from the records kept.
    const int before = notOnUnitCount();
    for (auto it = notOnUnit.begin(); it != notOnUnit.end();) {
        if (loadEdits.contains(it.key()))
            ++it;
        else
            it = notOnUnit.erase(it);
    }
    loadEdits.clear();
    if (notOnUnitCount() != before)
        emit notOnUnitCountChanged(notOnUnitCount());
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
        acceptBlock(incoming);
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
    if (upgrading || exiting || !isConnected() || micRequest != 0)
        return;
    micRequest = transfer->startRead(CMD_READ_MIC_LEVELS, kMicReplyBytes, false, kMicTimeoutMs);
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
    if (!device) {
        // The value stays in the live block only. A record marked as not on
        // the unit takes it as its latest value: that is what goes out once
        // a unit answers, not the value that failed before.
        if (!notOnUnit.isEmpty() && data && count > 0) {
            const auto *bytes = static_cast<const unsigned char *>(data);
            const UCharBuffer payload(bytes, bytes + count);
            const std::optional<WriteRecord> record = WriteRecord::of(cmd, payload);
            if (record && notOnUnit.contains(*record))
                notOnUnit.insert(*record, payload);
        }
        return false;
    }
    const QSharedPointer<WriteJob> job = WriteJob::single(cmd, data, count, kWriteTimeoutMs);
    job->record = WriteRecord::of(cmd, job->firstStep().payload);
    return enqueue(job);
}

bool DSPDevice::queueWriteAndWait(CmdCode cmd, const void *data, int count)
{
    return runAndWait(WriteJob::single(cmd, data, count, kWriteTimeoutMs));
}

bool DSPDevice::enqueue(const QSharedPointer<WriteJob> &job)
{
    if (!device || (exiting && !job->record))
        return false;
    if (job->record) {
        if (loadRequest != 0)
            loadEdits.insert(*job->record);
        // The waiting write of the same record takes the new value in its
        // place. Jobs that must go out as they are end the search, so that
        // nothing moves ahead of them.
        for (int i = int(writeQueue.size()) - 1; i >= 0 && writeQueue[i]->record; --i) {
            if (*writeQueue[i]->record == *job->record) {
                writeQueue[i]->steps = job->steps;
                return true;
            }
        }
    }
    writeQueue.append(job);
    QCoreApplication::postEvent(this, new QEvent(DSP_WRITE_QUEUE_EVENT));
    return true;
}

bool DSPDevice::runAndWait(const QSharedPointer<WriteJob> &job)
{
    // A command asked for while the program exits would only be sent by
    // the final flush of the queue, after its caller has given up.
    if (QuitWatch::isQuitting() || !enqueue(job))
        return false;
    // The queue works from the engine's reports, never from this stack, so
    // a wait here holds nothing up, at whatever depth of loops it runs.
    if (!job->finished) {
        QEventLoop loop;
        job->waiter = &loop;
        loop.exec();
        job->waiter = nullptr;
    }
    if (!job->finished) {
        // The application's exit ended the wait: the caller gives up, so
        // the job must not go out later, nor go on if it is on its way.
        QuitWatch::noteCutShort();
        abandonJob(job);
    }
    return job->finished && job->result;
}

void DSPDevice::abandonJob(const QSharedPointer<WriteJob> &job)
{
    if (job == currentJob) {
        transfer->cancel(currentRequest);
        finishJob(false);
        pumpQueue();
        return;
    }
    if (!writeQueue.removeOne(job))
        return;
    job->result = false;
    job->finished = true;
    job->failedStep = job->nextStep;
}

void DSPDevice::prepareForExit()
{
    exiting = true;
    loadTimer->stop();
    micTimer->stop();
    // Reads are of no use to a program that is going.
    transfer->cancel(loadRequest);
    transfer->cancel(micRequest);
    loadRequest = 0;
    micRequest = 0;
    loadOwed = false;
    // Only the user's own parameter writes may still go out: scene
    // commands, resets and upgrade steps belong to flows that have ended.
    // The queued ones first, so that the job on its way is followed by a
    // parameter write, if by anything.
    const QList<QSharedPointer<WriteJob>> queued = writeQueue;
    for (const QSharedPointer<WriteJob> &job : queued)
        if (!job->record)
            abandonJob(job);
    if (currentJob && !currentJob->record)
        abandonJob(currentJob);
}

void DSPDevice::customEvent(QEvent *event)
{
    if (event->type() != DSP_WRITE_QUEUE_EVENT) {
        QObject::customEvent(event);
        return;
    }
    pumpQueue();
}

void DSPDevice::pumpQueue()
{
    while (!currentJob && !writeQueue.isEmpty()) {
        if (!device) {
            failQueuedJobs();
            return;
        }
        currentJob = writeQueue.takeFirst();
        currentJob->nextStep = 0;
        runSteps();
    }
    if (!currentJob && writeQueue.isEmpty())
        emit writeQueueDrained();
}

void DSPDevice::runSteps()
{
    // Starts the current job's next step; ends the job when none is left or
    // the step cannot start.
    if (!currentJob)
        return;
    if (currentJob->nextStep >= currentJob->steps.size()) {
        finishJob(true);
        return;
    }
    const QSharedPointer<WriteJob> job = currentJob;
    const WriteJob::Step &step = job->steps.at(job->nextStep);
    if (step.onStart)
        step.onStart();
    if (currentJob != job)
        return;
    switch (step.kind) {
    case WriteJob::Step::Pause:
        stepTimer->start(step.ms);
        return;
    case WriteJob::Step::Write:
        currentRequest = transfer->startWrite(step.cmd, step.payload, false, step.ms);
        break;
    case WriteJob::Step::Read:
        currentRequest = transfer->startRead(step.cmd, step.count, false, step.ms);
        break;
    }
    if (currentRequest == 0)
        finishJob(false);
}

void DSPDevice::doStepTimeout()
{
    if (!currentJob)
        return;
    currentJob->nextStep += 1;
    runSteps();
    pumpQueue();
}

void DSPDevice::doRequestFinished(RequestId id, bool ok, CmdCode cmd, UCharBuffer dat)
{
    if (id == 0)
        return;
    if (id == loadRequest) {
        loadRequest = 0;
        if (ok) {
            doDataRecieved(cmd, dat);
        } else {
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
        return;
    }
    if (!currentJob || id != currentRequest)
        return;
    currentRequest = 0;
    if (!ok) {
        currentJob->failedStep = currentJob->nextStep;
        finishJob(false);
    } else {
        if (currentJob->steps.at(currentJob->nextStep).kind == WriteJob::Step::Read)
            currentJob->readData = dat;
        currentJob->nextStep += 1;
        runSteps();
        unitAnswered();
    }
    pumpQueue();
}

void DSPDevice::unitAnswered()
{
    resendNotOnUnit();
    // The owed load waits for the queue to drain: on a bad link it may take
    // long, and the jobs the user started meanwhile go first.
    if (loadOwed && !currentJob && writeQueue.isEmpty())
        loadDspConfigs();
}

void DSPDevice::finishJob(bool ok)
{
    const QSharedPointer<WriteJob> job = currentJob;
    currentJob.reset();
    currentRequest = 0;
    stepTimer->stop();
    if (!job)
        return;
    if (!ok && job->failedStep < 0)
        job->failedStep = job->nextStep;
    job->result = ok;
    job->finished = true;
    if (job->record) {
        const UCharBuffer &payload = job->firstStep().payload;
        setNotOnUnit(*job->record, ok ? nullptr : &payload);
    }
    if (job->waiter)
        job->waiter->quit();
}

void DSPDevice::setNotOnUnit(const WriteRecord &record, const UCharBuffer *payload)
{
    const int before = notOnUnitCount();
    if (payload)
        notOnUnit.insert(record, *payload);
    else
        notOnUnit.remove(record);
    if (notOnUnitCount() != before)
        emit notOnUnitCountChanged(notOnUnitCount());
}

void DSPDevice::resendNotOnUnit()
{
    if (notOnUnit.isEmpty() || !device)
        return;
    QSet<WriteRecord> underway;
    if (currentJob && currentJob->record)
        underway.insert(*currentJob->record);
    for (const QSharedPointer<WriteJob> &job : qAsConst(writeQueue))
        if (job->record)
            underway.insert(*job->record);
    for (auto it = notOnUnit.cbegin(); it != notOnUnit.cend(); ++it) {
        // A write of the record on its way or waiting carries a newer value.
        if (underway.contains(it.key()))
            continue;
        const UCharBuffer &payload = it.value();
        const QSharedPointer<WriteJob> job =
            WriteJob::single(it.key().cmd, payload.constData(), int(payload.size()), kWriteTimeoutMs);
        job->record = it.key();
        enqueue(job);
    }
}

void DSPDevice::failQueuedJobs()
{
    // Without a unit nothing will ever send them: fail them now, so callers
    // waiting in queueWriteAndWait return false at once. The job on its way
    // goes first: it is older than every queued one, and a record's mark
    // must keep the value of its newest write.
    if (currentJob)
        finishJob(false);
    const QList<QSharedPointer<WriteJob>> queued = writeQueue;
    writeQueue.clear();
    for (const QSharedPointer<WriteJob> &job : queued) {
        job->result = false;
        job->finished = true;
        job->failedStep = job->nextStep;
        if (job->record)
            setNotOnUnit(*job->record, &job->firstStep().payload);
        if (job->waiter)
            job->waiter->quit();
    }
    if (!currentJob)
        emit writeQueueDrained();
}
