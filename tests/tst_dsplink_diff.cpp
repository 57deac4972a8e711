// `dsplink diff A B`: the lines and exit statuses for block dumps, scene
// files and the virtual unit, and the refusals of what is no tune or belongs
// to another model.
#include "support/dsplinkrun.h"

#include "model/backupstore.h"
#include "unitdata/dspconfig.h"
#include "unitdata/scenefile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace DsplinkRun;

constexpr quint32 kModel = 0x8CEDAB01u;   // the virtual unit's: 8 inputs, 12 outputs

// A default parameter block stamped with the given model id. kModel is the default, so the blocks
// match the virtual unit unless a test asks for another model.
DspConfig unitBlock(quint32 model = kModel)
{
    DspConfig block;
    makeDefaultConfig(block, 12, 8);
    block.setModelId(model);
    return block;
}

// Wraps the block's scene data in a scene file that declares the given input and output counts.
// "scene of another family" uses the counts 4 and 6 to make it foreign.
QByteArray sceneFile(const DspConfig &block, int inputs = 8, int outputs = 12)
{
    const QByteArray data = block.sceneData();
    return sceneFileBytes(UCharBuffer(data.cbegin(), data.cend()), 0, inputs, outputs);
}

} // namespace

class TestDsplinkDiff : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void outcomes_data();
    void outcomes();
    void jsonList();
    void againstTheUnit();
    void backupId();

private:
    QTemporaryDir dir;
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
};

void TestDsplinkDiff::initTestCase()
{
    if (DsplinkRun::program().isEmpty())
        QSKIP("dsplink is not built");
    QVERIFY(dir.isValid());
    // setVolume takes a zero-based index: index 2 shows up as "CH3 volume" in every expected
    // output.
    DspConfig edited = unitBlock();
    edited.setVolume(2, -4.0f);
    edited.setMainVolume(-10.0f);
    write(QStringLiteral("base.bin"), unitBlock().bytes());
    write(QStringLiteral("edited.bin"), edited.bytes());
    write(QStringLiteral("other-model.bin"), unitBlock(0x6800AB01u).bytes());
    write(QStringLiteral("base.dspcfg"), sceneFile(unitBlock()));
    write(QStringLiteral("edited.dspcfg"), sceneFile(edited));
    write(QStringLiteral("six-outputs.dspcfg"), sceneFile(unitBlock(), 4, 6));
    // 12000 bytes is short of the 12004-byte block, so the file is neither a block nor a scene.
    write(QStringLiteral("short.bin"), unitBlock().bytes().left(12000));
}

// Files only: none of these looks for a unit, so none has --simulate.
void TestDsplinkDiff::outcomes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // Equal inputs give status 0 and print nothing. A difference gives status 3 with one line per
    // setting, main volume before the channels. Input the command cannot use gives status 2 with
    // no standard output.
    QTest::newRow("equal dumps") << QStringList {"base.bin", "base.bin"} << 0 << "" << "";
    QTest::newRow("dumps that differ")
        << QStringList {"base.bin", "edited.bin"} << 3 << "main volume: 0.0 dB -> -10.0 dB\nCH3 volume: 0.0 dB -> -4.0 dB\n"
        << "";
    QTest::newRow("the other way round")
        << QStringList {"edited.bin", "base.bin"} << 3 << "main volume: -10.0 dB -> 0.0 dB\nCH3 volume: -4.0 dB -> 0.0 dB\n"
        << "";
    // A scene has no main volume: only the channels are compared.
    QTest::newRow("scene against dump") << QStringList {"base.dspcfg", "edited.bin"} << 3
                                        << "CH3 volume: 0.0 dB -> -4.0 dB\n" << "";
    QTest::newRow("equal scenes") << QStringList {"edited.dspcfg", "edited.dspcfg"} << 0 << "" << "";
    QTest::newRow("missing file") << QStringList {"base.bin", "none.bin"} << 2 << ""
                                  << "dsplink: none.bin is no file and no backup\n";
    QTest::newRow("wrong size") << QStringList {"short.bin", "base.bin"} << 2 << ""
                                << "is neither a scene file nor a 12004-byte parameter block";
    QTest::newRow("another model") << QStringList {"base.bin", "other-model.bin"} << 2 << ""
                                   << "tunes of different models are not compared";
    QTest::newRow("scene of another family") << QStringList {"six-outputs.dspcfg", "base.bin"} << 2 << ""
                                             << "six-outputs.dspcfg is for 4 inputs and 6 outputs, base.bin for 8 and 12";
    QTest::newRow("one side only") << QStringList {"base.bin"} << 2 << "" << "dsplink: usage: dsplink diff A B [--json]\n";
    QTest::newRow("option of another command") << QStringList {"base.bin", "base.bin", "--geq"} << 2 << ""
                                               << "--geq";
}

