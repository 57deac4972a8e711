// Scene files: the exact bytes written, what reading accepts and refuses, and
// that a failed write never damages the file it was to replace.
#include "unitdata/scenefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Fills a scene-sized buffer with (i * 7 + seed) & 0xff, so different seeds give different
// contents. For seed 3, byte 0 is 3, byte 1 is 10 and byte 40 is 283 & 0xff = 27.
UCharBuffer patternScene(int seed)
{
    UCharBuffer data(SceneFile::sceneDataSize);
    for (int i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>((i * 7 + seed) & 0xff);
    return data;
}

// Spaces are stripped so expected headers can be written as grouped 32-bit words.
QByteArray fromHex(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// Writes bytes exactly as given, without going through writeSceneFile, so the reader can be fed
// damaged files. A failed QVERIFY here returns only from this helper.
void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// An unopenable or missing file reads as an empty array, so it compares equal to QByteArray().
QByteArray readRaw(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Overwrites the little-endian 32-bit word at `offset`. `offset` + 4 must not pass the end of
// `bytes`. The tests use it on the header words at offsets 0 to 20.
void patchWord(QByteArray &bytes, int offset, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + offset);
}

// Lets writes in this process grow a file only up to `bytes`, as a full disk
// would, and turns the limit off again when it goes out of scope.
class FileSizeLimit
{
public:
    // Records the current limit and ignores SIGXFSZ first. Passing the limit then makes the write
    // fail instead of ending the process. `active` stays false when setrlimit refuses, and the
    // test skips on that.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    // Puts back both the saved limit and the earlier handler, so later tests write without limit.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }
    bool active = false;

private:
    rlimit saved {};
    void (*oldHandler)(int) = nullptr;
};

} // namespace

class TestSceneFile : public QObject
{
    Q_OBJECT

private slots:
    void writesHeaderAndDataExactly();
    void roundTrip_data();
    void roundTrip();
    void reading_data();
    void reading();
    void missingFileIsRefused();
    void importableSlots_data();
    void importableSlots();
    void failedWriteKeepsOldFile();
    void unwritableFolderIsReported();
    void shortSceneDataIsNotWritten();

private:
    // Shared by most tests, each using its own file name. "read.dspcfg" is reused across data rows
    // and is truncated on every write.
    QTemporaryDir dir;
};

void TestSceneFile::writesHeaderAndDataExactly()
{
    const QString path = dir.filePath("exact.dspcfg");
    const UCharBuffer scene = patternScene(3);
    // Arguments after the data are slot 7, 6 inputs and 8 outputs, in the order roundTrip uses.
    // The header is then compared word for word.
    QVERIFY(writeSceneFile(path, scene, 7, 6, 8));

    const QByteArray bytes = readRaw(path);
    // 24 header bytes followed by the 11908 scene bytes.
    QCOMPARE(bytes.size(), 11932);
    QCOMPARE(bytes.left(24), fromHex("04011820 00000000 06000000 08000000 842e0000 07000000"));
    QCOMPARE(bytes.mid(24), QByteArray(reinterpret_cast<const char *>(scene.constData()), 11908));
}

void TestSceneFile::roundTrip_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("outputs");
    QTest::newRow("current parameters") << 0 << 8 << 12;
    QTest::newRow("last slot, small family") << 9 << 4 << 6;
}

void TestSceneFile::roundTrip()
{
    QFETCH(int, slot);
    QFETCH(int, inputs);
    QFETCH(int, outputs);
    const QString path = dir.filePath(QStringLiteral("round-%1.dspcfg").arg(slot));
    // A whole parameter block may be handed in; only its scene part is kept.
    UCharBuffer block = patternScene(slot);
    // Fills the whole 12004-byte block with 0xee, then sets the scene part to i ^ slot. The 0xee
    // tail must not reach the file, which the size check and the comparison below prove.
    block.resize(12004);
    block.fill(0xee, 12004);
    for (int i = 0; i < SceneFile::sceneDataSize; ++i)
        block[i] = static_cast<unsigned char>(i ^ slot);

    QString error;
    QVERIFY2(writeSceneFile(path, block, slot, inputs, outputs, &error), qPrintable(error));
    QCOMPARE(QFileInfo(path).size(), qint64(11932));

    const auto read = readSceneFile(path);
    QCOMPARE(read.first, slot);
    QCOMPARE(read.second, block.mid(0, SceneFile::sceneDataSize));
}

