// The "File" menu's scene operations of ConfigManger against the virtual
// unit: the user's choices come from a script, notices are recorded and the
// operations' pauses are shortened, so every flow runs in milliseconds.
#include <QDir>
#include <QFile>
#include <QQueue>
#include <QSettings>
#include <QSignalSpy>
#include <limits>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "link/cmdcode.h"
#include <QtEndian>
#include "link/waitscale.h"
#include "model/configmanger.h"
#include "unitdata/paramlimits.h"
#include "model/scenechooser.h"
#include "unitdata/scenefile.h"
#include "support/sceneunit.h"
#include "support/scriptedsessionui.h"

namespace {

using Scenes = QList<QPair<int, UCharBuffer>>;

// Answers the operations' questions from queues and records what was asked.
class ScriptedChooser : public SceneChooser
{
public:
    // Records the dialog title and the showAll flag, then answers with the next queued slot. An
    // empty queue gives -1, which the operations treat as a cancelled choice.
    int chooseSlot(const QString &title, bool showAll) override
    {
        asked << title;
        listedAll << showAll;
        return slotAnswers.isEmpty() ? -1 : slotAnswers.dequeue();
    }
    // Records the title and the slot the picker was opened for, then hands out the next queued
    // list of (slot, buffer) pairs. An empty queue gives an empty list, which ends import flows as
    // cancelled.
    Scenes chooseSceneFiles(const QString &title, int slot) override
    {
        asked << title;
        pickerSlots << slot;
        return sceneAnswers.isEmpty() ? Scenes() : sceneAnswers.dequeue();
    }
    // All three path dialogs draw from the one pathAnswers queue, in the order the operation asks.
    QString chooseSaveFile(const QString &caption) override { return answer(caption); }
    QString chooseFolder(const QString &caption) override { return answer(caption); }
    QString chooseOpenFile(const QString &caption) override { return answer(caption); }

    // Tests fill these queues before calling an operation. Each dialog consumes at most one entry
    // per call.
    QQueue<int> slotAnswers;
    QQueue<Scenes> sceneAnswers;
    QQueue<QString> pathAnswers;
    // Every title or caption the operation showed, in order, across all five dialog kinds. Tests
    // compare it to prove which dialogs appeared and that none appeared at all.
    QStringList asked;
    QList<bool> listedAll;
    QList<int> pickerSlots;

private:
    // Shared by the path dialogs. The empty QString returned on an exhausted queue stands for a
    // dialog the user closed.
    QString answer(const QString &caption)
    {
        asked << caption;
        return pathAnswers.isEmpty() ? QString() : pathAnswers.dequeue();
    }
};

// Pulls the unit out the moment a given notice appears.
class PullingUi : public ScriptedSessionUi
{
public:
    // The base class records the notice first, so the notice that triggers the pull is still in
    // the log. The text must match exactly, progress suffix included.
    void showNotice(const QString &text, const QString &title, bool withButton, bool question) override
    {
        ScriptedSessionUi::showNotice(text, title, withButton, question);
        if (unit && text == pullAt)
            unit->pullOut();
    }
    // With unit left null or pullAt unmatched, the class behaves like a plain ScriptedSessionUi.
    VirtualUnit *unit = nullptr;
    QString pullAt;
};

// Gives an empty array when the file cannot be opened, so a missing file fails the size and
// content checks rather than the test itself.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The operation's own notices, without the session's transfer progress ("… 40%").
QStringList flowTexts(const ScriptedSessionUi &ui)
{
    QStringList texts;
    // The transfer progress notices end in '%'. Dropping them keeps the comparison independent of
    // how many progress steps a transfer reports.
    for (const QString &text : ui.noticeTexts())
        if (!text.endsWith(QLatin1Char('%')))
            texts << text;
    return texts;
}

// Reads the 32-bit little-endian word at the byte offset into the file image. The caller keeps
// offset + 4 within the array.
quint32 wordAt(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const unsigned char *>(bytes.constData()) + offset);
}

} // namespace