void TestDsplinkDiff::outcomes()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // Relative names, as a user types them.
    QVERIFY(QDir::setCurrent(dir.path()));
    const Result r = run(QStringList {"diff"} + args);
    QCOMPARE(r.status, status);
    QCOMPARE(r.out, out);
    // An expected text ending in a newline, or an empty one, must match standard error exactly.
    // Any other text only has to appear somewhere in it.
    if (err.isEmpty() || err.endsWith(QLatin1Char('\n')))
        QCOMPARE(r.err, err);
    else
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
}

void TestDsplinkDiff::jsonList()
{
    const Result r = run({"diff", dir.filePath("base.bin"), dir.filePath("edited.bin"), "--json"});
    QCOMPARE(r.status, 3);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(r.out));
    const QJsonArray expected {
        QJsonObject {{"setting", "mainVolume"}, {"from", 0}, {"to", -10}, {"text", "main volume: 0.0 dB -> -10.0 dB"}},
        QJsonObject {{"setting", "ch3.volume"}, {"from", 0}, {"to", -4}, {"text", "CH3 volume: 0.0 dB -> -4.0 dB"}},
    };
    // Each difference becomes an object with the setting's key, its old and new values and the
    // same line the text output prints, in the same order.
    QCOMPARE(doc.array(), expected);
    // Equal inputs print nothing at all with --json, not even an empty array.
    QCOMPARE(run({"diff", dir.filePath("base.bin"), dir.filePath("base.bin"), "--json"}).out, QString());
}

// The unit's live settings are read, never written.
void TestDsplinkDiff::againstTheUnit()
{
    const QString state = dir.filePath(QStringLiteral("unit-state.bin"));
    const QString saved = dir.filePath(QStringLiteral("saved.bin"));
    const QString trace = dir.filePath(QStringLiteral("trace.txt"));
    const QStringList sim {"--simulate", "--sim-state", state};
    // The dump saves the live block before the change, so the diff against "unit" shows just that
    // one setting. Only the new value, -2.5, is checked.
    QCOMPARE(run(sim + QStringList {"dump", saved}).status, 0);
    QCOMPARE(run(sim + QStringList {"set", "volume", "3", "-2.5"}).status, 0);

    const Result r = run(sim + QStringList {"--trace", trace, "diff", saved, "unit"});
    QCOMPARE(r.status, 3);
    QVERIFY2(r.out.startsWith(QStringLiteral("CH3 volume: ")) && r.out.endsWith(QStringLiteral(" -> -2.5 dB\n"))
                 && r.out.count(QLatin1Char('\n')) == 1,
             qPrintable(r.out + r.err));
    // No command is recorded as sent while the unit is read.
    QCOMPARE(sentCommands(trace), QStringList());

    const Result same = run(sim + QStringList {"diff", "unit", "unit"});
    QCOMPARE(same.status, 0);
    QCOMPARE(same.out, QString());

    // Without --simulate no unit is found after waiting 0.2 seconds. That gives status 1, which
    // differs from the status 2 of unusable files.
    const Result missing = run({"--wait", "0.2", "diff", saved, "unit"});
    QCOMPARE(missing.status, 1);
    QCOMPARE(missing.err, QStringLiteral("dsplink: no unit found\n"));
}

// A backup's id stands for the live settings it kept; a damaged or unknown id
// is no tune.
void TestDsplinkDiff::backupId()
{
    // useOwnSettings comes first, so that the backup saved here through BackupStore and the one
    // the command looks up by id live in the same store.
    QVERIFY(useOwnSettings(dir.filePath(QStringLiteral("home"))));
    DspConfig edited = unitBlock();
    edited.setVolume(2, -4.0f);
    BackupContent content;
    content.reasonKey = QStringLiteral("factory-reset");
    content.modelId = kModel;
    content.inputs = 8;
    content.outputs = 12;
    content.liveBlock = edited.bytes();
    BackupEntry written;
    QString error;
    QVERIFY2(BackupStore().save(content, &written, &error), qPrintable(error));

    // The backup's id stands in for a file. Its live block differs from base.bin only in CH3.
    const Result r = run({"diff", dir.filePath("base.bin"), written.id});
    QCOMPARE(r.status, 3);
    QCOMPARE(r.out, QStringLiteral("CH3 volume: 0.0 dB -> -4.0 dB\n"));

    const Result unknown = run({"diff", dir.filePath("base.bin"), "no-such-backup"});
    QCOMPARE(unknown.status, 2);
    // An unknown id gets the same message and status as a missing file.
    QCOMPARE(unknown.err, QStringLiteral("dsplink: no-such-backup is no file and no backup\n"));
}

QTEST_MAIN(TestDsplinkDiff)
#include "tst_dsplink_diff.moc"
