/*
 * Checks ConfigManger against a QSettings store that init() redirects into a new temporary folder
 * for every case, so each case starts with no stored values. Cases build a ConfigManger, change
 * values, then check what persisted by reading the store through a separate QSettings or a later
 * ConfigManger. The cases cover language round trips, an EQ type that is written but not handed
 * back, debug mode that lives only in memory, and defaults when a file or value cannot be read.
 * The remaining cases cover passing factory reset on to a handler and instance() tracking the
 * first live object.
 */
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include "model/configmanger.h"

// Every case runs against its own empty store in a temporary folder, so the
// user's real settings are never read or touched.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstRunDefaults();
    void languageRoundTrip_data();
    void languageRoundTrip();
    void eqTypeRecordedButNotReadBack();
    void unreadableValuesGiveDefaults_data();
    void unreadableValuesGiveDefaults();
    void unreadableStoreGivesDefaults();
    void debugModeSignalsEveryCall();
    void accessWordFromStore_data();
    void accessWordFromStore();
    void factoryResetIsPassedOn();
    void oneInstance();

private:
    QString storeFile() const;
    void writeStoreFile(const QByteArray &contents) const;

    // Recreated for each case; deleting it removes the folder and any store file written, so no
    // case sees another's values.
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestSettings::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // Must run before any ConfigManger is built, because every object reads the user-scope native
    // store from this path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir->path());
}

void TestSettings::cleanup()
{
    m_dir.reset();
}

QString TestSettings::storeFile() const
{
    // Folder "corvinta" and file "ixel.conf" under the redirected path, matching the QSettings
    // built with those two names further down.
    return m_dir->filePath(QStringLiteral("corvinta/ixel.conf"));
}

void TestSettings::writeStoreFile(const QByteArray &contents) const
{
    // The folder must exist first, or QFile cannot create the store file inside it.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("corvinta"))));
    QFile file(storeFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file closes when it leaves scope, so the bytes are on disk before the case builds a
    // ConfigManger.
    file.write(contents);
}

void TestSettings::firstRunDefaults()
{
    ConfigManger config;
    // Confirms ConfigManger opened the redirected store and not the user's real one.
    QCOMPARE(config.fileName(), storeFile());
    QCOMPARE(config.language(), 0);
    QVERIFY(!config.isDebugMode());
    QCOMPARE(config.debugAccessWord(), QStringLiteral("vexor"));
    QVERIFY(!QFile::exists(storeFile()));   // reading alone writes nothing
}

void TestSettings::languageRoundTrip_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 1;
    QTest::newRow("English") << 0;
    // A value of 2 passes through unchanged, so neither the setter nor the getter checks the
    // range.
    QTest::newRow("unknown code kept as it is") << 2;
}

void TestSettings::languageRoundTrip()
{
    QFETCH(int, language);
    {
        ConfigManger config;
        config.setLanguage(language);
        // Flushed at once: a second reader sees it while the first still lives.
        QSettings other(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvinta"), QStringLiteral("ixel"));
        QCOMPARE(other.value(QStringLiteral("Start/Language")).toInt(), language);
    }
    // Built after the first object is destroyed, so it can only see what reached the store.
    ConfigManger nextRun;
    QCOMPARE(nextRun.language(), language);
}

void TestSettings::eqTypeRecordedButNotReadBack()
{
    QList<int> received;
    {
        ConfigManger config;
        // The receiver is called during setEqType itself, so received already holds 1 on the next
        // line.
        config.setEqTypeReceiver([&received](int type) { received << type; });
        config.setEqType(1);
        QCOMPARE(received, QList<int>{1});
    }
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvinta"), QStringLiteral("ixel"));
    QCOMPARE(store.value(QStringLiteral("Setup/EQType")).toInt(), 1);

    // The next run hands no EQ type to the model: it starts parametric.
    ConfigManger nextRun;
    nextRun.setEqTypeReceiver([&received](int type) { received << type; });
    // The list still holds only the first object's 1: giving a fresh object a receiver does not
    // deliver the stored value.
    QCOMPARE(received, QList<int>{1});
    QCOMPARE(nextRun.language(), 0);
}

void TestSettings::unreadableValuesGiveDefaults_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("not a number") << QByteArray("[Start]\nLanguage=chinese\n[Debug]\nAccessWord=\n");
    // The explicit length 10 keeps the embedded zero bytes; built from the char pointer alone, the
    // array would stop at the leading \x00 and be empty.
    QTest::newRow("binary junk") << QByteArray("\x00\xff\x13[[[=\n\x01", 10);
    // @Invalid() is QSettings' text for an invalid QVariant, and the comma makes "a, b" read back
    // as a string list rather than a string.
    QTest::newRow("list instead of a word") << QByteArray("[Start]\nLanguage=@Invalid()\n[Debug]\nAccessWord=a, b\n");
}

