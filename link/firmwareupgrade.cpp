// The unit (or its remote module) restarts into its loader, takes the
// image in chunks, reports its own checksum of what it received and
// restarts with the new firmware.
#include "link/firmwareupgrade.h"

#include <QFile>
#include <QTimer>
#include <QtDebug>

#include "link/datatransfer.h"
#include "link/dspdevice.h"
#include "link/dspsessionlimits.h"
#include "link/firmwarepackage.h"
#include <QtEndian>
#include "link/quitwatch.h"
#include "link/sessionui.h"
#include "link/upgradeinfo.h"
#include "link/waitscale.h"
#include "link/writequeue.h"

using namespace DspSession;

namespace {

// What the unit's loaders rely on: the waits between the steps and the
// time-outs of the requests. Tests shorten them through WaitScale.
constexpr int kSettleMs = 1000;          // after abandoning requests; before the image and the finish
constexpr int kRemoteSettleMs = 1000;    // the remote module needs this after its reset
constexpr int kReadyRetryMs = 100;
constexpr int kChecksumSettleMs = 2000;  // the loader checks the image before it answers
constexpr int kRestartMs = 10000;        // the unit restarts with its new firmware
constexpr int kQueryTimeoutMs = 1000;    // ready and checksum queries, per packet
constexpr int kImageTimeoutMs = 3000;    // per image chunk
// Shortened time-outs stay this long: a loaded test machine may take that
// long to answer, and a request only survives two time-outs.
constexpr int kShortestTimeoutMs = 250;
constexpr int kReadyReplyBytes = 6;
constexpr int kChecksumReplyOffset = 12;

// The texts of the two variants, as translation sources of DSPDevice.
struct UpgradeTexts
{
    const char *caption;
    const char *firstNotice;
    const char *sizeNotice;
    const char *success;
    const char *mismatch;
    const char *timeout;
    const char *failure;
};

const UpgradeTexts kLocalTexts = {
    QT_TRANSLATE_NOOP("DSPDevice", "Select a upgrade file ..."),
    QT_TRANSLATE_NOOP("DSPDevice", "Prepare for upgrade ..."),
    QT_TRANSLATE_NOOP("DSPDevice", "Prepare upgrading, app size:%1 ..."),
    QT_TRANSLATE_NOOP("DSPDevice", "Upgrade success!"),
    QT_TRANSLATE_NOOP("DSPDevice", "Upgrade failed, received crc(%1), need(%2) !"),
    QT_TRANSLATE_NOOP("DSPDevice", "Upgrade timeout, please re-plug the USB, and then try again!"),
    QT_TRANSLATE_NOOP("DSPDevice", "Upgrade failed, please re-plug the USB, and then try again!"),
};

const UpgradeTexts kRemoteTexts = {
    QT_TRANSLATE_NOOP("DSPDevice", "Select a Remote upgrade file ..."),
    QT_TRANSLATE_NOOP("DSPDevice", "Prepare for remote upgrade ..."),
    QT_TRANSLATE_NOOP("DSPDevice", "Prepare Remote upgrading, app size:%1 ..."),
    QT_TRANSLATE_NOOP("DSPDevice", "Remote upgrade success!"),
    QT_TRANSLATE_NOOP("DSPDevice", "Remote upgrade failed, received crc(%1), need(%2) !"),
    QT_TRANSLATE_NOOP("DSPDevice", "Remote upgrade timeout, please re-plug the USB, and then try again!"),
    QT_TRANSLATE_NOOP("DSPDevice", "Remote upgrade failed, please re-plug the USB, and then try again!"),
};

// Added to the checksum mismatch: the unit waits in its loader for the image.
const char *const kRunAgainText =
    QT_TRANSLATE_NOOP("DSPDevice", "The device is still waiting in its upgrade mode: run the upgrade again.");

int requestTimeout(int milliseconds)
{
    return qMax(WaitScale::scaled(milliseconds), qMin(milliseconds, kShortestTimeoutMs));
}

} // namespace

FirmwareUpgrade::FirmwareUpgrade(DSPDevice *session, DataTransfer *transfer, WriteQueue *writes)
    : QObject(session)
    , session(session)
    , transfer(transfer)
    , writes(writes)
{
    watchdogTimer = new QTimer(this);
    watchdogTimer->setSingleShot(true);
    watchdogTimer->setInterval(WaitScale::scaled(kUpgradeWatchdogMs));
    connect(watchdogTimer, &QTimer::timeout, this, &FirmwareUpgrade::onWatchdog);
    connect(transfer, &DataTransfer::progressChanged, this, &FirmwareUpgrade::onProgress);
}