// One ConfigManger is built for the whole run. The chooser, the notice recorder and the temporary
// folder are renewed for each test, so tests share only the manager and the redirected settings.
class TestSceneFlows : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir settingsDir;
    std::unique_ptr<ConfigManger> config;
    std::unique_ptr<PullingUi> ui;
    std::unique_ptr<ScriptedChooser> chooser;
    // Each test's own temporary folder, replaced in init(). Replacing it deletes the previous
    // test's files, so folder listings see only what the current test wrote.
    std::unique_ptr<QTemporaryDir> files;

    QString filePath(const QString &name) const { return QDir(files->path()).filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(settingsDir.isValid());
        // Points user-scope native settings at a temporary folder, so nothing the manager stores
        // reaches the real user settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        // Shortens the operations' pauses to a thousandth. A pause of one second becomes one
        // millisecond.
        WaitScale::setFactor(0.001);
        config = std::make_unique<ConfigManger>();
    }

    void init()
    {
        ui = std::make_unique<PullingUi>();
        chooser = std::make_unique<ScriptedChooser>();
        // The new chooser is attached before any test body runs. The previous one was already
        // detached in cleanup(), because assigning `chooser` above destroys it.
        config->setSceneChooser(chooser.get());
        files = std::make_unique<QTemporaryDir>();
        QVERIFY(files->isValid());
    }

    void cleanup()
    {
        // Detaches the chooser while it still exists. Otherwise the manager would hold a pointer
        // to the object that the next init() destroys.
        config->setSceneChooser(nullptr);
        ui.reset();
    }

    void exportAllNamesAFilePerSlot()
    {
        SceneUnit rig;
        // Mask 0x11 sets bits 0 and 4, so slots 0 and 4 hold scenes. They are exported under the
        // one-based names scene-1 and scene-5.
        QVERIFY(rig.load(0x11, 0));
        ui->clear();
        // The single path answer serves as the target folder.
        chooser->pathAnswers << files->path();
        QVERIFY(config->exportAllScene());

        QCOMPARE(QDir(files->path()).entryList(QDir::Files), QStringList({"scene-1.dspcfg", "scene-5.dspcfg"}));
        for (int slot : {0, 4}) {
            const QByteArray bytes = fileBytes(filePath(SceneFile::exportFileName(slot)));
            QCOMPARE(bytes.size(), SceneFile::fileSize);
            // The header records the zero-based slot. The body after the header is exactly that
            // slot's pattern.
            QCOMPARE(wordAt(bytes, SceneFile::slotOffset), quint32(slot));
            QCOMPARE(bytes.mid(SceneFile::headerSize), SceneUnit::pattern(slot));
        }
        // One select per valid slot, in ascending order. No select is sent for the empty slots.
        QCOMPARE(rig.slotsSent(CMD_SCENE_SELECT), QList<int>({0, 4}));
        QCOMPARE(ui->lastText(), QStringLiteral("Export scene finished !"));
    }

    // Every slot is tried; the closing notice names those that failed.
    void exportAllIntoAFolderThatCannotBeWritten()
    {
        SceneUnit rig;
        QVERIFY(rig.load(0x11, 0));
        ui->clear();
        // A regular file where the folder should be: no one, not even root,
        // can create files under it.
        const QString notAFolder = filePath(QStringLiteral("plain-file"));
        // Creates an empty regular file at the path handed out as the folder.
        QFile plain(notAFolder);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        chooser->pathAnswers << notAFolder;

        // The operation reports failure yet still tries slot 0 and slot 4, as both per-slot
        // failure notices show.
        QVERIFY(!config->exportAllScene());
        const QStringList texts = ui->noticeTexts();
        QVERIFY(texts.contains(QStringLiteral("Write scene 1 to file failed !")));
        QVERIFY(texts.contains(QStringLiteral("Write scene 5 to file failed !")));
        QCOMPARE(ui->lastText(), QStringLiteral("Export scene finished !\nFailed: scene 1, 5"));
    }

    void exportAllWithoutScenes()
    {
        SceneUnit rig;
        // A mask of zero means no scene at all. The operation stops at its first check, before any
        // folder dialog.
        QVERIFY(rig.load(0x0, 0));
        ui->clear();
        QVERIFY(!config->exportAllScene());
        QCOMPARE(ui->noticeTexts(), QStringList({"No valid scene !"}));
        QVERIFY(chooser->asked.isEmpty());
    }

    void unitPulledOutDuringExportAll()
    {
        SceneUnit rig;
        QVERIFY(rig.load(0x49, 0)); // slots 1, 4 and 7
        ui->clear();
        chooser->pathAnswers << files->path();
        ui->unit = &rig.unit;
        // The unit is pulled out on the notice for the second valid slot (zero-based 3). Slot 0 is
        // already saved, and slots 3 and 6 both land in the failure list.
        ui->pullAt = QStringLiteral("Read scene 4 ...");

        QVERIFY(!config->exportAllScene());
        QCOMPARE(QDir(files->path()).entryList(QDir::Files), QStringList({"scene-1.dspcfg"}));
        QCOMPARE(ui->lastText(), QStringLiteral("Export scene finished !\nFailed: scene 4, 7"));
        // After the pull, the remaining slot is not even attempted: its read notice never appears.
        QVERIFY(!ui->noticeTexts().contains(QStringLiteral("Read scene 7 ...")));
    }

    void exportOneSlot()
    {
        SceneUnit rig;
        // Mask 0x0C gives slots 2 and 3, with slot 2 current. Answering 3 exports the second valid
        // slot, shown to the user as scene 4.
        QVERIFY(rig.load(0x0C, 2));
        ui->clear();
        chooser->slotAnswers << 3;
        const QString path = filePath(QStringLiteral("four.dspcfg"));
        chooser->pathAnswers << path;
        QVERIFY(config->exportScene());
        QCOMPARE(chooser->asked, QStringList({"Export scene ...", "Select a file to save scene ..."}));
        // Export lists only valid slots: showAll is false.
        QCOMPARE(chooser->listedAll, QList<bool>({false}));
        const QByteArray bytes = fileBytes(path);
        QCOMPARE(wordAt(bytes, SceneFile::markOffset), SceneFile::formatMark);
        QCOMPARE(wordAt(bytes, SceneFile::slotOffset), 3u);
        QCOMPARE(bytes.mid(SceneFile::headerSize), SceneUnit::pattern(3));
        QCOMPARE(flowTexts(*ui), QStringList({"Reading scene 4 from device ...", "Write scene 4 to file ...",
                                                 "Memory 4 was written to four.dspcfg."}));
    }

    // With a unit, "Save Preset To File" offers what the unit plays now:
    // the live settings, edits that no memory holds included, not a memory.
    void exportTheSettingsTheUnitPlays()
    {
        SceneUnit rig;
        QVERIFY(rig.load(0x05, 2));
        // These edits change the live settings only, so no memory holds them.
        rig.model->setChannelVolume(4, -4.0, true);
        rig.model->setChannelDelay(5, 2.5);
        // Waits until both edits reached the unit, so that the packet log cleared next holds only
        // what the export sends.
        QTRY_COMPARE(rig.session->queuedWrites(), 0);
        rig.unit.clearReceivedPackets();
        ui->clear();
        chooser->slotAnswers << SceneChooser::kCurrentSettings;
        const QString path = filePath(QStringLiteral("tuned.dspcfg"));
        chooser->pathAnswers << path;

        QVERIFY(config->exportScene());
        QCOMPARE(chooser->asked, QStringList({"Export scene ...", "Select a file to save scene ..."}));
        const QByteArray bytes = fileBytes(path);
        // A current-settings file is the header plus the scene data. The asserted size is exactly
        // that sum.
        QCOMPARE(bytes.size(), SceneFile::headerSize + SceneFile::sceneDataSize);
        QCOMPARE(bytes.mid(SceneFile::headerSize), rig.unit.config().sceneData());
        // Reads the file back through the import checks for a unit of 8 inputs and 12 outputs.
        const SceneImport back = checkSceneImport(path, {8, 12});
        QVERIFY(back.accepted());
        // The file holds only sceneDataSize bytes, so zeros pad it to a full config block before
        // parsing. Channel 4's edited volume of -4 must come back.
        QCOMPARE(DspConfig::fromBytes(QByteArray(reinterpret_cast<const char *>(back.data.constData()), int(back.data.size()))
                                          .append(QByteArray(DspLayout::kConfigSize - SceneFile::sceneDataSize, '\0')))
                     .volume(4),
                 -4.0f);
        // Nothing is read from a memory for it.
        QVERIFY(rig.slotsSent(CMD_SCENE_SELECT).isEmpty());
        QCOMPARE(ui->lastText(), QStringLiteral("The current settings (what the unit plays now) were written to tuned.dspcfg."));
    }

    // Cancelled choices end an operation without a word and without a packet.
    void cancelledChoicesEndSilently_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("slot");
        // Each row names the operation and the slot answer. The other dialogs get no answer, so
        // the first dialog the operation shows, or the one after the slot choice, comes back
        // empty.
        QTest::newRow("export: no slot") << "export" << -1;
        QTest::newRow("export: no file name") << "export" << 2;
        QTest::newRow("import: no slot") << "import" << -1;
        QTest::newRow("import: no file") << "import" << 2;
        QTest::newRow("import all: no file") << "importAll" << -1;
        QTest::newRow("export all: no folder") << "exportAll" << -1;
        QTest::newRow("save as default: None") << "saveDefault" << -1;
    }

    // A slot of -1 cancels at the slot dialog. Slot 2 passes it, and the empty path or scene queue
    // cancels the next step.
    void cancelledChoicesEndSilently()
    {
        QFETCH(QString, operation);
        QFETCH(int, slot);
        SceneUnit rig;
        QVERIFY(rig.load(0x04, 2));
        ui->clear();
        chooser->slotAnswers << slot;
        // Starts at true, so the check below fails unless the branch taken returns false.
        bool done = true;
        if (operation == QLatin1String("export"))
            done = config->exportScene();
        else if (operation == QLatin1String("import"))
            done = config->importScene();
        else if (operation == QLatin1String("importAll"))
            done = config->importAllScene();
        else if (operation == QLatin1String("exportAll"))
            done = config->exportAllScene();
        else
            done = config->saveAsDefaultScene();
        QVERIFY(!done);
        // On failure, the message lists whatever notices did appear, joined with '|'.
        QVERIFY2(ui->notices.isEmpty(), qPrintable(ui->noticeTexts().join(QLatin1Char('|'))));
        // No packet at all, not even a read, reached the unit after the choice was cancelled.
        QVERIFY(rig.unit.receivedPackets().isEmpty());
    }

    // Several files: the unit's current scene is recalled and the block
    // re-read only when one of the files went into it.
    void importSeveralReloadsOnlyForTheCurrentScene_data()
    {
        QTest::addColumn<QList<int>>("targets");
        QTest::addColumn<bool>("reloads");
        // Mask 0x0A with current scene 3 gives slots 1 and 3. Only the first row writes into the
        // playing scene.
        QTest::newRow("into the current scene 3") << QList<int>({1, 3}) << true;
        QTest::newRow("into other slots") << QList<int>({1, 5}) << false;
    }

    void importSeveralReloadsOnlyForTheCurrentScene()
    {
        QFETCH(QList<int>, targets);
        QFETCH(bool, reloads);
        SceneUnit rig;
        QVERIFY(rig.load(0x0A, 3));
        ui->clear();
        Scenes scenes;
        for (int slot : targets)
            scenes.append(qMakePair(slot, SceneUnit::toBuffer(SceneUnit::pattern(40 + slot))));
        chooser->sceneAnswers << scenes;
        QSignalSpy loaded(rig.session.get(), &DSPDevice::dspParaLoaded);
        // Replacing the scene that plays replaces the live settings, which
        // are in no memory: asked first, after memory 4 was read to compare.
        ui->answers << true;

        QVERIFY(config->importAllScene());
        QCOMPARE(chooser->asked, QStringList({"Select scene files ..."}));
        // The several-files picker is opened without a slot: -1.
        QCOMPARE(chooser->pickerSlots, QList<int>({-1}));
        QCOMPARE(ui->questions.size(), reloads ? 1 : 0);
        for (int slot : targets)
            QCOMPARE(rig.unit.sceneSlot(slot), SceneUnit::pattern(40 + slot));
        // With a reload, memory 3 is selected first, for the comparison, and then each target in
        // file order: {1, 3} gives {3, 1, 3}. Without a reload, only the targets are selected: {1,
        // 5}.
        QCOMPARE(rig.slotsSent(CMD_SCENE_SELECT), reloads ? QList<int>{3} + targets : targets);
        QVERIFY(ui->noticeTexts().contains(QStringLiteral("Import scene finished !")));
        if (reloads) {
            QCOMPARE(rig.slotsSent(CMD_SCENE_RECALL), QList<int>({3}));
            QTRY_COMPARE(loaded.count(), 1);
            // After the recall, the session's live scene data equals the file imported into slot
            // 3.
            QCOMPARE(rig.session->config().sceneData(), SceneUnit::pattern(43));
        } else {
            QVERIFY(rig.slotsSent(CMD_SCENE_RECALL).isEmpty());
            // Leaves time for a late reload, so a count of zero means none came.
            QTest::qWait(20);
            QCOMPARE(loaded.count(), 0);
            QCOMPARE(ui->lastText(), QStringLiteral("Import scene finished !"));
        }
    }

    void unitPulledOutDuringImportSeveral()
    {
        SceneUnit rig;
        QVERIFY(rig.load(0x01, 0));
        ui->clear();
        Scenes scenes;
        for (int slot : {0, 2, 6})
            scenes.append(qMakePair(slot, SceneUnit::toBuffer(SceneUnit::pattern(slot + 50))));
        chooser->sceneAnswers << scenes;
        ui->unit = &rig.unit;
        // The pull hits the second file, zero-based slot 2. Slot 0 is already written, and slots 2
        // and 6 are reported as failed scenes 3 and 7.
        ui->pullAt = QStringLiteral("Write data to scene 3 ...");
        // Slot 1 plays and holds other settings than the live ones: asked first.
        ui->answers << true;

        QVERIFY(!config->importAllScene());
        QCOMPARE(rig.unit.sceneSlot(0), SceneUnit::pattern(50));
        QVERIFY(ui->noticeTexts().contains(QStringLiteral("Write data to scene 3 failed !")));
        QCOMPARE(ui->lastText(), QStringLiteral("Import scene finished !\nFailed: scene 3, 7"));
        // The pull leaves the session disconnected, which is why the remaining import fails.
        QVERIFY(!rig.session->isConnected());
    }

    void importSeveralWithoutUnit()
    {
        // The rig is built without a connected unit, so the import stops at the device check,
        // before any dialog.
        SceneUnit rig(false);
        QVERIFY(!config->importAllScene());
        QCOMPARE(ui->noticeTexts(), QStringList({"No devices were found"}));
        QVERIFY(chooser->asked.isEmpty());
    }

    void importOneFileIntoAChosenSlot()
    {
        SceneUnit rig;
        QVERIFY(rig.load(0x01, 0));
        ui->clear();
        // The slot dialog's answer 6 is then the slot the single-file picker opens for, as
        // pickerSlots confirms.
        chooser->slotAnswers << 6;
        chooser->sceneAnswers << Scenes({qMakePair(6, SceneUnit::toBuffer(SceneUnit::pattern(66)))});
        QSignalSpy loaded(rig.session.get(), &DSPDevice::dspParaLoaded);
        ui->answers << true;

        QVERIFY(config->importScene());
        QCOMPARE(ui->questions, QStringList({"The current settings are not stored in any memory. Load the preset "
                                             "into memory 7 and recall it? A backup is kept."}));
        QCOMPARE(chooser->asked, QStringList({"Import to scene ...", "Select scene file ..."}));
        // Import lists every slot, valid or empty: showAll is true.
        QCOMPARE(chooser->listedAll, QList<bool>({true}));
        QCOMPARE(chooser->pickerSlots, QList<int>({6}));
        QCOMPARE(rig.unit.sceneSlot(6), SceneUnit::pattern(66));
        QCOMPARE(rig.slotsSent(CMD_SCENE_RECALL), QList<int>({6}));
        QTRY_COMPARE(loaded.count(), 1);
        // The order of the flow: compare with memory 1 (slot 0 plays), write memory 7, confirm it,
        // then refresh the live parameters.
        QCOMPARE(flowTexts(*ui), QStringList({"Comparing the current settings with memory 1 ...",
                                                 "Write data to scene 7 ...", "Write data to scene 7 success !",
                                                 "Refresh parameter ..."}));
    }

    // Without a unit a file goes into the current parameters, and only a file
    // that passes every acceptance rule.
    void importIntoTheCurrentParameters_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("accepted");
        const QByteArray scene = SceneUnit::pattern(77);
        // The arguments after the buffer are the header's slot, input count and output count. The
        // unit-less import checks against 8 inputs and 12 outputs.
        const QByteArray good = sceneFileBytes(SceneUnit::toBuffer(scene), 0, 8, 12);
        QTest::newRow("from the current parameters (slot 0)") << good << true;
        // Extra bytes after a full file are accepted; a file one byte short is not.
        QTest::newRow("100 bytes appended") << good + QByteArray(100, '\x5a') << true;
        // Slot words 0 to 9 pass; 10 and -1 are refused.
        QTest::newRow("slot 9") << sceneFileBytes(SceneUnit::toBuffer(scene), 9, 8, 12) << true;
        QTest::newRow("slot word 10") << sceneFileBytes(SceneUnit::toBuffer(scene), 10, 8, 12) << false;
        QTest::newRow("slot word -1") << sceneFileBytes(SceneUnit::toBuffer(scene), -1, 8, 12) << false;
        QByteArray shortLength = good;
        // Overwrites only the length word with a value other than the one written for a valid
        // file.
        qToLittleEndian<quint32>(11904, reinterpret_cast<unsigned char *>(shortLength.data()) + SceneFile::dataLengthOffset);
        QTest::newRow("length word 11904") << shortLength << false;
        QByteArray otherMark = good;
        // Flips the low bit of byte 0. The test treats that change as another format mark.
        otherMark[0] = char(otherMark[0] ^ 1);
        QTest::newRow("another format mark") << otherMark << false;
        QTest::newRow("one byte short") << good.left(SceneFile::fileSize - 1) << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void importIntoTheCurrentParameters()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, accepted);
        // No unit here, so importScene asks only for a file and writes into the session's current
        // parameters.
        SceneUnit rig(false);
        const QString path = filePath(QStringLiteral("in.dspcfg"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
        out.close();
        chooser->pathAnswers << path;
        // Snapshot used to prove that a refused file leaves the live scene data untouched.
        const QByteArray before = rig.session->config().sceneData();
        QSignalSpy loaded(rig.session.get(), &DSPDevice::dspParaLoaded);

        QCOMPARE(config->importScene(), accepted);
        QCOMPARE(chooser->asked, QStringList({"Select a scene file to import ..."}));
        if (accepted) {
            QCOMPARE(rig.session->config().sceneData(), SceneUnit::pattern(77));
            // Exactly one parameter-loaded signal on success, none on refusal.
            QCOMPARE(loaded.count(), 1);
            QCOMPARE(ui->noticeTexts(), QStringList({"Importing scene file ...", "Scene file imported successfully!"}));
        } else {
            QCOMPARE(rig.session->config().sceneData(), before);
            QCOMPARE(loaded.count(), 0);
            // A refusal shows a single notice: the invalid-file text followed by the file name and
            // the reason.
            QCOMPARE(ui->noticeTexts().size(), 1);
            // The reason follows, the one dsplink gives for the same file.
            QVERIFY2(ui->lastText().startsWith(QStringLiteral("The selected file is invalid!\nin.dspcfg is refused: ")),
                     qPrintable(ui->lastText()));
        }
    }

    // A scene with a value the unit would not take is refused, named, and
    // nothing of it reaches the live parameters.
    void importRefusesValuesTheUnitDoesNotTake()
    {
        SceneUnit rig(false);
        DspConfig block;
        block.setSceneData(SceneUnit::pattern(5));
        // Two bad values in channel 0: a NaN volume and a delay of 1e9.
        block.setVolume(0, std::numeric_limits<float>::quiet_NaN());
        block.setDelay(0, 1e9f);
        const QString path = filePath(QStringLiteral("nan.dspcfg"));
        // A well-formed header for the 8-by-12 unit, so only the values can cause the refusal.
        QVERIFY(writeSceneFile(path, SceneUnit::toBuffer(block.sceneData()), 0, 8, 12));
        chooser->pathAnswers << path;
        const QByteArray before = rig.session->config().sceneData();

        QVERIFY(!config->importScene());
        QCOMPARE(rig.session->config().sceneData(), before);
        // Both reasons appear in one message, in that order, separated by "; ". Channel 0 is
        // displayed as CH1.
        QVERIFY2(ui->lastText().contains(QStringLiteral("nan.dspcfg is refused: CH1 volume is not a number; "
                                                        "CH1 delay 1e9 ms is outside 0 … 10 ms")),
                 qPrintable(ui->lastText()));
    }

    // A file written for other counts goes in only when the user agrees;
    // channels it does not know start from the defaults, silent.
    void importOfOtherCountsAsksFirst_data()
    {
        QTest::addColumn<bool>("agree");
        QTest::newRow("declined") << false;
        QTest::newRow("agreed") << true;
    }

    void importOfOtherCountsAsksFirst()
    {
        QFETCH(bool, agree);
        SceneUnit rig(false);
        DspConfig six;
        makeDefaultConfig(six, 6, 4);
        six.setVolume(5, -9.0f);
        const QString path = filePath(QStringLiteral("six.dspcfg"));
        // The header declares 4 inputs and 6 outputs, against the unit's 8 and 12.
        QVERIFY(writeSceneFile(path, SceneUnit::toBuffer(six.sceneData()), 0, 4, 6));
        chooser->pathAnswers << path;
        ui->answers << agree;
        const QByteArray before = rig.session->config().sceneData();

        // The import result follows the answer: declining refuses the file, agreeing takes it.
        QCOMPARE(config->importScene(), agree);
        QCOMPARE(ui->questions.size(), 1);
        // The question names both the file's counts and the unit's counts.
        QVERIFY2(ui->questions.first().contains(QStringLiteral("4 inputs and 6 outputs; this unit has 8 inputs and 12 outputs")),
                 qPrintable(ui->questions.first()));
        const DspConfig &live = rig.session->config();
        if (!agree) {
            QCOMPARE(live.sceneData(), before);
            return;
        }
        // Channel 5 is within the file's counts, so its edited -9 is carried over.
        QCOMPARE(live.volume(5), -9.0f);
        // Channels beyond the file's counts take default values here: output 6 off, and band 0 of
        // channel 11 at 20.
        QCOMPARE(live.outputOn(6), 0.0f);
        QCOMPARE(live.band(11, 0).freq, 20.0f);
        // The merged result passes every limit check for the full 8-by-12 unit.
        QVERIFY(ParamLimits::problems(live, 8, 12).isEmpty());
    }

    void exportTheCurrentParametersNamesSlot0()
    {
        // Without a unit, export saves the current parameters under slot word 0, with the counts
        // taken from the registry.
        SceneUnit rig(false);
        const QString path = filePath(QStringLiteral("current.dspcfg"));
        chooser->pathAnswers << path;
        QVERIFY(config->exportScene());
        const QByteArray bytes = fileBytes(path);
        QCOMPARE(bytes.size(), SceneFile::fileSize);
        QCOMPARE(wordAt(bytes, SceneFile::slotOffset), 0u);
        QCOMPARE(wordAt(bytes, SceneFile::inputCountOffset), quint32(rig.registry.inputCount()));
        QCOMPARE(wordAt(bytes, SceneFile::outputCountOffset), quint32(rig.registry.outputCount()));
        QCOMPARE(bytes.mid(SceneFile::headerSize), rig.session->config().sceneData());
        QCOMPARE(ui->lastText(), QStringLiteral("Save the current scene configuration to the file successfully!"));

        // A failed write says so and leaves no file behind.
        chooser->pathAnswers << filePath(QStringLiteral("missing/folder/current.dspcfg"));
        QVERIFY(!config->exportScene());
        QCOMPARE(ui->lastText(), QStringLiteral("Save the current scene configuration to the file failed!"));
        // The failed write created none of the missing folders.
        QVERIFY(!QFile::exists(filePath(QStringLiteral("missing"))));
    }

    void defaultScene()
    {
        SceneUnit rig;
        // Mask 0x24 gives slots 2 and 5. Answering 5 names scene 6 in the message.
        QVERIFY(rig.load(0x24, 2)); // slots 3 and 6, current 3
        ui->clear();
        chooser->slotAnswers << 5;
        QVERIFY(config->saveAsDefaultScene());
        QCOMPARE(chooser->asked, QStringList({"Select a scene ..."}));
        QCOMPARE(chooser->listedAll, QList<bool>({false}));
        // Saving as default sends set-current-scene with the zero-based slot.
        QTRY_COMPARE(rig.slotsSent(CMD_SET_CURRENT_SCENE), QList<int>({5}));
        QCOMPARE(ui->lastText(), QStringLiteral("Save scene 6 as default successful !"));

        // Success is the unit's acknowledgement: a choice that never gets
        // one fails.
        WaitScale::setReplyFactor(0.05);
        rig.unit.setAnswering(false);
        chooser->slotAnswers << 2;
        QVERIFY(!config->saveAsDefaultScene());
        QCOMPARE(ui->lastText(), QStringLiteral("Failed to save scene 3 as default !"));
        rig.unit.setAnswering(true);
        WaitScale::setReplyFactor(1.0);
        chooser->slotAnswers << 5;
        // Makes slot 5 the default again, so the load and delete below act on it.
        QVERIFY(config->saveAsDefaultScene());
        QCOMPARE(ui->lastText(), QStringLiteral("Save scene 6 as default successful !"));

        QSignalSpy loaded(rig.session.get(), &DSPDevice::dspParaLoaded);
        // Answers the question loadDefaultScene asks before recalling.
        ui->answers << true;
        QVERIFY(config->loadDefaultScene());
        QCOMPARE(rig.slotsSent(CMD_SCENE_RECALL), QList<int>({5}));
        QCOMPARE(ui->notices.last().text, QStringLiteral("Loading default scene ..."));
        // The final loading notice carries no button.
        QVERIFY(!ui->notices.last().withButton);
        QTRY_COMPARE(loaded.count(), 1);

        // Deleting the default scene 6 leaves slot 3, which becomes current.
        QVERIFY(config->delDefaultScene());
        QCOMPARE(rig.slotsSent(CMD_SCENE_DELETE), QList<int>({5}));
        QCOMPARE(ui->lastText(), QStringLiteral("Delete default scene successfully !"));
        // Mask 0x24 minus slot 5 leaves 0x04, slot 2 alone.
        QCOMPARE(rig.session->config().sceneMask(), 0x04u);

        // The last scene stays.
        rig.unit.clearReceivedPackets();
        // Only one scene remains, so the delete is refused without sending a packet.
        QVERIFY(!config->delDefaultScene());
        QCOMPARE(ui->lastText(), QStringLiteral("Delete default scene failed !"));
        QVERIFY(rig.slotsSent(CMD_SCENE_DELETE).isEmpty());
    }
};

// Runs the tests under a core application without a GUI, which the scripted dialogs and notices
// make possible.
QTEST_GUILESS_MAIN(TestSceneFlows)
#include "tst_core_sceneflows.moc"
