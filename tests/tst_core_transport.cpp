// HID transport: opening (one pass at a time, retried from a timer), the
// unit's lock, the reader's checks, the writer's failures, the order of
// requests, hot-plug notices and the packet trace, against the virtual unit.
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <memory>

#include "link/commandpacket.h"
#include "link/datareader.h"
#include "link/datatransfer.h"
#include "link/datawriter.h"
#include "link/hidrawhandle.h"
#include "link/hidwatcher.h"
#include <QtEndian>
#include "link/packettrace.h"
#include "link/payloads.h"
#include "sim/virtualunit.h"

namespace {
constexpr int kVid = VirtualUnit::kVendorId;
constexpr int kPid = VirtualUnit::kProductId;

// A writer and reads on the test's own thread, both on one device: what the
// link thread does for each packet.
struct LinkRig
{
    // The rig holds its own strong reference, so the handle stays open for as long as the rig
    // lives.
    HidDevicePtr device;
    DataWriter writer;

    // The writer and reply() use one handle, as the link thread does for each packet and its
    // answer.
    explicit LinkRig(const HidDevicePtr &device) : device(device) { writer.setDevice(device); }
    // Blocks on the test thread for one report, with a timeout of 1000.
    DataReader::Report reply() { return DataReader::read(*device, 1000); }
};
}

class TestTransport : public QObject
{
    Q_OBJECT

private slots:
    void noUnitMeansNoHandle();
    void openFailureIsExplained_data();
    void openFailureIsExplained();
    void openRetriedFromATimerUntilTheOldHandleGoes();
    void openForcedAfterFortySixPasses();
    void secondProgramIsToldTheUnitIsInUse();
    void replugWhileOldHandleHeld();
    void readerMarksBadReports_data();
    void readerMarksBadReports();
    void requestsKeepTheirStartingOrder();
    void writeFailureIsReported();
    void detachedDeviceComesBack();
    void watcherMatchText_data();
    void watcherMatchText();
    void watcherFollowsVirtualUnit();
    void traceLines();
};

void TestTransport::noUnitMeansNoHandle()
{
    VirtualUnit unit;
    unit.attach();
    unit.pullOut();
    // Construction tries the open at once; with the unit pulled out, there is nothing to find.
    HidDevice device(kVid, kPid);
    QVERIFY(!device.isOpen());
    QCOMPARE(HidDevice::lastOpenProblem(), HidDevice::NoDevice);
    unsigned char buffer[64];
    // A device that never opened answers reads and writes with -1 rather than stopping.
    QCOMPARE(device.read(buffer, 64, 10), -1);
    // 65 bytes: a leading report number plus a 64-byte packet, which matches the 128 hex digits
    // per packet in traceLines.
    QCOMPARE(device.write(UCharBuffer(65, 0)), -1);
    // Other ids are not our unit.
    unit.plugIn();
    QVERIFY(!HidDevice(0x2018, 0x0102).isOpen());
    HidDevice present(kVid, kPid);
    QVERIFY(present.isOpen());
    // lastOpenProblem is static, and a successful open sets it back to NoProblem.
    QCOMPARE(HidDevice::lastOpenProblem(), HidDevice::NoProblem);
}

void TestTransport::openFailureIsExplained_data()
{
    QTest::addColumn<QStringList>("idTexts");   // one hidraw node each
    QTest::addColumn<int>("accessErrno");       // for every node
    QTest::addColumn<int>("problem");
    QTest::newRow("no hidraw nodes") << QStringList() << 0 << int(HidDevice::NoDevice);
    // The empty id text stands for a node that reports no ids; neither node is ours, so EACCES
    // does not matter.
    QTest::newRow("only other devices") << QStringList{ "VID_046d&PID_c52b", "" } << EACCES
                                        << int(HidDevice::NoDevice);
    // PermissionDenied only when a node carrying our ids cannot be accessed; the other device's
    // node is ignored.
    QTest::newRow("our unit, no permission") << QStringList{ "VID_046d&PID_c52b", "VID_2018&PID_0101" } << EACCES
                                             << int(HidDevice::PermissionDenied);
    // An accessible node that still fails to open gives OpenFailed, and EBUSY also maps to
    // OpenFailed rather than InUse.
    QTest::newRow("our unit, accessible") << QStringList{ "VID_2018&PID_0101" } << 0 << int(HidDevice::OpenFailed);
    QTest::newRow("our unit, busy") << QStringList{ "VID_2018&PID_0101" } << EBUSY << int(HidDevice::OpenFailed);
}

