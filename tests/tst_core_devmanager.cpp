/*
 * Checks the device registry: the family and channel counts it starts with, the static lookup from
 * a model word to a family, a display name and a served flag, the counts each family sets, the
 * text built for a unit's firmware version, and which registry instance() returns. QTest runs each
 * row of a _data function as its own case, so a failing model or family is named in the output.
 */
#include <QSignalSpy>
#include <QTest>

#include "model/devmanager.h"

class TestDevManager : public QObject
{
    Q_OBJECT

private slots:
    void startsAsFullFamily();
    void modelTable_data();
    void modelTable();
    void setFamily_data();
    void setFamily();
    void versionText_data();
    void versionText();
    void oneInstance();
};

// A registry built before any model is read already reports family 5, with 8 inputs and 12
// outputs.
void TestDevManager::startsAsFullFamily()
{
    DevManager registry;
    QCOMPARE(registry.family(), 5);
    QCOMPARE(registry.inputCount(), 8);
    QCOMPARE(registry.outputCount(), 12);
}

// Each row pairs a model word with the expected family, name and served flag. A family of -1 means
// the word matches no family. The zero word, seen before any block is read, still gives the
// default name and counts as served, while an unknown word falls back to that name and is not
// served. Different words can share a name, as the two KESTRIN-J rows show.
void TestDevManager::modelTable_data()
{
    QTest::addColumn<quint32>("modelId");
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("served");
    QTest::newRow("KESTRIN-H") << 0x6800AB01u << 1 << "KESTRIN-H" << true;
    QTest::newRow("KESTRIN-J 0x6800AB02") << 0x6800AB02u << 1 << "KESTRIN-J" << true;
    QTest::newRow("KESTRIN-J 0x68EDAB01") << 0x68EDAB01u << 1 << "KESTRIN-J" << true;
    QTest::newRow("KESTRIN-M") << 0x8CEDAB01u << 5 << "KESTRIN-M" << true;
    QTest::newRow("not yet read") << 0u << -1 << "VANTOR" << true;
    QTest::newRow("KESTRIN-A, unknown top byte") << 0x22EDA101u << -1 << "KESTRIN-A" << false;
    QTest::newRow("KESTRIN-B") << 0x4600A101u << 0 << "KESTRIN-B" << false;
    QTest::newRow("KESTRIN-C") << 0x6800A001u << 1 << "KESTRIN-C" << false;
    QTest::newRow("KESTRIN-D") << 0x6800A002u << 1 << "KESTRIN-D" << false;
    QTest::newRow("KESTRIN-E") << 0x6800A102u << 1 << "KESTRIN-E" << false;
    QTest::newRow("KESTRIN-F") << 0x6800A103u << 1 << "KESTRIN-F" << false;
    QTest::newRow("KESTRIN-G") << 0x6800AA01u << 1 << "KESTRIN-G" << false;
    QTest::newRow("KESTRIN-K") << 0x6A00A101u << 2 << "KESTRIN-K" << false;
    QTest::newRow("KESTRIN-L") << 0x6C00A001u << 4 << "KESTRIN-L" << false;
    QTest::newRow("unnamed 8x10") << 0x8A000001u << 3 << "VANTOR" << false;
    QTest::newRow("unknown everything") << 0x12345678u << -1 << "VANTOR" << false;
    // Counts are not computed from the nibbles: 0x48 would read as 4 in, 8 out.
    QTest::newRow("nibbles alone select nothing") << 0x4800AB01u << -1 << "VANTOR" << false;
}

// All three lookups are static, so the rows need no registry object and cannot affect one another.
void TestDevManager::modelTable()
{
    QFETCH(quint32, modelId);
    QFETCH(int, family);
    QFETCH(QString, name);
    QFETCH(bool, served);
    QCOMPARE(DevManager::familyOfModel(modelId), family);
    QCOMPARE(DevManager::modelName(modelId), name);
    QCOMPARE(DevManager::isServedModel(modelId), served);
}

// Each row moves from a start family to another one and gives the input and output counts expected
// afterwards. Families outside 0 … 5, such as 7 or -1, are still returned by family() but leave
// the previous counts in place.
void TestDevManager::setFamily_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("outputs");
    QTest::newRow("0") << 5 << 0 << 4 << 6;
    QTest::newRow("1") << 5 << 1 << 6 << 8;
    QTest::newRow("2") << 5 << 2 << 6 << 10;
    QTest::newRow("3") << 5 << 3 << 8 << 10;
    QTest::newRow("4") << 5 << 4 << 6 << 12;
    QTest::newRow("5 after 0") << 0 << 5 << 8 << 12;
    QTest::newRow("same again") << 1 << 1 << 6 << 8;
    QTest::newRow("7 keeps the counts") << 1 << 7 << 6 << 8;
    QTest::newRow("-1 keeps the counts") << 0 << -1 << 4 << 6;
}

void TestDevManager::setFamily()
{
    QFETCH(int, start);
    QFETCH(int, family);
    QFETCH(int, inputs);
    QFETCH(int, outputs);

    DevManager registry;
    registry.setFamily(start);
    // The spy is attached after the start family is set, so it counts only the second call.
    // Exactly one DspDevChanged is expected, even when the family repeats or is out of range.
    QSignalSpy changed(&registry, &DevManager::DspDevChanged);
    registry.setFamily(family);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(registry.family(), family);
    QCOMPARE(registry.inputCount(), inputs);
    QCOMPARE(registry.outputCount(), outputs);
}

// The text shows the low three bytes of the version word in decimal, without padding: 0x01020304
// gives V2.3.4 and 0x20FF0A00 gives V255.10.0. The name before -DSP comes from the model word.
// When disconnected, neither word is used.
void TestDevManager::versionText_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<quint32>("modelId");
    QTest::addColumn<quint32>("version");
    QTest::addColumn<QString>("text");
    QTest::newRow("disconnected") << false << 0x68EDAB01u << 0x01020304u << "DSP Version: disconnected";
    QTest::newRow("top byte not shown") << true << 0x68EDAB01u << 0x01020304u << "DSP Version: KESTRIN-J-DSP V2.3.4";
    QTest::newRow("no padding, full bytes") << true << 0x8CEDAB01u << 0x20FF0A00u << "DSP Version: KESTRIN-M-DSP V255.10.0";
    QTest::newRow("default block") << true << 0u << 0x20180104u << "DSP Version: VANTOR-DSP V24.1.4";
}

void TestDevManager::versionText()
{
    QFETCH(bool, connected);
    QFETCH(quint32, modelId);
    QFETCH(quint32, version);
    QFETCH(QString, text);
    QCOMPARE(DevManager::versionText(connected, modelId, version), text);
}

// instance() is null before any registry exists. While two are alive it stays the first one, and
// once both leave the inner scope it is null again.
void TestDevManager::oneInstance()
{
    QCOMPARE(DevManager::instance(), nullptr);
    {
        DevManager first;
        DevManager second;
        QCOMPARE(DevManager::instance(), &first);
    }
    QCOMPARE(DevManager::instance(), nullptr);
}

QTEST_GUILESS_MAIN(TestDevManager)
#include "tst_core_devmanager.moc"
