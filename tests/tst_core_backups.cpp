// The automatic backups: the store's keeping rule, its damaged entries and
// its crash-safe writes, and that every step that replaces settings leaves a
// backup of exactly what it replaced, or, when none can be written, does
// not happen.
#include <QDir>
#include <QFile>
#include <QQueue>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "link/dspdevice.h"
#include "link/waitscale.h"
#include "model/backupguard.h"
#include "model/backupstore.h"
#include "model/configmanger.h"
#include "model/filterimport.h"
#include "model/livesettings.h"
#include "model/scenechooser.h"
#include "unitdata/scenefile.h"
#include "support/sceneunit.h"
#include "support/unitfixture.h"
#include "support/scriptedsessionui.h"

namespace {

using Scenes = QList<QPair<int, UCharBuffer>>;

constexpr quint32 kModel = 0x8CEDAB01;

// Reads the whole file, or returns an empty array when it can't be opened, so a missing file fails
// the later comparison instead of failing here.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, so tests can plant files deep inside a model folder or a
// hidden partial folder. A failed open is recorded through QVERIFY, which returns only from this
// helper.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Builds what a step would hand to the store: a fixed reason, model, version, and 8 inputs by 12
// outputs. Only the live block and the scenes, keyed by zero-based slot, change between calls.
BackupContent content(const QByteArray &liveBlock, const QMap<int, UCharBuffer> &scenes = {})
{
    BackupContent c;
    c.reasonKey = QStringLiteral("factory-reset");
    c.modelId = kModel;
    c.version = 0x20180104;
    c.inputs = 8;
    c.outputs = 12;
    c.liveBlock = liveBlock;
    c.scenes = scenes;
    return c;
}

// A live block of the layout's full size filled with one byte, so block('a') and block('b') differ
// in every byte while having the same length.
QByteArray block(char fill)
{
    return QByteArray(DspLayout::kConfigSize, fill);
}

// Answers the scene operations' choices from queues.
class ScriptedChooser : public SceneChooser
{
public:
    // Each call takes the next queued slot in order; once the queue is empty, every further call
    // returns -1.
    int chooseSlot(const QString &, bool) override { return slotAnswers.isEmpty() ? -1 : slotAnswers.dequeue(); }
    Scenes chooseSceneFiles(const QString &, int) override
    {
        // Scene-file answers are taken in queue order too; an exhausted queue gives an empty list.
        return sceneAnswers.isEmpty() ? Scenes() : sceneAnswers.dequeue();
    }
    QString chooseSaveFile(const QString &) override { return QString(); }
    QString chooseFolder(const QString &) override { return QString(); }
    QString chooseOpenFile(const QString &) override { return QString(); }

    // Filled by a test before it runs a step. The chooser is local to each test, so answers left
    // over never reach the next one.
    QQueue<int> slotAnswers;
    QQueue<Scenes> sceneAnswers;
};

// One entry of the keeping rule's table: age in days, what it holds.
struct Aged
{
    // Age before the test's fixed reference time; fractions are allowed, as in the 0.1-day steps
    // of one table.
    double days;
    bool live;
    // Zero-based slots the entry holds; slot 7 in a row name is index 6 here.
    QList<int> scenes;
    // Defaults to false, so table rows written as {days, live, scenes} stay undamaged.
    bool damaged = false;
};

} // namespace

// Needed so QList<Aged> can serve as a QTest data column.
Q_DECLARE_METATYPE(Aged)

class TestBackups : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object, so the settings path set in initTestCase stays valid for
    // every test function.
    QTemporaryDir settingsDir;
    // Replaced in init before each test function, so every test starts with an empty backup root
    // and the previous one is deleted.
    std::unique_ptr<QTemporaryDir> root;
    // One manager shared by all tests, created in initTestCase after the settings path is
    // redirected.
    std::unique_ptr<ConfigManger> config;