void TestSceneFile::reading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("slot");       // -1: refused
    QTest::addColumn<QString>("reason"); // part of the reason of a refusal

    // The bytes writeSceneFile would produce for slot 4, so each row below differs from a valid
    // file in one respect.
    QByteArray good = sceneFileBytes(patternScene(1), 4, 8, 12);

    QTest::newRow("as written") << good << 4 << QString();

    QByteArray longer = good + QByteArray(100, '\x5a');
    QTest::newRow("100 bytes appended are ignored") << longer << 4 << QString();

    QByteArray other = good;
    // The words at offsets 4, 8 and 12 are changed, and reading must still succeed with slot 4.
    patchWord(other, 4, 0xdeadbeef);
    patchWord(other, 8, 99);
    patchWord(other, 12, 1);
    QTest::newRow("reserved word and counts are not checked") << other << 4 << QString();

    QByteArray slot10 = good;
    // Slot 10 is returned as it stands; whether a slot may be imported is left to
    // isImportableSceneSlot.
    patchWord(slot10, 20, 10);
    QTest::newRow("slot word 10 is read as it stands") << slot10 << 10 << QString();

    QTest::newRow("empty file") << QByteArray() << -1 << "holds 0 bytes";
    // Each refusal reason quotes the actual byte count, checked here as a substring.
    QTest::newRow("one byte short") << good.left(11931) << -1 << "holds 11931 bytes";
    QTest::newRow("header only") << good.left(24) << -1 << "holds 24 bytes";

    QByteArray mark = good;
    patchWord(mark, 0, 0x20180105);
    QTest::newRow("other format mark") << mark << -1 << "format mark is 0x20180105";

    QByteArray swapped = good;
    // The right mark stored in the opposite byte order is still refused.
    patchWord(swapped, 0, qbswap<quint32>(0x20180104));
    QTest::newRow("mark in the wrong byte order") << swapped << -1 << "format mark";

    QByteArray len = good;
    // The length word must equal the scene size exactly; a smaller value and a whole-block value
    // are both refused.
    patchWord(len, 16, 11904);
    QTest::newRow("length word 11904") << len << -1 << "length is 11904";

    QByteArray lenBig = good;
    patchWord(lenBig, 16, 12004);
    QTest::newRow("length word of a whole block") << lenBig << -1 << "length is 12004";
}

void TestSceneFile::reading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, slot);
    QFETCH(QString, reason);

    const QString path = dir.filePath(QStringLiteral("read.dspcfg"));
    writeRaw(path, bytes);
    QString why;
    const auto read = readSceneFile(path, &why);
    QCOMPARE(read.first, slot);
    // A refusal gives slot -1 and empty data. The reason column is only checked for refused rows.
    if (slot < 0) {
        QVERIFY(read.second.isEmpty());
        QVERIFY2(why.contains(reason), qPrintable(why));
    } else {
        QCOMPARE(read.second.size(), SceneFile::sceneDataSize);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(read.second.constData()), 11908),
                 bytes.mid(24, 11908));
    }
}

void TestSceneFile::missingFileIsRefused()
{
    QString why;
    const auto read = readSceneFile(dir.filePath("nothing-here.dspcfg"), &why);
    QCOMPARE(read.first, -1);
    QVERIFY(read.second.isEmpty());
    QVERIFY(!why.isEmpty());
}

void TestSceneFile::importableSlots_data()
{
    QTest::addColumn<int>("slotWord");
    QTest::addColumn<bool>("importable");
    QTest::newRow("0") << 0 << true;
    QTest::newRow("9") << 9 << true;
    QTest::newRow("10") << 10 << false;
    // Words with the top bit set arrive here as negative ints and must be refused, like 10 just
    // past the last slot.
    QTest::newRow("0xffffffff") << -1 << false;
    QTest::newRow("0x80000000") << int(0x80000000u) << false;
}

void TestSceneFile::importableSlots()
{
    QFETCH(int, slotWord);
    QFETCH(bool, importable);
    QCOMPARE(isImportableSceneSlot(slotWord), importable);
}

void TestSceneFile::failedWriteKeepsOldFile()
{
    // A separate directory, so the listing at the end sees only this test's files.
    QTemporaryDir here;
    const QString path = here.filePath("keep.dspcfg");
    // A valid file written first, which the limited write below must leave byte for byte as it
    // was.
    QVERIFY(writeSceneFile(path, patternScene(1), 2, 8, 12));
    const QByteArray before = readRaw(path);

    bool written = true;
    QString error;
    {
        // Room for less than half a scene file: the write must fail midway.
        FileSizeLimit limit(4096);
        // QSKIP returns from inside the scope, so the limit's destructor still lifts the limit.
        if (!limit.active)
            QSKIP("cannot limit the file size here");
        // The limit applies only inside these braces, so the checks after them read the file
        // without a limit.
        written = writeSceneFile(path, patternScene(2), 5, 8, 12, &error);
    }
    QVERIFY(!written);
    QVERIFY(!error.isEmpty());
    QCOMPARE(readRaw(path), before);
    // No temporary file is left behind next to it.
    QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"keep.dspcfg"});
}

void TestSceneFile::unwritableFolderIsReported()
{
    QString error;
    // The folders do not exist, and writeSceneFile is expected to fail with a message instead of
    // creating them.
    QVERIFY(!writeSceneFile(dir.filePath("no/such/folder/x.dspcfg"), patternScene(0), 0, 8, 12, &error));
    QVERIFY(!error.isEmpty());
}

void TestSceneFile::shortSceneDataIsNotWritten()
{
    const QString path = dir.filePath("short.dspcfg");
    QString error;
    // 100 bytes is shorter than a scene. No file may appear, and the error must name the 11908
    // bytes needed.
    QVERIFY(!writeSceneFile(path, UCharBuffer(100), 0, 8, 12, &error));
    QVERIFY(!QFile::exists(path));
    QVERIFY(error.contains("11908"));
}

QTEST_GUILESS_MAIN(TestSceneFile)
#include "tst_core_scenefile.moc"