void TestTransport::openFailureIsExplained()
{
    QFETCH(QStringList, idTexts);
    QFETCH(int, accessErrno);
    QFETCH(int, problem);
    QList<HidrawNode> nodes;
    // Index i names both paths, e.g. i = 1 gives /sys/class/hidraw/hidraw1 and /dev/hidraw1.
    for (int i = 0; i < idTexts.size(); ++i)
        nodes.append({ QStringLiteral("/sys/class/hidraw/hidraw%1").arg(i), QStringLiteral("/dev/hidraw%1").arg(i),
                       idTexts[i] });
    const int result = HidDevice::classifyOpenFailure(nodes, QStringLiteral("VID_2018&PID_0101"),
                                                      [&](const QString &) { return accessErrno; });
    QCOMPARE(result, problem);
}

void TestTransport::openRetriedFromATimerUntilTheOldHandleGoes()
{
    // What the session does on connected(): one open pass, never a wait.
    VirtualUnit unit;
    unit.attach();
    HidDevicePtr old(new HidDevice(kVid, kPid));
    QVERIFY(old->isOpen());
    HidWatcher watcher(kVid, kPid);
    HidDevicePtr fresh;
    int passes = 0;
    // Each connected signal is one open pass; once fresh holds an open device, later passes do
    // nothing.
    connect(&watcher, &HidWatcher::connected, this, [&] {
        if (fresh)
            return;
        ++passes;
        fresh.reset(new HidDevice(kVid, kPid));
        if (!fresh->isOpen()) {
            QCOMPARE(HidDevice::lastOpenProblem(), HidDevice::OldHandleHeld);
            // Dropping the refused device leaves fresh empty, so the next pass tries again.
            fresh.reset();
        }
    });
    // One announcement only; the passes that follow come from the retry timer.
    HidWatcher::announceVirtualUnit(true, kVid, kPid);
    QTRY_VERIFY(passes >= 3); // passes come every 200 ms while the old handle is held
    QVERIFY(!fresh);
    old.reset(); // the last strong reference closes the handle
    // A pass after the release opens; 2000 leaves room for several 200 ms intervals.
    QTRY_VERIFY_WITH_TIMEOUT(fresh && fresh->isOpen(), 2000);
    // Only one handle is open: the old one is closed and the refused attempts left none behind.
    QCOMPARE(unit.openHandleCount(), 1);
}

void TestTransport::openForcedAfterFortySixPasses()
{
    // The old handle is never released: 46 passes are refused, the 47th
    // opens anyway.
    VirtualUnit unit;
    unit.attach();
    HidDevice old(kVid, kPid);
    QVERIFY(old.isOpen());
    // Each refused device is destroyed at the end of its iteration, so this counts exactly
    // kOpenForcedFromPass refused passes while old stays open.
    for (int pass = 0; pass < HidDevice::kOpenForcedFromPass; ++pass) {
        HidDevice refused(kVid, kPid);
        QVERIFY(!refused.isOpen());
        QCOMPARE(HidDevice::lastOpenProblem(), HidDevice::OldHandleHeld);
    }
    HidDevice fresh(kVid, kPid);
    QVERIFY(fresh.isOpen());
    // The forced open leaves the old and the new handle open together.
    QCOMPARE(unit.openHandleCount(), 2);
}