private slots:
    void initTestCase()
    {
        // Sends native-format, user-scope QSettings into the temporary directory for the whole
        // run, away from the real user's settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        // Set once, before any rig is built.
        WaitScale::setFactor(0.001);
        config = std::make_unique<ConfigManger>();
    }
    void init()
    {
        root = std::make_unique<QTemporaryDir>();
        QVERIFY(root->isValid());
    }

    // ------------------------------------------------------------ the store

    void keepingRule_data()
    {
        // Entry i gets the id "b" plus a three-digit index, so index 7 becomes "b007".
        QTest::addColumn<QList<Aged>>("entries"); // newest first
        QTest::addColumn<QList<int>>("deleted");  // indices into entries

        // 105 live entries aged 40 to 144 days, all holding slot index 0. Since no slot has a
        // single holder, only the five beyond the first 100 (indices 100–104) go.
        QList<Aged> old105;
        for (int i = 0; i < 105; ++i)
            old105.append({40.0 + i, true, {0}});
        QTest::newRow("beyond 100, all older than 30 days: the oldest go") << old105 << QList<int>{100, 101, 102, 103, 104};

        // 150 entries aged 0 to 14.9 days: the count exceeds 100 but none is older than 30 days.
        // Both conditions are needed for a deletion.
        QList<Aged> young150;
        for (int i = 0; i < 150; ++i)
            young150.append({i * 0.1, true, {}});
        QTest::newRow("150 within 30 days: all kept") << young150 << QList<int>{};

        // The first 120 young entries plus one 31 days old. Only index 120 is both beyond 100 and
        // older than 30 days; the young indices 100–119 stay.
        QList<Aged> mixed = young150.mid(0, 120);
        mixed.append({31.0, true, {}});
        QTest::newRow("older than 30 days and beyond 100") << mixed << QList<int>{120};

        QList<Aged> only = old105;
        // Index 103 becomes the only entry holding slot index 6 and holds no live settings. It is
        // kept while the other four beyond 100 go.
        only[103] = {143.0, false, {6}};
        QTest::newRow("the only backup of slot 7 stays") << only << QList<int>{100, 101, 102, 104};

        QList<Aged> damaged = old105;
        // With index 50 not counted, the hundredth counted entry is index 100. So only 101–103 lie
        // beyond, and the damaged 104 is left alone despite being oldest.
        damaged[50].damaged = true;
        damaged[104].damaged = true;
        QTest::newRow("damaged entries are neither counted nor deleted") << damaged << QList<int>{101, 102, 103};
    }
    void keepingRule()
    {
        QFETCH(QList<Aged>, entries);
        QFETCH(QList<int>, deleted);
        // A fixed reference time passed to toDelete, so the ages don't depend on the clock.
        const QDateTime now = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
        QList<BackupEntry> list;
        QStringList expected;
        for (int i = 0; i < entries.size(); ++i) {
            BackupEntry e;
            e.id = QStringLiteral("b%1").arg(i, 3, 10, QLatin1Char('0'));
            // Days become seconds before the reference time: 40.5 days gives 3499200 seconds
            // earlier.
            e.time = now.addSecs(qint64(-entries.at(i).days * 86400));
            e.live = entries.at(i).live;
            e.scenes = entries.at(i).scenes;
            e.damaged = entries.at(i).damaged;
            list.append(e);
            // Expected ids follow entry order, newest first, so the comparison also checks the
            // order toDelete returns.
            if (deleted.contains(i))
                expected.append(e.id);
        }
        QCOMPARE(BackupStore::toDelete(list, now), expected);
    }

    void savedBackupReadsAsSceneFilesAndBlock()
    {
        BackupStore store(root->path());
        const QByteArray live = UnitFixture::defaultBlock().bytes();
        const UCharBuffer scene3 = SceneUnit::toBuffer(SceneUnit::pattern(3));
        BackupEntry entry;
        QString why;
        // On failure, the store's own reason is printed.
        QVERIFY2(store.save(content(live, {{2, scene3}}), &entry, &why), qPrintable(why));

        QVERIFY(!entry.damaged);
        QCOMPARE(entry.modelId, kModel);
        // The stored reason key "factory-reset" must read back as this text.
        QCOMPARE(entry.reason(), QStringLiteral("before factory reset"));
        // Slot key 2 is shown one-based, as "scenes 3".
        QCOMPARE(entry.holds(), QStringLiteral("live settings, scenes 3"));
        QVERIFY(entry.path.startsWith(store.modelFolder(kModel)));
        // The import code reads each part as it reads an exported scene.
        const SceneImport slot = checkSceneImport(entry.slotFile(2), {8, 12});
        QVERIFY(slot.accepted());
        QCOMPARE(slot.slot, 2);
        QCOMPARE(slot.data, scene3);
        QVERIFY(checkSceneImport(entry.liveSceneFile(), {8, 12}).accepted());
        QCOMPARE(fileBytes(entry.liveBlockFile()), live);
        // Looking the id up again must reach the same folder the save reported.
        QCOMPARE(store.find(entry.id).path, entry.path);
    }

    void identicalConsecutiveBackupsAreStoredOnce()
    {
        BackupStore store(root->path());
        BackupEntry first, again, other, back;
        QString why;
        QVERIFY(store.save(content(block('a')), &first, &why));
        QVERIFY(store.save(content(block('a')), &again, &why));
        // The second identical save hands back the existing entry instead of writing another.
        QCOMPARE(again.id, first.id);
        QCOMPARE(store.list(kModel).size(), 1);
        QVERIFY(store.save(content(block('b')), &other, &why));
        // Only the one before counts: the same data again after another is new.
        QVERIFY(store.save(content(block('a')), &back, &why));
        QCOMPARE(store.list(kModel).size(), 3);
        // The list is newest first.
        QCOMPARE(store.list(kModel).first().id, back.id);
        // The same block with a slot more is not the same backup.
        QVERIFY(store.save(content(block('a'), {{0, SceneUnit::toBuffer(SceneUnit::pattern(0))}}), &other, &why));
        QCOMPARE(store.list(kModel).size(), 4);
    }

    void damagedEntriesAreListedAsDamaged_data()
    {
        QTest::addColumn<QString>("file"); // relative to the good backup's copy
        QTest::addColumn<QByteArray>("bytes");
        // Empty bytes mean the file is deleted rather than overwritten.
        QTest::newRow("description missing") << "backup.json" << QByteArray();
        QTest::newRow("description not JSON") << "backup.json" << QByteArray("{\"format\": 1, \"mod");
        QTest::newRow("another model named") << "backup.json"
                                             << QByteArray("{\"format\":1,\"model\":\"12345678\",\"time\":\"2026-01-01T00:00:00Z\",\"live\":true}");
        QTest::newRow("slot file truncated") << "scene-3.dspcfg" << QByteArray(100, 'x');
        QTest::newRow("block truncated") << "live/settings.bin" << QByteArray(12003, '\0');
    }
    void damagedEntriesAreListedAsDamaged()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        BackupStore store(root->path());
        BackupEntry good;
        QString why;
        QVERIFY(store.save(content(block('a'), {{2, SceneUnit::toBuffer(SceneUnit::pattern(2))}}), &good, &why));
        // A second entry folder named "copy" beside the good one; its id is expected to be "copy".
        const QString copy = store.modelFolder(kModel) + QStringLiteral("/copy");
        QDir().mkpath(copy + QStringLiteral("/live"));
        // Slot index 2 is stored as scene-3.dspcfg. These four parts of the good backup are copied
        // before one of them is spoiled.
        for (const QString &part : {QStringLiteral("backup.json"), QStringLiteral("scene-3.dspcfg"),
                                    QStringLiteral("live/settings.bin"), QStringLiteral("live/settings.dspcfg")})
            QVERIFY(QFile::copy(QDir(good.path).filePath(part), QDir(copy).filePath(part)));
        if (bytes.isEmpty())
            QVERIFY(QFile::remove(QDir(copy).filePath(file)));
        else
            writeFile(QDir(copy).filePath(file), bytes);

        const QList<BackupEntry> entries = store.list(kModel);
        // The good entry plus the spoiled copy; neither may be hidden.
        QCOMPARE(entries.size(), 2);
        int damaged = 0;
        for (const BackupEntry &e : entries) {
            if (e.id == QLatin1String("copy")) {
                QVERIFY(e.damaged);
                QVERIFY(!e.problem.isEmpty());
                // A damaged entry reports nothing as held.
                QVERIFY(e.holds().isEmpty());
                ++damaged;
            } else {
                QVERIFY(!e.damaged);
            }
        }
        QCOMPARE(damaged, 1);
        // A damaged entry is never read as the backup before.
        BackupEntry again;
        QVERIFY(store.save(content(block('a'), {{2, SceneUnit::toBuffer(SceneUnit::pattern(2))}}), &again, &why));
        // The identical content matches the good entry, so its id comes back. The damaged copy is
        // not taken as the backup before.
        QCOMPARE(again.id, good.id);
    }

    void foreignFilesAreDamagedAndHalfWrittenOnesUnseen()
    {
        BackupStore store(root->path());
        BackupEntry good;
        QString why;
        QVERIFY(store.save(content(block('a')), &good, &why));
        // Placed at the store root, outside any model folder; listAll still reports it.
        writeFile(root->filePath(QStringLiteral("notes.txt")), "hello");
        writeFile(store.modelFolder(kModel) + QStringLiteral("/stray.dspcfg"), QByteArray(11932, '\0'));
        // What a crash in the middle of a write leaves behind.
        writeFile(store.modelFolder(kModel) + QStringLiteral("/.20260101-000000-000.partial/scene-1.dspcfg"), "x");
        const QList<BackupEntry> all = store.listAll();
        // The good entry plus notes.txt and stray.dspcfg; the partial folder adds nothing.
        QCOMPARE(all.size(), 3);
        QStringList damaged;
        for (const BackupEntry &e : all)
            if (e.damaged)
                damaged << e.id;
        damaged.sort();
        QCOMPARE(damaged, (QStringList{QStringLiteral("notes.txt"), QStringLiteral("stray.dspcfg")}));
        QVERIFY(store.find(QStringLiteral("stray.dspcfg")).damaged);
        // An unknown id yields an entry whose id is empty.
        QVERIFY(store.find(QStringLiteral("nothing")).id.isEmpty());
    }

    void unwritableFolderFailsWithReason()
    {
        // A file where the folder should be: as a full or read-only disk,
        // nothing can be created there (whoever runs the test).
        writeFile(root->filePath(QStringLiteral("blocked")), "x");
        BackupStore store(root->filePath(QStringLiteral("blocked")));
        QString why;
        // No entry out-parameter is needed when only the failure is checked.
        QVERIFY(!store.save(content(block('a')), nullptr, &why));
        // The reason must name the path that could not be written.
        QVERIFY(why.contains(QStringLiteral("blocked")));
        QVERIFY(store.listAll().isEmpty());
    }

    // ------------------------------------------------------------ the steps

    void everyReplacingStepLeavesWhatItReplaced_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("live");
        QTest::addColumn<QList<int>>("scenes");
        QTest::addColumn<QString>("reason");
        // The unit holds slots 1, 3 and 6 (0, 2, 5); slot 3 plays.
        QTest::newRow("factory reset") << "reset" << true << QList<int>{0, 2, 5} << "factory-reset";
        // Importing a scene into a slot replaces only slot index 5, so only it and the live
        // settings are backed up.
        QTest::newRow("scene import into a slot") << "import" << true << QList<int>{5} << "scene-import";
        QTest::newRow("whole-preset import") << "importAll" << true << QList<int>{0, 2, 5} << "preset-import";
        // A delete keeps no live settings, only the deleted slot.
        QTest::newRow("scene delete") << "delete" << false << QList<int>{5} << "scene-delete";
        QTest::newRow("Reset ALL") << "resetAll" << true << QList<int>{} << "reset-all";
        QTest::newRow("Reset All EQ") << "resetAllEq" << true << QList<int>{} << "reset-all-eq";
        QTest::newRow("filter import") << "filters" << true << QList<int>{} << "filter-import";
    }
    void everyReplacingStepLeavesWhatItReplaced()
    {
        QFETCH(QString, step);
        QFETCH(bool, live);
        QFETCH(QList<int>, scenes);
        QFETCH(QString, reason);

        // Each row builds its own unit, question answers and chooser; only the manager is shared.
        SceneUnit rig;
        ScriptedSessionUi ui;
        ScriptedChooser chooser;
        // The shared manager gets this chooser; it is set back to nullptr before any check can
        // return, so no later test sees a destroyed chooser.
        config->setSceneChooser(&chooser);
        // The guard watches the rig's session and writes into this test's fresh root.
        BackupGuard guard(rig.session.get(), root->path());
        // The mask 1 + 4 + 32 = 37 loads slot indices 0, 2 and 5; index 2 plays.
        QVERIFY(rig.load((1u << 0) | (1u << 2) | (1u << 5), 2));
        // Taken before the step runs, to compare with the backed-up block.
        const QByteArray liveBefore = rig.session->config().bytes();

        // pattern(7) differs from slot index 5's pattern(5), so a backup taken after the
        // replacement would fail the slot check below.
        const UCharBuffer incoming = SceneUnit::toBuffer(SceneUnit::pattern(7));
        bool done = false;
        if (step == QLatin1String("reset")) {
            ui.answers << true;
            done = rig.model->factoryReset();
        } else if (step == QLatin1String("import")) {
            // The live settings are in no memory: the import asks first.
            ui.answers << true;
            chooser.slotAnswers << 5;
            chooser.sceneAnswers << Scenes{{5, incoming}};
            done = config->importScene();
        } else if (step == QLatin1String("importAll")) {
            // No question answer is queued: the whole-preset import here needs only the chooser.
            chooser.sceneAnswers << Scenes{{5, incoming}};
            done = config->importAllScene();
        } else if (step == QLatin1String("delete")) {
            done = rig.model->deleteScene(5);
        } else if (step == QLatin1String("resetAll")) {
            ui.answers << true;
            done = rig.model->resetAll();
        } else if (step == QLatin1String("resetAllEq")) {
            // resetAllEq returns nothing, so success is set by hand.
            rig.model->resetAllEq();
            done = true;
        } else if (step == QLatin1String("filters")) {
            // The smallest accepted plan: marked ok, with one default channel.
            FilterImport::Plan plan;
            plan.ok = true;
            plan.channels.append(FilterImport::ChannelPlan());
            done = rig.model->applyFilterImport(plan);
        }
        config->setSceneChooser(nullptr);
        QVERIFY(done);

        const QList<BackupEntry> entries = guard.store().list(rig.session->modelId());
        // Each step must leave exactly one backup.
        QCOMPARE(entries.size(), 1);
        const BackupEntry &entry = entries.first();
        QVERIFY(!entry.damaged);
        QCOMPARE(entry.reasonKey, reason);
        QCOMPARE(entry.live, live);
        QCOMPARE(entry.scenes, scenes);
        if (live)
            QCOMPARE(fileBytes(entry.liveBlockFile()), liveBefore);
        // Every backed-up slot must hold what the unit held before, pattern(slot).
        for (int slot : scenes)
            QCOMPARE(readSceneFile(entry.slotFile(slot)).second, SceneUnit::toBuffer(SceneUnit::pattern(slot)));
    }

    // A recall replaces the live settings. When no memory holds them the
    // person is asked first, naming the step, and they are kept; when a
    // memory holds them (just saved, or the same as the scene that plays)
    // nothing is asked and nothing kept.
    void recallKeepsLiveSettingsNoMemoryHolds_data()
    {
        QTest::addColumn<QString>("live");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("recalled");
        QTest::addColumn<bool>("kept");
        QTest::newRow("edited, recalled") << "edited" << true << true << true << true;
        QTest::newRow("edited, declined") << "edited" << false << true << false << false;
        QTest::newRow("edited, then saved into the memory") << "saved" << false << false << true << false;
        QTest::newRow("as the memory that plays") << "asStored" << false << false << true << false;
    }
    void recallKeepsLiveSettingsNoMemoryHolds()
    {
        QFETCH(QString, live);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, recalled);
        QFETCH(bool, kept);

        SceneUnit rig;
        ScriptedSessionUi ui;
        BackupGuard guard(rig.session.get(), root->path());
        DspConfig factory;
        makeDefaultConfig(factory, 12, 8);
        QMap<int, QByteArray> slotData;
        if (live == QLatin1String("asStored"))
            slotData.insert(2, factory.sceneData());
        // Loads slot indices 0 and 2, with index 2 playing.
        QVERIFY(rig.load((1u << 0) | (1u << 2), 2, slotData));
        if (live != QLatin1String("asStored"))
            rig.model->setChannelVolume(4, -4.0, true);
        if (live == QLatin1String("saved"))
            QVERIFY(rig.model->saveScene(2));
        // Waits until every queued write is sent, so the packets cleared next don't include late
        // edits.
        QTRY_COMPARE(rig.session->queuedWrites(), 0);
        // From here, the sent packets count only what the recall sends.
        rig.unit.clearReceivedPackets();
        const QByteArray liveBefore = rig.session->config().bytes();
        ui.answers << answer;

        QCOMPARE(config->loadDefaultScene(), recalled);
        const QString question =
            QStringLiteral("The current settings are not stored in any memory. Recall memory 3? A backup is kept.");
        QCOMPARE(ui.questions, asked ? QStringList{question} : QStringList{});
        QCOMPARE(rig.slotsSent(CMD_SCENE_RECALL), recalled ? QList<int>{2} : QList<int>{});
        const QList<BackupEntry> entries = guard.store().list(rig.session->modelId());
        QCOMPARE(entries.size(), kept ? 1 : 0);
        if (kept) {
            QCOMPARE(entries.first().reasonKey, QStringLiteral("scene-recall"));
            QCOMPARE(BackupStore::reasonText(entries.first().reasonKey), QStringLiteral("before recalling a memory"));
            QVERIFY(entries.first().live);
            QVERIFY(entries.first().scenes.isEmpty());
            QCOMPARE(fileBytes(entries.first().liveBlockFile()), liveBefore);
        }
        // Once the recalled scene is loaded, a memory holds the live settings.
        if (recalled) {
            // Waits for the recalled scene to load, since the session reports the holding memory
            // only afterwards.
            QTRY_COMPARE(LiveSettings::memoryHolding(rig.session.get()), 2);
        }
    }

    void failedBackupStopsTheStep_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("stopped") << false;
        QTest::newRow("gone on without a backup") << true;
    }
    void failedBackupStopsTheStep()
    {
        QFETCH(bool, goOn);
        // A file where the store's folder should be, so every save fails.
        writeFile(root->filePath(QStringLiteral("blocked")), "x");
        SceneUnit rig;
        ScriptedSessionUi ui;
        BackupGuard guard(rig.session.get(), root->filePath(QStringLiteral("blocked")));
        // Slot indices 0 and 5 are loaded; index 0 plays.
        QVERIFY(rig.load((1u << 0) | (1u << 5), 0));

        // The answer to the question whether to go on without a backup.
        ui.answers << goOn;
        QCOMPARE(rig.model->deleteScene(5), goOn);
        // Exactly one question is asked here: the one about the missing backup.
        QCOMPARE(ui.questions.size(), 1);
        QVERIFY(ui.questions.first().contains(QStringLiteral("No backup could be kept")));
        QCOMPARE(rig.slotsSent(CMD_SCENE_DELETE), goOn ? QList<int>{5} : QList<int>{});
        if (!goOn)
            QCOMPARE(rig.unit.sceneSlot(5), SceneUnit::pattern(5));
    }

    void dsplinkStopsWithoutAsking()
    {
        writeFile(root->filePath(QStringLiteral("blocked")), "x");
        SceneUnit rig;
        ScriptedSessionUi ui;
        BackupGuard guard(rig.session.get(), root->filePath(QStringLiteral("blocked")));
        // With asking off, a failed backup stops the step with no question of its own.
        guard.setAskToGoOn(false);
        QVERIFY(rig.load(1u << 0, 0));
        ui.answers << true; // the reset's own question
        QVERIFY(!rig.model->factoryReset());
        // The only question is the reset's own; the failure is shown as text, not asked.
        QCOMPARE(ui.questions.size(), 1);
        QVERIFY(ui.lastText().contains(QStringLiteral("No backup could be kept")));
        // The reset command never reaches the unit.
        QVERIFY(!rig.codesSent().contains(CMD_FACTORY_RESET));
    }

    void withoutUnitNothingIsKept()
    {
        SceneUnit rig(false);
        ScriptedSessionUi ui;
        BackupGuard guard(rig.session.get(), root->path());
        // Built with false, this step must leave nothing in any model folder of the store.
        rig.model->resetAllEq();
        QVERIFY(guard.store().listAll().isEmpty());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, without a GUI application.
QTEST_GUILESS_MAIN(TestBackups)
#include "tst_core_backups.moc"