UpgradeOutcome FirmwareUpgrade::run(UpgradeTarget target)
{
    // The sequence waits in nested event loops, where a second click on the
    // menu item could start another one.
    if (running) {
        ui()->showNotice(DSPDevice::tr("A firmware upgrade is already running."), QString(), true);
        return UpgradeOutcome::Refused;
    }
    // The package name is checked against the parameters, and a load would
    // mix its requests into the sequence.
    if (session->isLoadingParameters()) {
        ui()->showNotice(DSPDevice::tr("The parameters are being read from the device; try the upgrade again when they are loaded."),
                         QString(), true);
        return UpgradeOutcome::Refused;
    }
    // The package name is checked against the unit's model: without its
    // parameters there is nothing to check it against.
    if (session->parametersUnread()) {
        ui()->showNotice(DSPDevice::unreadReason(), QString(), true);
        return UpgradeOutcome::Refused;
    }
    running = true;
    // Quiet during the upgrade: no analyser read goes out from its first
    // step on, and it starts again once the unit is back.
    const bool analysing = session->isAnalyserRunning();
    session->stopAnalyser();
    const UpgradeOutcome outcome = runSequence(target);
    running = false;
    if (analysing && session->isConnected() && !QuitWatch::isQuitting())
        session->startAnalyser();
    return outcome;
}

void FirmwareUpgrade::onProgress(CmdCode cmd, int cur, int total)
{
    if ((cmd != CMD_UPGRADE_SEND_APP && cmd != CMD_REMOTE_SEND_APP) || total <= 0)
        return;
    const QString number = QString::number(int(qint64(cur) * 100 / total));
    ui()->showNotice(cmd == CMD_UPGRADE_SEND_APP ? DSPDevice::tr("Sending app ... %1%").arg(number)
                                                 : DSPDevice::tr("Sending Remote app ... %1%").arg(number),
                     DSPDevice::tr("Upgrading"), false);
    if (cur >= total) {
        watchdogTimer->stop();
        ui()->closeNoticeLater(kUpgradeBoxCloseMs);
    } else {
        watchdogTimer->start();
    }
}

void FirmwareUpgrade::onWatchdog()
{
    m_timedOut = true;
    ui()->showNotice(DSPDevice::tr("Upgrade timeout, please re-plug the USB, and then try to upgrade again!"), QString(),
                     true);
}

