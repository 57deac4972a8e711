// The firmware upgrade of the device session against the virtual unit and its
// loader, through the real transport: package names, the announced image,
// both full sequences packet by packet, every loader fault, the watchdog and
// the inputs that must stop the sequence before the unit is touched. The
// session's waits run at a twentieth of their length.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "link/cmdcode.h"
#include "link/commandpacket.h"
#include "link/datatransfer.h"
#include "link/dspdevice.h"
#include "link/firmwarepackage.h"
#include <QtEndian>
#include "link/payloads.h"
#include "link/upgradeinfo.h"
#include "link/waitscale.h"
#include "model/devmanager.h"
#include "sim/virtualunit.h"
#include "support/sentpackets.h"
#include "support/scriptedsessionui.h"

Q_DECLARE_METATYPE(UpgradeTarget)
Q_DECLARE_METATYPE(UpgradeOutcome)
Q_DECLARE_METATYPE(VirtualUnit::LoaderFault)

using namespace SentPackets;

namespace {
constexpr double kWaitScale = 0.05;
constexpr int kLoaderDelayMs = 30;
constexpr int kLoadWaitMs = 10000;
constexpr quint32 kUnitVersion = 0x00010205u; // the virtual unit's firmware 1.2.5
const QString kLocalName = QStringLiteral("KESTRIN-M_APP_V1.2_20240101.bin");
const QString kRemoteName = QStringLiteral("Remote_v2.bin");

QList<CmdCode> distinctCodes(const QList<Sent> &packets)
{
    QList<CmdCode> codes;
    for (const Sent &packet : packets)
        if (codes.isEmpty() || codes.last() != packet.cmd)
            codes.append(packet.cmd);
    return codes;
}

QByteArray imageOf(int size)
{
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 37 + 11) & 0xff);
    return image;
}

QByteArray padded(const QByteArray &bytes, int size)
{
    return bytes + QByteArray(size - int(bytes.size()), '\0');
}

// Ends the test process when it is not destroyed within the limit: a wait
// that ignores the application's exit spins on the GUI thread for ever,
// where no check of the test would run again.
class HangGuard
{
public:
    explicit HangGuard(int limitMs)
        : thread([this, limitMs] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!wake.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return over; }))
                qFatal("the main loop did not return after the application was told to quit");
        })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            over = true;
        }
        wake.notify_all();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool over = false;
    std::thread thread;
};
} // namespace