void TestTransport::secondProgramIsToldTheUnitIsInUse()
{
    // The virtual unit as another program's lock shows it to the seam...
    VirtualUnit unit;
    unit.attach();
    unit.setHeldByAnotherProgram(true);
    QVERIFY(!HidDevice(kVid, kPid).isOpen());
    QCOMPARE(HidDevice::lastOpenProblem(), HidDevice::InUse);
    unit.setHeldByAnotherProgram(false);
    QVERIFY(HidDevice(kVid, kPid).isOpen());
    // ...and the lock itself: a second open file of one node is refused.
    QTemporaryDir dir;
    // HidrawHandle::open takes the path as local 8-bit bytes, which encodeName provides.
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("hidraw-stand-in")));
    QFile node(QString::fromLocal8Bit(path));
    // Creates an empty file, so the lock is taken on a file that already exists.
    QVERIFY(node.open(QIODevice::WriteOnly));
    node.close();
    // Starts as Failed, so finding None afterwards proves open wrote the outcome.
    HidOpenError why = HidOpenError::Failed;
    std::unique_ptr<HidrawHandle> first = HidrawHandle::open(path, &why);
    QVERIFY(first);
    QCOMPARE(why, HidOpenError::None);
    // A second open of the same path while first lives is refused, and the reason is reported as
    // InUse.
    QVERIFY(!HidrawHandle::open(path, &why));
    QCOMPARE(why, HidOpenError::InUse);
    first.reset(); // closing releases the lock
    QVERIFY(HidrawHandle::open(path, &why));
}

void TestTransport::replugWhileOldHandleHeld()
{
    VirtualUnit unit;
    unit.attach();
    HidDevicePtr old(new HidDevice(kVid, kPid));
    QVERIFY(old->isOpen());
    unit.pullOut();
    unit.plugIn();
    // The handle from before the pull-out is dead even though the unit is back.
    unsigned char buffer[64];
    // Reads and writes on the pre-pull handle fail even though the unit is back.
    QCOMPARE(old->read(buffer, 64, 10), -1);
    QCOMPARE(old->write(UCharBuffer(65, 0)), -1);
    // While the dead handle is still referenced, a new open is refused.
    QVERIFY(!HidDevice(kVid, kPid).isOpen());
    old.reset();
    HidDevicePtr fresh(new HidDevice(kVid, kPid));
    QVERIFY(fresh->isOpen());
    LinkRig rig(fresh);
    // A 4-byte source payload; the reply read straight after confirms the new handle carries
    // traffic both ways.
    QVERIFY(rig.writer.sendCmd(CMD_SET_SOURCE, sourcePayload(2).constData(), 4));
    const DataReader::Report reply = rig.reply();
    // A full 64-byte report with a correct checksum.
    QCOMPARE(reply.result, 64);
    QVERIFY(!reply.bad);
}

void TestTransport::readerMarksBadReports_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("bad");
    QTest::newRow("good") << "none" << 64 << false;
    QTest::newRow("wrong checksum") << "corrupt" << 64 << true;
    // The unit sends one byte short, and the reader reports 63 rather than padding the report.
    QTest::newRow("63-byte report") << "short" << 63 << true;
}

void TestTransport::readerMarksBadReports()
{
    QFETCH(QString, fault);
    QFETCH(int, size);
    QFETCH(bool, bad);
    VirtualUnit unit;
    unit.attach();
    if (fault == QLatin1String("corrupt"))
        unit.corruptReplies({ 1 });
    else if (fault == QLatin1String("short"))
        unit.shortenReplies({ 1 });
    LinkRig rig(HidDevicePtr(new HidDevice(kVid, kPid)));
    QVERIFY(rig.writer.sendCmd(CMD_SCENE_SELECT, slotPayload(5).constData(), 4));
    const DataReader::Report reply = rig.reply();
    // result, the byte count and the expected size agree even for a bad report.
    QCOMPARE(reply.result, size);
    QCOMPARE(int(reply.bytes.size()), size);
    QCOMPARE(reply.bad, bad);
    // A bad report still names its command, so the engine can resend.
    QCOMPARE(packetCommand(reply.bytes), CMD_SCENE_SELECT);
}