UpgradeOutcome FirmwareUpgrade::runSequence(UpgradeTarget target)
{
    const bool remote = target == UpgradeTarget::Remote;
    const UpgradeTexts &texts = remote ? kRemoteTexts : kLocalTexts;
    const UpgradeCommands commands = UpgradeCommands::of(target);

    const QString path = ui()->chooseOpenFile(DSPDevice::tr(texts.caption));
    if (path.isEmpty())
        return UpgradeOutcome::NoFile;
    const QString fileName = FirmwarePackage::fileNameOf(path);
    // Each refusal says why, as dsplink does for the same file.
    if (!FirmwarePackage::acceptsName(target, fileName, session->config().modelId(), session->config().version())) {
        ui()->showNotice(DSPDevice::tr("Invalid package! Please select the correct upgrade file") + QLatin1Char('\n')
                             + DSPDevice::tr("%1: %2").arg(fileName, FirmwarePackage::nameRule(target, session->config().modelId(),
                                                                                    session->config().version())),
                         QString(), true);
        return UpgradeOutcome::BadName;
    }
    QByteArray image;
    QFile file(path);
    QString readProblem;
    if (file.open(QIODevice::ReadOnly))
        image = file.readAll();
    else
        readProblem = file.errorString();
    if (image.isEmpty()) {
        const QString why = readProblem.isEmpty() ? FirmwarePackage::emptyReason(0) : readProblem;
        ui()->showNotice((remote ? QStringLiteral("Null package !")
                                 : DSPDevice::tr("Invalid package! Please select the correct upgrade file"))
                             + QLatin1Char('\n') + DSPDevice::tr("%1: %2").arg(fileName, why),
                         QString(), true);
        return UpgradeOutcome::EmptyFile;
    }
    if (!ui()->askQuestion(DSPDevice::tr("Device will reboot and enter upgrade process! Do you want continue ?")))
        return UpgradeOutcome::Declined;
    // A new firmware may start from its own defaults: every scene and the
    // live settings are kept first, while the unit still answers as itself.
    if (!session->guardStep({remote ? ReplacingStep::RemoteFirmwareUpgrade : ReplacingStep::FirmwareUpgrade, {}, true,
                             true}))
        return UpgradeOutcome::Declined;

    ui()->showNotice(DSPDevice::tr(texts.firstNotice), QString(), false);
    session->abandonRequestsForUpgrade();
    // A program that quits gives the upgrade up at its next wait; before
    // the reset the unit has not been touched.
    if (!pause(kSettleMs)) {
        ui()->showNotice(DSPDevice::tr(texts.failure), QString(), true);
        return UpgradeOutcome::Failed;
    }

    ui()->showNotice(DSPDevice::tr("Reset device ..."), QString(), false);
    // From the reset on the unit leaves the bus and comes back as its
    // loader; the session stays quiet about that until the unit has
    // restarted again, and owes the restarting unit nothing (no load).
    upgrading = true;
    if (!writes->queueCommandAndWait(commands.reset, UCharBuffer())) {
        upgrading = false;
        ui()->showNotice(DSPDevice::tr("Reset DSP failed !"), QString(), true);
        return UpgradeOutcome::ResetFailed;
    }

    m_timedOut = false;
    watchdogTimer->start();
    // Cleared by a wait that the application's exit cut short.
    bool going = true;
    if (remote)
        going = pause(kRemoteSettleMs);

    ui()->showNotice(DSPDevice::tr("Waiting device ready to upgrade ..."), QString(), false);
    bool ready = false;
    while (going) {
        // While the unit is away there is nobody to ask: that try fails at once.
        unsigned char readyReply[kReadyReplyBytes] = {};
        if (session->isConnected()
            && transfer->read(commands.ready, kReadyReplyBytes, readyReply, false,
                              requestTimeout(kQueryTimeoutMs))) {
            ready = true;
            break;
        }
        if (m_timedOut)
            break;
        going = !QuitWatch::isQuitting() && pause(kReadyRetryMs);
    }

    ui()->showNotice(DSPDevice::tr(texts.sizeNotice).arg(image.size()), QString(), false);
    if (remote)
        qDebug("size:%d", int(image.size()));
    watchdogTimer->start();

    bool imageSent = false;
    if (ready && pause(kSettleMs)) {
        watchdogTimer->start();
        if (session->isConnected())
            imageSent = transfer->write(commands.sendApp, reinterpret_cast<const unsigned char *>(image.constData()),
                                        int(image.size()), true, requestTimeout(kImageTimeoutMs));
    }

    const UpgradeInfo info = UpgradeInfo::forImage(target, image);
    const UCharBuffer infoBytes = info.bytes();
    unsigned char checksumReply[UpgradeInfo::kSize] = {};
    bool queried = false;
    if (imageSent && !m_timedOut && pause(kChecksumSettleMs)) {
        watchdogTimer->start();
        queried = transfer->readWithRequest(commands.queryChecksum, infoBytes.constData(), UpgradeInfo::kSize,
                                            UpgradeInfo::kSize, checksumReply, false,
                                            requestTimeout(kQueryTimeoutMs));
    }

    // The finish command makes the loader take the image: it only goes out
    // once the unit's checksum shows that the image arrived intact. After a
    // mismatch the unit stays in its loader, which takes a new attempt.
    const quint32 unitChecksum = qFromLittleEndian<quint32>(checksumReply + kChecksumReplyOffset);
    const bool intact = queried && !m_timedOut && unitChecksum == info.imageChecksum;
    bool finished = false;
    if (intact && pause(kSettleMs)) {
        watchdogTimer->start();
        finished = writes->queueCommandAndWait(commands.finish, infoBytes);
    }

    UpgradeOutcome outcome = UpgradeOutcome::Failed;
    if (queried && !m_timedOut && !intact) {
        watchdogTimer->stop();
        ui()->showNotice(DSPDevice::tr(texts.mismatch).arg(qint32(unitChecksum)).arg(qint32(info.imageChecksum))
                             + QLatin1Char('\n') + DSPDevice::tr(kRunAgainText),
                         QString(), true);
        outcome = UpgradeOutcome::ChecksumMismatch;
    } else if (finished && !m_timedOut) {
        ui()->showNotice(DSPDevice::tr(texts.success), QString(), true);
        outcome = UpgradeOutcome::Succeeded;
    } else if (m_timedOut) {
        ui()->showNotice(DSPDevice::tr(texts.timeout), QString(), true);
        outcome = UpgradeOutcome::TimedOut;
    } else {
        ui()->showNotice(DSPDevice::tr(texts.failure), QString(), true);
    }

    // The unit restarts once more, now with its new firmware; the session
    // keeps quiet until that pause is over, so the outcome stays on screen
    // and the parameters are read once, by the caller, afterwards. A unit
    // that got no finish stays in its loader, and a program that quits
    // does not wait for anything.
    m_timedOut = false;
    watchdogTimer->stop();
    if (outcome != UpgradeOutcome::ChecksumMismatch && !QuitWatch::isQuitting())
        pause(kRestartMs);
    upgrading = false;
    return outcome;
}