class TestUpgrade : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    std::unique_ptr<ScriptedSessionUi> ui;
    std::unique_ptr<VirtualUnit> unit;
    std::unique_ptr<DSPDevice> device;

    QString writeFile(const QString &name, const QByteArray &content)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return QString();
        return path;
    }

    // A fresh unit, plugged in, and a session that has loaded its block.
    void connectAndLoad()
    {
        device.reset();
        unit = std::make_unique<VirtualUnit>();
        unit->setLoaderDelayMs(kLoaderDelayMs);
        unit->attach();
        device = std::make_unique<DSPDevice>();
        QSignalSpy loaded(device.get(), &DSPDevice::dspParaLoaded);
        QVERIFY(device->isConnected());
        QVERIFY(loaded.wait(kLoadWaitMs));
        QTRY_VERIFY(device->dataTransfer()->pendingRequestCount() == 0);
        unit->clearReceivedPackets();
        ui->clear();
    }

    // Runs an upgrade with the given package, confirming the question.
    UpgradeOutcome upgradeWith(UpgradeTarget target, const QString &path)
    {
        ui->files.enqueue(path);
        ui->answers.enqueue(true);
        return device->upgrade(target);
    }

    // Calls `action` once, when the first image chunk has been answered.
    void onFirstImageProgress(const std::function<void()> &action)
    {
        auto done = std::make_shared<bool>(false);
        connect(device->dataTransfer(), &DataTransfer::progressChanged, device.get(),
                [done, action](CmdCode cmd, int, int) {
                    if (*done || !isFirmwareImageCmd(cmd))
                        return;
                    *done = true;
                    action();
                });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        new DevManager(this);
        WaitScale::setFactor(kWaitScale);
    }

    void init()
    {
        ui = std::make_unique<ScriptedSessionUi>();
    }

    void cleanup()
    {
        device.reset();
        unit.reset();
        ui.reset();
    }

    void packageNames_data()
    {
        QTest::addColumn<UpgradeTarget>("target");
        QTest::addColumn<quint32>("modelId");
        QTest::addColumn<quint32>("version");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        const UpgradeTarget local = UpgradeTarget::Main;
        const UpgradeTarget remote = UpgradeTarget::Remote;
        const quint32 v2 = 0x00010205u;
        const quint32 unread = 0x20180104u;
        // The minor version (bits 15 … 8) follows the model's prefix.
        QTest::newRow("H, its version") << local << 0x6800AB01u << v2 << "/fw/KESTRIN-H_APP_V1.2.bin" << true;
        QTest::newRow("H, prefix inside the name") << local << 0x6800AB01u << v2 << "new-KESTRIN-H_APP_V1.2x" << true;
        QTest::newRow("H, other version") << local << 0x6800AB01u << v2 << "KESTRIN-H_APP_V1.3.bin" << false;
        QTest::newRow("H, lower case") << local << 0x6800AB01u << v2 << "kestrin-h_app_v1.2.bin" << false;
        QTest::newRow("H, J package") << local << 0x6800AB01u << v2 << "KESTRIN-J_APP_V1.2.bin" << false;
        QTest::newRow("H, prefix only in the folder") << local << 0x6800AB01u << v2 << "/KESTRIN-H_APP_V1.2/app.bin"
                                                     << false;
        QTest::newRow("H, never read") << local << 0x6800AB01u << unread << "anything.hex" << true;
        QTest::newRow("J AB02") << local << 0x6800AB02u << v2 << "KESTRIN-J_APP_V1.2.bin" << true;
        QTest::newRow("J EDAB01") << local << 0x68EDAB01u << v2 << "KESTRIN-J_APP_V1.2.bin" << true;
        QTest::newRow("J, M package") << local << 0x68EDAB01u << v2 << "KESTRIN-M_APP_V1.2.bin" << false;
        QTest::newRow("M, two digits") << local << 0x8CEDAB01u << 0x00010C00u << "KESTRIN-M_APP_V1.12.bin" << true;
        QTest::newRow("M, one of two digits") << local << 0x8CEDAB01u << 0x00010C00u << "KESTRIN-M_APP_V1.1.bin"
                                              << false;
        QTest::newRow("model without prefix") << local << 0x6800A001u << v2 << "whatever" << true;
        QTest::newRow("remote") << remote << 0x8CEDAB01u << v2 << "/fw/Remote_v2.bin" << true;
        QTest::newRow("remote, lower case") << remote << 0x8CEDAB01u << v2 << "remote_v2.bin" << false;
        QTest::newRow("remote, word too late") << remote << 0x8CEDAB01u << v2 << "MyRemote.bin" << false;
        QTest::newRow("remote, not .bin") << remote << 0x8CEDAB01u << v2 << "Remote_v2.hex" << false;
        QTest::newRow("remote, word only in the folder") << remote << 0x8CEDAB01u << v2 << "/Remote/v2.bin" << false;
        QTest::newRow("remote ignores the model") << remote << 0x6800AB01u << v2 << "Remote.bin" << true;
    }
    void packageNames()
    {
        QFETCH(UpgradeTarget, target);
        QFETCH(quint32, modelId);
        QFETCH(quint32, version);
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        QCOMPARE(FirmwarePackage::acceptsName(target, FirmwarePackage::fileNameOf(path), modelId, version), accepted);
    }

    void upgradeInfoOf1001ByteImage_data()
    {
        QTest::addColumn<UpgradeTarget>("target");
        QTest::addColumn<quint32>("marker");
        QTest::newRow("local") << UpgradeTarget::Main << 0x4D41494Eu;
        QTest::newRow("remote") << UpgradeTarget::Remote << 0x52454D54u;
    }
    void upgradeInfoOf1001ByteImage()
    {
        QFETCH(UpgradeTarget, target);
        QFETCH(quint32, marker);
        // The last byte is not part of the checksum: changing it changes nothing.
        QByteArray image(1001, '\0');
        for (int i = 0; i < 250; ++i)
            qToLittleEndian<quint32>(0x01000001u * quint32(i + 1), reinterpret_cast<uchar *>(image.data()) + 4 * i);
        image[1000] = '\x7f';
        quint32 sum = 0;
        for (int i = 0; i < 250; ++i)
            sum += 0x01000001u * quint32(i + 1);

        const UpgradeInfo info = UpgradeInfo::forImage(target, image);
        QByteArray expected(28, '\0');
        uchar *words = reinterpret_cast<uchar *>(expected.data());
        qToLittleEndian<quint32>(marker, words);
        qToLittleEndian<quint32>(1001u, words + 8);
        qToLittleEndian<quint32>(sum, words + 12);
        const UCharBuffer bytes = info.bytes();
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes.constData()), int(bytes.size())), expected);
        image[1000] = '\0';
        QCOMPARE(UpgradeInfo::forImage(target, image).imageChecksum, sum);
    }

    void fullUpgrade_data()
    {
        QTest::addColumn<UpgradeTarget>("target");
        QTest::addColumn<QString>("name");
        QTest::newRow("local") << UpgradeTarget::Main << kLocalName;
        QTest::newRow("remote") << UpgradeTarget::Remote << kRemoteName;
    }
    void fullUpgrade()
    {
        QFETCH(UpgradeTarget, target);
        QFETCH(QString, name);
        const bool remote = target == UpgradeTarget::Remote;
        const UpgradeCommands commands = UpgradeCommands::of(target);
        connectAndLoad();
        const QByteArray blockBefore = unit->config().bytes();
        const QByteArray image = imageOf(1001);
        const QString path = writeFile(name, image);
        QSignalSpy reconnections(device.get(), &DSPDevice::connectStateChanged);
        QSignalSpy loads(device.get(), &DSPDevice::dspParaLoaded);

        QCOMPARE(upgradeWith(target, path), UpgradeOutcome::Succeeded);
        QVERIFY(!device->isUpgrading());
        QVERIFY(!device->upgradeWatchdog()->isActive());

        // The unit left for its loader, took the image and came back as itself.
        QCOMPARE(unit->firmwareImage(remote), padded(image, 1004));
        QCOMPARE(unit->finishedImages(), 1);
        QVERIFY(!unit->inLoader());
        QCOMPARE(unit->config().bytes(), blockBefore);
        QTRY_VERIFY(device->isConnected());
        QCOMPARE(reconnections.count(), 4); // away, loader, away, firmware
        QCOMPARE(loads.count(), 0);         // quiet while upgrading: the caller reloads

        // What reached the unit, in order.
        const QList<Sent> sent = sentPackets(*unit);
        QCOMPARE(distinctCodes(sent), QList<CmdCode>({ commands.reset, commands.ready, commands.sendApp,
                                                       commands.queryChecksum, commands.finish }));
        QCOMPARE(sent.first().bytes(), QByteArray(48, '\0'));
        QList<Sent> chunks;
        for (const Sent &packet : sent)
            if (packet.cmd == commands.sendApp)
                chunks.append(packet);
        QCOMPARE(chunks.size(), 32);
        for (int i = 0; i < chunks.size(); ++i) {
            const Sent &chunk = chunks.at(i);
            QCOMPARE(chunk.word(0), quint32(8 * i));
            QCOMPARE(chunk.word(1), quint32(qMin(8, 251 - 8 * i)));
            QCOMPARE(chunk.bytes().mid(8, 32), padded(image.mid(32 * i, 32), 32));
            QCOMPARE(chunk.word(10), 251u);
            QCOMPARE(chunk.word(11), 0u);
        }
        const UCharBuffer info = UpgradeInfo::forImage(target, image).bytes();
        const QByteArray infoBytes = padded(QByteArray(reinterpret_cast<const char *>(info.constData()), 28), 48);
        QCOMPARE(sent.at(sent.size() - 2).bytes(), infoBytes);
        QCOMPARE(sent.last().bytes(), infoBytes);

        // What the user saw.
        QCOMPARE(ui->fileCaptions, QStringList(remote ? "Select a Remote upgrade file ..." : "Select a upgrade file ..."));
        QCOMPARE(ui->questions,
                 QStringList("Device will reboot and enter upgrade process! Do you want continue ?"));
        QStringList steps;
        QStringList progress;
        for (const ScriptedSessionUi::Notice &notice : qAsConst(ui->notices)) {
            if (notice.title == QLatin1String("Upgrading"))
                progress.append(notice.text);
            else
                steps.append(notice.text);
        }
        QCOMPARE(steps, QStringList({ remote ? "Prepare for remote upgrade ..." : "Prepare for upgrade ...",
                                      "Reset device ...", "Waiting device ready to upgrade ...",
                                      remote ? "Prepare Remote upgrading, app size:1001 ..."
                                             : "Prepare upgrading, app size:1001 ...",
                                      remote ? "Remote upgrade success!" : "Upgrade success!" }));
        QCOMPARE(progress.size(), 32);
        QCOMPARE(progress.last(), remote ? QStringLiteral("Sending Remote app ... 100%")
                                         : QStringLiteral("Sending app ... 100%"));
        QVERIFY(ui->notices.last().withButton);
    }

    void loaderFaults_data()
    {
        QTest::addColumn<VirtualUnit::LoaderFault>("fault");
        QTest::addColumn<UpgradeOutcome>("outcome");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("chunksTaken");
        const QString failed = QStringLiteral("Upgrade failed, please re-plug the USB, and then try again!");
        QTest::newRow("loader never returns")
            << VirtualUnit::LoaderFault::NeverReturns << UpgradeOutcome::TimedOut
            << "Upgrade timeout, please re-plug the USB, and then try again!" << 0;
        QTest::newRow("loader stops answering") << VirtualUnit::LoaderFault::StopsAnswering << UpgradeOutcome::Failed
                                                << failed << 4;
        QTest::newRow("unit pulled out") << VirtualUnit::LoaderFault::PulledOut << UpgradeOutcome::Failed << failed
                                         << 4;
        const quint32 sum = imageWordSum(imageOf(1001));
        QTest::newRow("wrong checksum")
            << VirtualUnit::LoaderFault::WrongChecksum << UpgradeOutcome::ChecksumMismatch
            << QStringLiteral("Upgrade failed, received crc(%1), need(%2) !\n"
                              "The device is still waiting in its upgrade mode: run the upgrade again.")
                   .arg(qint32(sum ^ 0x00010000u))
                   .arg(qint32(sum))
            << 32;
    }
    void loaderFaults()
    {
        QFETCH(VirtualUnit::LoaderFault, fault);
        QFETCH(UpgradeOutcome, outcome);
        QFETCH(QString, message);
        QFETCH(int, chunksTaken);
        connectAndLoad();
        unit->setLoaderFault(fault, 4);
        // Three unanswered tries of a chunk end the image before the
        // watchdog; a watchdog that fires first would say "timeout".
        device->upgradeWatchdog()->setInterval(WaitScale::scaled(30000));
        if (fault == VirtualUnit::LoaderFault::NeverReturns)
            device->upgradeWatchdog()->setInterval(WaitScale::scaled(10000));

        QCOMPARE(upgradeWith(UpgradeTarget::Main, writeFile(kLocalName, imageOf(1001))), outcome);
        QCOMPARE(ui->lastText(), message);
        QVERIFY(ui->notices.last().withButton);
        QVERIFY(!device->isUpgrading());
        QVERIFY(!device->upgradeTimedOut());

        int chunks = 0;
        bool finishSent = false;
        for (const Sent &packet : sentPackets(*unit)) {
            chunks += packet.cmd == CMD_UPGRADE_SEND_APP ? 1 : 0;
            finishSent = finishSent || packet.cmd == CMD_UPGRADE_FINISH;
        }
        // The silent loader gets the fifth chunk three times, the pulled-out one once.
        QVERIFY2(chunks >= chunksTaken, qPrintable(QString::number(chunks)));
        QVERIFY(chunks <= chunksTaken + 3);
        // The loader is told to take an image only once its checksum matched.
        QVERIFY(!finishSent);
        QCOMPARE(unit->finishedImages(), 0);
        QVERIFY(unit->firmwareImage(false).isEmpty());
    }

    void quietDuringTheUpgrade()
    {
        // The analyser runs when the upgrade starts: it stops before the
        // first step and starts again afterwards, and nothing but the
        // upgrade's own packets (and the backup's scene read) goes out.
        connectAndLoad();
        QVERIFY(device->startAnalyser());
        QTRY_VERIFY(unit->packetsReceived() > 0);
        unit->clearReceivedPackets();
        QCOMPARE(upgradeWith(UpgradeTarget::Main, writeFile(kLocalName, imageOf(1001))), UpgradeOutcome::Succeeded);
        QList<CmdCode> codes = distinctCodes(sentPackets(*unit));
        // An analyser read already on its way when the upgrade began may lead.
        while (!codes.isEmpty() && codes.first() == CMD_READ_MIC_LEVELS)
            codes.removeFirst();
        QCOMPARE(codes, QList<CmdCode>({ CMD_UPGRADE_RESET, CMD_UPGRADE_READY, CMD_UPGRADE_SEND_APP,
                                         CMD_UPGRADE_QUERY_CHECKSUM, CMD_UPGRADE_FINISH }));
        QVERIFY(device->isAnalyserRunning());
        device->stopAnalyser();
    }

    void slowLoaderIsUpgraded_data()
    {
        QTest::addColumn<int>("ignored");
        QTest::newRow("two ready queries ignored") << 2;
        QTest::newRow("three: the first request fails") << 3;
        QTest::newRow("six: two requests fail") << 6;
    }
    void slowLoaderIsUpgraded()
    {
        // A loader that is slow to start ignores its first ready queries.
        // Those queries are never answered; an answer to a later one, late
        // or not, is as good as a fresh one, so the upgrade goes on.
        QFETCH(int, ignored);
        connectAndLoad();
        unit->setLoaderFault(VirtualUnit::LoaderFault::SlowToStart, ignored);
        device->upgradeWatchdog()->setInterval(WaitScale::scaled(60000));
        const QByteArray image = imageOf(1001);
        QCOMPARE(upgradeWith(UpgradeTarget::Main, writeFile(kLocalName, image)), UpgradeOutcome::Succeeded);
        QCOMPARE(ui->lastText(), QStringLiteral("Upgrade success!"));
        QCOMPARE(unit->firmwareImage(false), padded(image, 1004));
        QVERIFY(!unit->inLoader());
        int readies = 0;
        for (const Sent &packet : sentPackets(*unit))
            readies += packet.cmd == CMD_UPGRADE_READY ? 1 : 0;
        QVERIFY2(readies > ignored, qPrintable(QString::number(readies)));
    }

    void checksumMismatchLeavesTheLoaderForAnotherTry()
    {
        connectAndLoad();
        unit->setLoaderFault(VirtualUnit::LoaderFault::WrongChecksum);
        const QByteArray image = imageOf(1001);
        const QString path = writeFile(kLocalName, image);
        QCOMPARE(upgradeWith(UpgradeTarget::Main, path), UpgradeOutcome::ChecksumMismatch);
        const QList<CmdCode> codes = distinctCodes(sentPackets(*unit));
        QCOMPARE(codes.last(), CMD_UPGRADE_QUERY_CHECKSUM);
        // The unit kept its firmware and waits in its loader, reachable.
        QVERIFY(unit->inLoader());
        QCOMPARE(unit->finishedImages(), 0);
        QCOMPARE(unit->receivedImage(false), padded(image, 1004));
        QVERIFY(device->isConnected());
        QVERIFY(!device->isUpgrading());

        // Run again, the image arrives intact this time and is taken.
        unit->setLoaderFault(VirtualUnit::LoaderFault::None);
        unit->clearReceivedPackets();
        QCOMPARE(upgradeWith(UpgradeTarget::Main, path), UpgradeOutcome::Succeeded);
        QCOMPARE(distinctCodes(sentPackets(*unit)),
                 QList<CmdCode>({ CMD_UPGRADE_RESET, CMD_UPGRADE_READY, CMD_UPGRADE_SEND_APP,
                                  CMD_UPGRADE_QUERY_CHECKSUM, CMD_UPGRADE_FINISH }));
        QCOMPARE(unit->finishedImages(), 1);
        QCOMPARE(unit->firmwareImage(false), padded(image, 1004));
        QVERIFY(!unit->inLoader());
    }

    void watchdogDuringTheImage()
    {
        connectAndLoad();
        const QByteArray image = imageOf(1001);
        onFirstImageProgress([this] { QVERIFY(QMetaObject::invokeMethod(device->upgradeWatchdog(), "timeout")); });

        QCOMPARE(upgradeWith(UpgradeTarget::Main, writeFile(kLocalName, image)), UpgradeOutcome::TimedOut);
        // The image went on to its end; nothing was asked of the loader
        // after it, so the unit does not run it.
        QCOMPARE(unit->receivedImage(false), padded(image, 1004));
        QVERIFY(unit->firmwareImage(false).isEmpty());
        const QList<CmdCode> codes = distinctCodes(sentPackets(*unit));
        QCOMPARE(codes.last(), CMD_UPGRADE_SEND_APP);
        QVERIFY(ui->noticeTexts().contains(
            QStringLiteral("Upgrade timeout, please re-plug the USB, and then try to upgrade again!")));
        QCOMPARE(ui->lastText(), QStringLiteral("Upgrade timeout, please re-plug the USB, and then try again!"));
    }

    // The window's close button quits the main loop while the upgrade
    // waits somewhere inside it. From then on every nested loop returns at
    // once, so the upgrade must give up instead of pausing and trying again,
    // and nothing it did not send yet may go out later, not even with the
    // final flush of the queue.
    void quittingEndsTheUpgrade_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::newRow("preparing") << "Prepare for upgrade ...";
        QTest::newRow("resetting") << "Reset device ...";
        QTest::newRow("waiting for the loader") << "loader";
        QTest::newRow("sending the image") << "image";
    }
    void quittingEndsTheUpgrade()
    {
        QFETCH(QString, moment);
        connectAndLoad();
        // Only quitting may end the waits here.
        device->upgradeWatchdog()->setInterval(60000);
        const QString path = writeFile(kLocalName, imageOf(1001));
        int sentAtQuit = -1;
        auto quit = [this, &sentAtQuit] {
            if (sentAtQuit >= 0)
                return;
            sentAtQuit = int(unit->receivedPackets().size());
            QCoreApplication::quit();
        };
        ui->onNotice = [this, moment, quit](const ScriptedSessionUi::Notice &notice) {
            if (notice.text == moment)
                QTimer::singleShot(0, device.get(), quit);
            // The loader answers slowly, so the session waits in a ready query.
            if (moment == QLatin1String("loader") && notice.text == QLatin1String("Waiting device ready to upgrade ..."))
                unit->setReplyLatencyMs(400);
        };
        if (moment == QLatin1String("loader")) {
            connect(device.get(), &DSPDevice::connectStateChanged, device.get(), [this, quit] {
                if (device->isConnected() && device->isUpgrading())
                    QTimer::singleShot(20, device.get(), quit);
            });
        }
        if (moment == QLatin1String("image")) {
            // Chunks answered at once would run ahead of the quit, which
            // reaches the link thread only through the event loop.
            unit->setReplyLatencyMs(30);
            onFirstImageProgress(quit);
        }

        UpgradeOutcome outcome = UpgradeOutcome::Succeeded;
        bool returned = false;
        QTimer::singleShot(0, device.get(), [&] {
            outcome = upgradeWith(UpgradeTarget::Main, path);
            returned = true;
            QCoreApplication::quit(); // in case the moment never came
        });
        {
            const HangGuard guard(20000);
            QCoreApplication::exec();
        }
        ui->onNotice = nullptr;
        QVERIFY(returned);
        QVERIFY(sentAtQuit >= 0);
        QVERIFY(outcome == UpgradeOutcome::Failed || outcome == UpgradeOutcome::ResetFailed);
        QVERIFY(!device->isUpgrading());
        // At most the packets on their way while the quit travelled to the
        // link thread (and a resend racing with the cancellation) reached the
        // unit after it: far from the rest of the image.
        const int sentAfterQuit = int(unit->receivedPackets().size()) - sentAtQuit;
        QVERIFY2(sentAfterQuit <= 3, qPrintable(QString::number(sentAfterQuit)));
        QCOMPARE(device->queuedWrites(), 0);
        QCOMPARE(device->dataTransfer()->pendingRequestCount(), 0);

        // A packet the link thread had begun before the cancellation reached
        // it may still land (a loaded machine delays that thread by more
        // than one poll): wait until the unit has heard nothing for half a
        // second before counting.
        int lastCount = -1;
        QElapsedTimer still;
        const auto quiet = [&] {
            const int now = int(unit->receivedPackets().size());
            if (now != lastCount) {
                lastCount = now;
                still.start();
            }
            return still.elapsed() >= 500;
        };
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 10000);
        // What the program does last: the final flush of the queue.
        const int beforeFlush = int(unit->receivedPackets().size());
        device->prepareForExit();
        device->loadDspConfigs();
        QTest::qWait(50);
        QCOMPARE(int(unit->receivedPackets().size()), beforeFlush);
        const QList<CmdCode> codes = distinctCodes(sentPackets(*unit));
        QVERIFY(!codes.contains(CMD_UPGRADE_FINISH));
        if (moment == QLatin1String("Prepare for upgrade ...")) {
            QVERIFY(codes.isEmpty());
            QVERIFY(!unit->inLoader());
        }
    }

    void badInputSendsNothing_data()
    {
        QTest::addColumn<UpgradeTarget>("target");
        QTest::addColumn<QString>("file"); // "" nothing chosen, "-" a missing file, "/" a folder
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<UpgradeOutcome>("outcome");
        QTest::addColumn<QString>("message"); // empty: none after the question
        // Each refusal goes on with the file's name and why it is refused.
        const QString invalid = QStringLiteral("Invalid package! Please select the correct upgrade file\n");
        const QByteArray image = imageOf(64);
        QTest::newRow("nothing chosen") << UpgradeTarget::Main << "" << image << true << UpgradeOutcome::NoFile << "";
        QTest::newRow("missing file") << UpgradeTarget::Main << "-" << image << true << UpgradeOutcome::EmptyFile
                                      << invalid;
        QTest::newRow("unreadable") << UpgradeTarget::Main << "/" << image << true << UpgradeOutcome::EmptyFile
                                    << invalid;
        QTest::newRow("empty local") << UpgradeTarget::Main << kLocalName << QByteArray() << true
                                     << UpgradeOutcome::EmptyFile << invalid + kLocalName + ": the file holds 0 bytes";
        QTest::newRow("empty remote") << UpgradeTarget::Remote << kRemoteName << QByteArray() << true
                                      << UpgradeOutcome::EmptyFile << "Null package !";
        QTest::newRow("other version") << UpgradeTarget::Main << "KESTRIN-M_APP_V1.3.bin" << image << true
                                       << UpgradeOutcome::BadName
                                       << invalid + "KESTRIN-M_APP_V1.3.bin: its name must hold KESTRIN-M_APP_V1.2";
        QTest::newRow("not remote") << UpgradeTarget::Remote << "remote_v2.bin" << image << true
                                    << UpgradeOutcome::BadName
                                    << invalid + "remote_v2.bin: its name must start with Remote and hold .bin";
        QTest::newRow("declined") << UpgradeTarget::Main << kLocalName << image << false << UpgradeOutcome::Declined
                                  << "";
    }
    void badInputSendsNothing()
    {
        QFETCH(UpgradeTarget, target);
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(bool, confirm);
        QFETCH(UpgradeOutcome, outcome);
        QFETCH(QString, message);
        connectAndLoad();
        QCOMPARE(device->config().version(), kUnitVersion);
        QString path;
        if (file == QLatin1String("-")) {
            path = dir.filePath(kLocalName + QStringLiteral(".gone"));
        } else if (file == QLatin1String("/")) {
            path = dir.filePath(kLocalName);
            QFile::remove(path);
            QVERIFY(QDir(dir.path()).mkpath(kLocalName));
        } else if (!file.isEmpty()) {
            path = writeFile(file, content);
        }
        if (!path.isEmpty())
            ui->files.enqueue(path);
        ui->answers.enqueue(confirm);

        QCOMPARE(device->upgrade(target), outcome);
        QVERIFY(unit->receivedPackets().isEmpty());
        QVERIFY(!device->isUpgrading());
        QVERIFY(!unit->inLoader());
        if (message.isEmpty()) {
            QVERIFY(ui->notices.isEmpty());
        } else {
            QCOMPARE(ui->notices.size(), 1);
            QVERIFY2(ui->notices.last().text.startsWith(message), qPrintable(ui->notices.last().text));
            QVERIFY(ui->notices.last().withButton);
        }
        if (file == QLatin1String("/"))
            QVERIFY(QDir(dir.filePath(kLocalName)).removeRecursively());
    }

    void resetWithoutUnitFails()
    {
        connectAndLoad();
        unit->pullOut();
        QTRY_VERIFY(!device->isConnected());
        ui->clear();
        QCOMPARE(upgradeWith(UpgradeTarget::Main, writeFile(kLocalName, imageOf(64))), UpgradeOutcome::ResetFailed);
        QCOMPARE(ui->lastText(), QStringLiteral("Reset DSP failed !"));
        QVERIFY(!device->isUpgrading());
        QVERIFY(!device->upgradeWatchdog()->isActive());
    }

    void secondUpgradeIsRefusedWhileOneRuns()
    {
        connectAndLoad();
        const QString path = writeFile(kLocalName, imageOf(1001));
        UpgradeOutcome second = UpgradeOutcome::Succeeded;
        onFirstImageProgress([this, &second, path] {
            ui->files.enqueue(path);
            ui->answers.enqueue(true);
            second = device->upgrade(UpgradeTarget::Main);
        });
        QCOMPARE(upgradeWith(UpgradeTarget::Main, path), UpgradeOutcome::Succeeded);
        QCOMPARE(second, UpgradeOutcome::Refused);
        QVERIFY(ui->noticeTexts().contains(QStringLiteral("A firmware upgrade is already running.")));
        QCOMPARE(ui->fileCaptions.size(), 1);
        QCOMPARE(unit->finishedImages(), 1);
    }

    void upgradeIsRefusedWhileParametersLoad()
    {
        connectAndLoad();
        unit->setReplyLatencyMs(1);
        QSignalSpy progress(device->dataTransfer(), &DataTransfer::progressChanged);
        device->loadDspConfigs();
        QVERIFY(progress.wait(kLoadWaitMs));
        ui->files.enqueue(writeFile(kLocalName, imageOf(64)));
        ui->answers.enqueue(true);
        QCOMPARE(device->upgrade(UpgradeTarget::Main), UpgradeOutcome::Refused);
        QVERIFY(ui->fileCaptions.isEmpty());
        QCOMPARE(ui->lastText(), QStringLiteral("The parameters are being read from the device; try the upgrade "
                                                "again when they are loaded."));
        QSignalSpy loaded(device.get(), &DSPDevice::dspParaLoaded);
        QVERIFY(loaded.wait(kLoadWaitMs));
        QVERIFY(!unit->inLoader());
    }
};

QTEST_GUILESS_MAIN(TestUpgrade)
#include "tst_core_upgrade.moc"