void TestSettings::unreadableValuesGiveDefaults()
{
    QFETCH(QByteArray, contents);
    writeStoreFile(contents);
    ConfigManger config;
    QCOMPARE(config.language(), 0);
    QCOMPARE(config.debugAccessWord(), QStringLiteral("vexor"));
}

void TestSettings::unreadableStoreGivesDefaults()
{
    // A folder where the store file should be: it can be neither read nor written.
    QVERIFY(QDir().mkpath(storeFile()));
    ConfigManger config;
    QCOMPARE(config.language(), 0);
    config.setLanguage(1);          // write errors are not reported
    // The value given to the failed setter is not returned either, so the getter shows only what
    // the store holds.
    QCOMPARE(config.language(), 0);
    QCOMPARE(config.debugAccessWord(), QStringLiteral("vexor"));
}

void TestSettings::debugModeSignalsEveryCall()
{
    ConfigManger config;
    QSignalSpy changed(&config, &ConfigManger::debugModeChanged);
    // Starts with false, which is already the default, and repeats true, so the count proves a
    // signal on every call and not only on changes.
    const QList<bool> calls{false, true, true, false};
    for (int i = 0; i < calls.size(); ++i) {
        config.setDebugMode(calls.at(i));
        QCOMPARE(config.isDebugMode(), calls.at(i));
        QCOMPARE(changed.count(), i + 1);
    }

    // Never stored.
    ConfigManger nextRun;
    QVERIFY(!nextRun.isDebugMode());
}

void TestSettings::accessWordFromStore_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("word");
    QTest::newRow("changed word") << QByteArray("[Debug]\nAccessWord=zebra\n") << "zebra";
    // Stored "Zebra" is returned as "zebra", so the word is lower-cased when read.
    QTest::newRow("capitals compare as typed lower case") << QByteArray("[Debug]\nAccessWord=Zebra\n") << "zebra";
    // The stored value is two spaces; a whitespace-only word counts as blank.
    QTest::newRow("blank keeps the built-in word") << QByteArray("[Debug]\nAccessWord=\"  \"\n") << "vexor";
}

void TestSettings::accessWordFromStore()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, word);
    writeStoreFile(contents);
    ConfigManger config;
    QCOMPARE(config.debugAccessWord(), word);
}

void TestSettings::factoryResetIsPassedOn()
{
    ConfigManger config;
    QVERIFY(!config.factoryReset());      // no session to take it

    int calls = 0;
    bool answer = true;
    // The lambda captures by reference, so changing answer between calls changes what the handler
    // returns, and calls counts each time it runs.
    config.setFactoryResetHandler([&] { ++calls; return answer; });
    QVERIFY(config.factoryReset());
    answer = false;
    QVERIFY(!config.factoryReset());
    // Both calls reached the handler, and factoryReset returned each of its answers unchanged.
    QCOMPARE(calls, 2);
}

void TestSettings::oneInstance()
{
    // Null here also shows that no earlier case left an object alive.
    QCOMPARE(ConfigManger::instance(), nullptr);
    {
        ConfigManger first;
        ConfigManger second;
        // Building a second object while the first lives does not move instance() to it.
        QCOMPARE(ConfigManger::instance(), &first);
    }
    // Once both are destroyed, instance() is cleared again.
    QCOMPARE(ConfigManger::instance(), nullptr);
}

// Runs the cases under a QCoreApplication, whose event loop serves the QSignalSpy waits and QTRY
// loops.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_core_settings.moc"