void TestTransport::requestsKeepTheirStartingOrder()
{
    VirtualUnit unit;
    unit.attach();
    HidDevicePtr device(new HidDevice(kVid, kPid));
    DataTransfer transfer;
    transfer.setDevice(device);
    QList<RequestId> finished;
    // A failed request is recorded as 0, so the lists compare equal only if every request
    // succeeded and finished in the order it started.
    connect(&transfer, &DataTransfer::requestFinished, this,
            [&](RequestId id, LinkOutcome outcome) { finished.append(succeeded(outcome) ? id : 0); });
    // Read before any send: each packet's first four bytes hold a sequence number that counts up
    // from this value.
    const quint32 first = DataWriter::nextSequence();
    QList<RequestId> started;
    for (int i = 0; i < 200; ++i)
        started.append(transfer.startWrite(CMD_SET_OUTPUT, outputPayload(i % 12, -i, 0, 0, 1, 0), false, 1000));
    QTRY_COMPARE(finished.size(), 200);
    QCOMPARE(finished, started);
    const QList<UCharBuffer> sent = unit.receivedPackets();
    QCOMPARE(sent.size(), 200);
    for (int i = 0; i < sent.size(); ++i) {
        // One sequence step per request, e.g. packet 5 carries first + 5, so the unit received
        // them in the order started.
        QCOMPARE(qFromLittleEndian<quint32>(sent[i].constData()), first + quint32(i));
        // The first payload word matches the request's position, e.g. request 13 carries 1.
        QCOMPARE(qFromLittleEndian<quint32>(sent[i].constData() + PACKET_PAYLOAD_OFFSET), quint32(i % 12));
    }
}

void TestTransport::writeFailureIsReported()
{
    VirtualUnit unit;
    unit.attach();
    LinkRig rig(HidDevicePtr(new HidDevice(kVid, kPid)));
    QSignalSpy errors(&rig.writer, &DataWriter::writeDataError);
    unit.pullOut();
    // The debug line must appear; ignoreMessage also keeps it out of the test log.
    QTest::ignoreMessage(QtDebugMsg, "hid_write(): write data failed !!!");
    // sendCmd still returns true when the write fails; the failure is reported only through
    // writeDataError.
    QVERIFY(rig.writer.sendCmd(CMD_SET_SOURCE, sourcePayload(1).constData(), 4));
    QCOMPARE(errors.count(), 1);
    // Without a device a packet is dropped silently.
    rig.writer.setDevice(HidDevicePtr());
    QVERIFY(rig.writer.sendCmd(CMD_SET_SOURCE, sourcePayload(1).constData(), 4));
    // Still one: with no device, nothing is written and no error is signalled.
    QCOMPARE(errors.count(), 1);
}

void TestTransport::detachedDeviceComesBack()
{
    VirtualUnit unit;
    unit.attach();
    DataTransfer transfer;
    transfer.setDevice(HidDeviceRef()); // nothing to talk to yet
    QVERIFY(!transfer.write(CMD_SET_SOURCE, sourcePayload(0).constData(), 4, false, 1000));
    // Without a device, startWrite returns request id 0 rather than queueing the request.
    QCOMPARE(transfer.startWrite(CMD_SET_SOURCE, sourcePayload(0), false, 1000), RequestId(0));
    HidDevicePtr device(new HidDevice(kVid, kPid));
    transfer.setDevice(device);
    QVERIFY(transfer.write(CMD_SET_SOURCE, sourcePayload(0).constData(), 4, false, 1000));
    transfer.setDevice(HidDeviceRef());
    // Detaching and then handing back the same device lets writes go on through it.
    transfer.setDevice(device);
    QVERIFY(transfer.write(CMD_SET_SOURCE, sourcePayload(4).constData(), 4, false, 1000));
    // The unit's state shows the last write, the source 4, was applied.
    QCOMPARE(unit.config().source(), 4);
}

void TestTransport::watcherMatchText_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("matches");
    // The id text sits inside a longer interface path and still matches, so the text need not be
    // the whole path.
    QTest::newRow("interface path") << "\\\\?\\HID#VID_2018&PID_0101#7&1a2b&0&0000#{4d1e55b2}" << true;
    QTest::newRow("udev id text") << "VID_2018&PID_0101" << true;
    // Matching is case-sensitive, so a lower-case prefix does not match.
    QTest::newRow("lower-case prefix") << "vid_2018&pid_0101" << false;
    QTest::newRow("other product") << "VID_2018&PID_0102" << false;
    QTest::newRow("other vendor") << "VID_046d&PID_0101" << false;
}

void TestTransport::watcherMatchText()
{
    QFETCH(QString, path);
    QFETCH(bool, matches);
    HidWatcher watcher(0x2018, 0x0101);
    QCOMPARE(watcher.matchText(), QStringLiteral("VID_2018&PID_0101"));
    QCOMPARE(watcher.matches(path), matches);
    // Letters in ids come out lower-case, so upper-case ids do not match.
    HidWatcher lettered(0x046D, 0xC52B);
    QCOMPARE(lettered.matchText(), QStringLiteral("VID_046d&PID_c52b"));
    // Upper-case hex digits do not match the lower-case text.
    QVERIFY(!lettered.matches(QStringLiteral("VID_046D&PID_C52B")));
}

void TestTransport::watcherFollowsVirtualUnit()
{
    VirtualUnit unit;
    HidWatcher watcher(kVid, kPid);
    // A watcher with other ids must receive no signal while the unit comes and goes.
    HidWatcher other(0x1234, 0x5678);
    QSignalSpy connected(&watcher, &HidWatcher::connected);
    QSignalSpy removed(&watcher, &HidWatcher::removed);
    QSignalSpy otherConnected(&other, &HidWatcher::connected);
    QSignalSpy otherRemoved(&other, &HidWatcher::removed);
    unit.attach();
    // Each wait expects one signal within 1000, in the order attach, pull-out, plug-in.
    QVERIFY(connected.wait(1000));
    unit.pullOut();
    QVERIFY(removed.wait(1000));
    unit.plugIn();
    QVERIFY(connected.wait(1000));
    QCOMPARE(connected.count(), 2);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(otherConnected.count() + otherRemoved.count(), 0);
}

void TestTransport::traceLines()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("trace.txt"));
    VirtualUnit unit;
    unit.attach();
    // The second reply is one byte short, giving the 126-digit fourth line.
    unit.shortenReplies({ 2 });
    // The trace starts before the rig opens, so all four packets are recorded.
    QVERIFY(PacketTrace::start(fileName));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    {
        LinkRig rig(HidDevicePtr(new HidDevice(kVid, kPid)));
        QVERIFY(rig.writer.sendCmd(CMD_SET_SOURCE, sourcePayload(3).constData(), 4));
        QCOMPARE(rig.reply().result, 64);
        // Each line is in the file as soon as it is written: a crash loses nothing.
        QCOMPARE(file.readAll().count('\n'), 2);
        QVERIFY(rig.writer.sendCmd(CMD_SET_SOURCE, sourcePayload(3).constData(), 4));
        QCOMPARE(rig.reply().result, 63);
    }
    PacketTrace::stop();
    file.seek(0);
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two packets sent and two replies, one line each.
    QCOMPARE(lines.size(), 4);
    // Elapsed seconds with three decimals, a direction mark, then the packet in lower-case hex.
    const QRegularExpression shape(QStringLiteral("^\\d+\\.\\d{3} ([<>]) ([0-9a-f]+)$"));
    // Two hex digits per byte: 128 is a 64-byte packet, and 126 is the 63-byte short reply.
    const QList<int> hexLengths { 128, 128, 128, 126 };
    // ">" marks a packet sent to the unit and "<" marks a reply, alternating because each send is
    // followed by its read.
    const QString directions = QStringLiteral("><><");
    double previous = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = shape.match(lines[i]);
        QVERIFY2(match.hasMatch(), qPrintable(lines[i]));
        QCOMPARE(match.captured(1), directions.mid(i, 1));
        QCOMPARE(match.captured(2).size(), hexLengths[i]);
        const double elapsed = lines[i].section(QLatin1Char(' '), 0, 0).toDouble();
        // Timestamps never go backwards from one line to the next.
        QVERIFY(elapsed >= previous);
        previous = elapsed;
    }
    // The packet to the unit, without the report number: command and payload.
    const QByteArray sent = QByteArray::fromHex(lines[0].section(QLatin1Char(' '), 2).toLatin1());
    // In the traced bytes the command starts at byte 12 and the payload at byte 16, whose first
    // word is the 3 given to sourcePayload.
    QCOMPARE(qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(sent.constData()) + 12), CMD_SET_SOURCE);
    QCOMPARE(qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(sent.constData()) + 16), 3u);
}

// Runs the cases under a QCoreApplication, whose event loop serves the watcher signals, timers and
// QTRY waits.
QTEST_GUILESS_MAIN(TestTransport)
#include "tst_core_transport.moc"
