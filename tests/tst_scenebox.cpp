// The scene box of the "Memory" button, its slot buttons, the slot picker and
// the scene file picker, on the virtual unit. Notices go to the scripted
// user interface and the boxes' pauses are shortened.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <memory>

#include "link/datatransfer.h"
#include "link/waitscale.h"
#include "scenes/dialogscenechooser.h"
#include "scenes/readwriteoptionbox.h"
#include "scenes/scenedialog.h"
#include "unitdata/scenefile.h"
#include "scenes/sceneposbutton.h"
#include "scenes/sceneselector.h"
#include "scenes/slotfilepicker.h"
#include "support/sceneunit.h"
#include "support/scriptedsessionui.h"
#include "widgets/combobox.h"
#include "widgets/dialog.h"

namespace {

// Counts the visible top-level Dialog wrappers whose content is a SceneDialog; hidden wrappers are
// not counted, so a result of 1 after two opens means a single dialog is on screen.
int openSceneDialogs()
{
    int count = 0;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<Dialog *>(w);
        if (dialog && qobject_cast<SceneDialog *>(dialog->contentWidget()) && dialog->isVisible())
            ++count;
    }
    return count;
}

// True only when the session has no queued writes and its data transfer has no pending requests;
// tests poll it with QTRY_VERIFY so the next command starts on an idle link.
bool sessionIdle(const SceneUnit &rig)
{
    return rig.session->queuedWrites() == 0 && rig.session->dataTransfer()->pendingRequestCount() == 0;
}

// Runs `answer` on the modal dialog that `open` is about to show.
template <typename Open, typename Answer>
auto answerModal(Open open, Answer answer)
{
    // The zero-delay timer can only fire once an event loop runs, which is the modal loop that
    // open() starts, so activeModalWidget is then the new dialog; the timer must be queued before
    // open(), which does not return until that dialog closes. A failing QVERIFY here leaves only
    // the lambda, but the test still records the failure.
    QTimer::singleShot(0, [answer] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        answer(dialog);
    });
    // Gives back whatever open() returns, such as the chosen slot or the list of chosen scenes,
    // after answer has run inside the modal loop.
    return open();
}

} // namespace

// The SceneUnit rig stays across cases and is rebuilt only when a case left it disconnected; the
// scripted UI and the folder for scene files are made anew for each case in init.
class TestSceneBox : public QObject
{
    Q_OBJECT
private:
    // User-scope native QSettings are pointed here in initTestCase, so settings the boxes store
    // land in this temporary folder.
    QTemporaryDir settingsDir;
    // The virtual unit with its session and model, shared by all cases and loaded per case with
    // rig->load(mask, current).
    std::unique_ptr<SceneUnit> rig;
    // Collects notices, questions and close-later calls and hands out queued answers; cleared
    // after each load so only the box's own output is compared.
    std::unique_ptr<ScriptedSessionUi> ui;
    // Replaced in init, so each case starts with an empty folder and files from earlier cases are
    // gone.
    std::unique_ptr<QTemporaryDir> files;

    // A scene file whose header names `slot`, holding pattern(seed).
    QString sceneFile(const QString &name, int slot, int seed)
    {
        // The path is returned even when the file could not be opened; the last two counts, 8 and
        // 12, are those a file made with 6 and 8 below reports as inputs and outputs.
        const QString path = QDir(files->path()).filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(sceneFileBytes(SceneUnit::toBuffer(SceneUnit::pattern(seed)), slot, 8, 12));
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(settingsDir.isValid());
        // Must come before anything reads QSettings, so the rig and the boxes see only this
        // folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        // Shortens every pause the boxes take; expected delays below are compared through
        // WaitScale::scaled rather than as raw milliseconds.
        WaitScale::setFactor(0.001);
        // Exists only while the rig is built and connects, so notices from that first connection
        // go to a scripted UI; it is gone at the end of this function.
        ScriptedSessionUi quiet;
        rig = std::make_unique<SceneUnit>();
        QVERIFY(rig->session->isConnected());
    }

    void cleanupTestCase()
    {
        // Drops the virtual unit and its session while the application still runs.
        rig.reset();
    }

    void init()
    {
        ui = std::make_unique<ScriptedSessionUi>();
        files = std::make_unique<QTemporaryDir>();
        // A case that stops between pulling the unit out and plugging it back leaves the session
        // disconnected; a fresh rig then lets later cases start connected.
        if (!rig->session->isConnected()) {
            rig.reset();
            rig = std::make_unique<SceneUnit>();
        }
    }

    void cleanup()
    {
        // The SceneDialog lives inside a Dialog wrapper, its parentWidget, so deleting the wrapper
        // removes both and the next openSceneDialog starts from nothing.
        if (SceneDialog *open = SceneDialog::instance())
            delete open->parentWidget();
        // Reset after the dialog is gone, so notices raised while it closes still have a scripted
        // UI to go to.
        ui.reset();
    }

    // Flat buttons for empty slots, the marks, and which of Read and Delete
    // the checked slot allows (the last scene is never deleted).
    void slotButtons_data()
    {
        // Bit n set means slot n, counted from 0, holds a scene; 0x042 sets bits 1 and 6, shown as
        // slots 2 and 7.
        QTest::addColumn<quint32>("mask");
        // Zero-based index of the unit's current scene, drawn with the red mark.
        QTest::addColumn<int>("current");
        // Zero-based selected slot given to the session, drawn green; -1 means none.
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("click"); // -1: leave the check as the box set it
        // The slot expected checked after the optional click, with Read and Delete expected
        // enabled or not.
        QTest::addColumn<int>("checked");
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("del");
        // Only index 2 is occupied, so Delete stays off because it would remove the last scene.
        QTest::newRow("only slot 3, checked") << 0x004u << 2 << -1 << 2 << 2 << true << false;
        QTest::newRow("slots 2 and 7, the selected 7 is checked") << 0x042u << 1 << 6 << -1 << 6 << true << true;
        // Index 4 is clear in 0x042, so checking it leaves both Read and Delete off.
        QTest::newRow("an empty slot checked") << 0x042u << 1 << 6 << 4 << 4 << false << false;
        // With no selection the box keeps index 0 checked; bit 0 is clear in 0x006, so Read and
        // Delete are off.
        QTest::newRow("nothing selected: slot 1 stays checked") << 0x006u << 2 << -1 << -1 << 0 << false << false;
        QTest::newRow("current and selected slot 4") << 0x018u << 3 << 3 << -1 << 3 << true << true;
    }

    void slotButtons()
    {
        QFETCH(quint32, mask);
        QFETCH(int, current);
        QFETCH(int, selected);
        QFETCH(int, click);
        QFETCH(int, checked);
        QFETCH(bool, read);
        QFETCH(bool, del);
        // Sets the unit's occupied slots and current scene; the UI is cleared afterwards so
        // notices from that load are not compared.
        QVERIFY(rig->load(mask, current));
        ui->clear();
        // Set before the box is built, so the box sees this selection from the start.
        rig->session->setSelectedSlot(selected);

        ReadWriteOptionBox box;
        // Rows with click -1 test the check the box chose on its own.
        if (click >= 0)
            box.slotButton(click)->click();
        QCOMPARE(box.checkedSlot(), checked);
        QCOMPARE(box.readButton()->isEnabled(), read);
        QCOMPARE(box.deleteButton()->isEnabled(), del);
        // Write is on in every row, whether the checked slot is empty or occupied.
        QVERIFY(box.writeButton()->isEnabled());
        for (int n = 0; n < ReadWriteOptionBox::kSlotCount; ++n) {
            ScenePosButton *b = box.slotButton(n);
            QCOMPARE(b->text(), QString::number(n + 1));
            // A button is flat exactly when its mask bit is clear; for 0x042 index 4 is flat and
            // index 6 is not.
            QCOMPARE(b->isFlat(), !(mask & (1u << n)));
            QCOMPARE(b->currentMark(), n == current);
            QCOMPARE(b->selectedMark(), n == selected);
            // Red for the current slot wins over green for the selected one, as in the row where
            // both are index 3; other buttons have an invalid QColor.
            const QColor expected = n == current ? QColor(255, 0, 0) : n == selected ? QColor(0, 255, 0) : QColor();
            QCOMPARE(b->markColor(), expected);
        }
    }

    // The frame is painted along the button's outer edge.
    void marksArePainted()
    {
        // Indices 1 and 2 are occupied; index 1 is current (red) and index 2 is selected (green).
        QVERIFY(rig->load(0x06, 1));
        ui->clear();
        rig->session->setSelectedSlot(2);
        ReadWriteOptionBox box;
        // Shown at a fixed size so grab() paints the buttons with real geometry.
        box.resize(600, 76);
        box.show();
        for (const auto &[slot, color] : {std::pair<int, QColor>{1, QColor(255, 0, 0)}, {2, QColor(0, 255, 0)}}) {
            const QImage image = box.slotButton(slot)->grab().toImage();
            // The middle of the left edge and the middle of the bottom row must both carry the
            // mark colour, since the frame runs along the outer edge.
            QCOMPARE(image.pixelColor(0, image.height() / 2), color);
            QCOMPARE(image.pixelColor(image.width() / 2, image.height() - 1), color);
        }
    }

    void writeCountsAndMarksTheSlot()
    {
        // Only index 1 holds a scene; index 0 is empty, so writing into it asks nothing.
        QVERIFY(rig->load(0x02, 1));
        ui->clear();
        ReadWriteOptionBox box;
        box.slotButton(0)->click();
        box.writeButton()->click();

        QCOMPARE(rig->slotsSent(CMD_SCENE_SAVE), QList<int>({0}));
        // One progress notice per percent, from "Saving ... 1%" to "Saving ... 100%", each with a
        // button.
        QCOMPARE(ui->notices.size(), 100);
        for (int i = 0; i < 100; ++i) {
            QCOMPARE(ui->notices[i].text, QStringLiteral("Saving ... %1%").arg(i + 1));
            QVERIFY(ui->notices[i].withButton);
        }
        // A single close-later request, with the scaled one-second delay.
        QCOMPARE(ui->closeLaterCalls, QList<int>({WaitScale::scaled(1000)}));
        // The current mark moves from index 1 to the slot just written.
        QVERIFY(box.slotButton(0)->currentMark());
        QVERIFY(!box.slotButton(1)->currentMark());
        QVERIFY(!box.slotButton(0)->isFlat());
        // Two scenes now exist and the checked one is occupied, so Delete comes on.
        QVERIFY(box.deleteButton()->isEnabled());

        // Without the unit there is nothing to save into.
        rig->unit.pullOut();
        // The disconnect is seen through the event loop, hence the retry.
        QTRY_VERIFY(!rig->session->isConnected());
        QVERIFY(!box.writeButton()->isEnabled());
        // Back again, the unit is read anew before the next case loads its own state.
        QSignalSpy reloaded(rig->session.get(), &DSPDevice::dspParaLoaded);
        rig->unit.plugIn();
        QVERIFY(reloaded.wait(10000));
        QVERIFY(box.writeButton()->isEnabled());
    }

    // Writing over a scene and deleting one are asked first; declined, they
    // send nothing. After Write the focus is on the slot, so Enter does not
    // save again.
    void overwriteAndDeleteAskFirst()
    {
        QVERIFY(rig->load(0x06, 1));
        ui->clear();
        ReadWriteOptionBox box;
        box.show();
        box.activateWindow();
        // The window must be active, or the focus checks below would fail for reasons outside the
        // box.
        QVERIFY(QTest::qWaitForWindowActive(&box));
        box.slotButton(2)->click();
        box.writeButton()->setFocus();
        QVERIFY(box.writeButton()->hasFocus());
        // Index 2 is occupied and no answer is queued, so the overwrite question is declined and
        // nothing is sent.
        box.writeButton()->click();
        QCOMPARE(ui->questions, QStringList({"Slot 3 holds a scene. Write the settings on screen over it?"}));
        QVERIFY(box.deleteButton()->isEnabled());
        box.deleteButton()->click();
        QCOMPARE(ui->questions.size(), 2);
        QVERIFY(rig->codesSent().isEmpty());
        QVERIFY(ui->notices.isEmpty());
        // Focus moves to the slot and Write is not autoDefault, so a following Enter does not
        // start another save.
        QCOMPARE(QApplication::focusWidget(), box.slotButton(2));
        QVERIFY(!box.writeButton()->autoDefault());

        // Into an empty slot nothing is asked.
        box.slotButton(4)->click();
        // Index 4 is empty, so Write goes through without a question and saves to 4.
        box.writeButton()->click();
        QCOMPARE(ui->questions.size(), 2);
        QCOMPARE(rig->slotsSent(CMD_SCENE_SAVE), QList<int>({4}));
    }

    void readRecallsAndReloads()
    {
        // Indices 1 and 2 are occupied, with index 1 current.
        QVERIFY(rig->load(0x06, 1));
        ui->clear();
        ReadWriteOptionBox box;
        box.slotButton(2)->click();
        QSignalSpy loaded(rig->session.get(), &DSPDevice::dspParaLoaded);
        // The factory settings on screen are in no memory: asked first.
        ui->answers << true;
        // The queued yes answers the recall question.
        box.readButton()->click();
        QCOMPARE(ui->questions, QStringList({"The current settings are not stored in any memory. Recall memory 3? "
                                             "A backup is kept."}));
        // The recall goes to index 2, which the user sees as memory 3.
        QCOMPARE(rig->slotsSent(CMD_SCENE_RECALL), QList<int>({2}));
        QStringList texts;
        // Progress notices end in '%', and their number depends on the transfer, so only the
        // others are compared.
        for (const QString &text : ui->noticeTexts())
            if (!text.endsWith(QLatin1Char('%')))   // the memory's transfer progress
                texts << text;
        // Memory 2 is the current index 1 shown 1-based; it is compared before the recall.
        QCOMPARE(texts, QStringList({"Comparing the current settings with memory 2 ...", "Loading ..."}));
        QVERIFY(!ui->notices.first().withButton);
        // The reload after the recall completes asynchronously.
        QTRY_COMPARE(loaded.count(), 1);
        // After the read the selected mark is on the recalled slot.
        QVERIFY(box.slotButton(2)->selectedMark());
    }

    // A deleted current scene is replaced by the nearest occupied slot below
    // it, else above it, which is recalled and read back.
    void deleteScene_data()
    {
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("newCurrent");
        // 0x052 has indices 1, 4 and 6; deleting current 4 picks 1, the nearest below.
        QTest::newRow("current 5 with 2 and 7: 2") << 0x052u << 4 << 4 << 1;
        // 0x050 has nothing below index 4, so the nearest above, 6, takes its place.
        QTest::newRow("current 5 with only 7: 7") << 0x050u << 4 << 4 << 6;
        // Deleting index 6 leaves current 4 in place and recalls nothing.
        QTest::newRow("not the current scene") << 0x052u << 4 << 6 << 4;
    }

    void deleteScene()
    {
        QFETCH(quint32, mask);
        QFETCH(int, current);
        QFETCH(int, deleted);
        QFETCH(int, newCurrent);
        QVERIFY(rig->load(mask, current));
        ui->clear();
        ReadWriteOptionBox box;
        box.slotButton(deleted)->click();
        QVERIFY(box.deleteButton()->isEnabled());
        QSignalSpy loaded(rig->session.get(), &DSPDevice::dspParaLoaded);
        // The queued yes confirms the delete question.
        ui->answers << true;
        box.deleteButton()->click();

        // Asked first; for the current scene the question names its successor.
        QCOMPARE(ui->questions.size(), 1);
        // Only the current scene gets the long question, which names its successor 1-based, e.g.
        // "Scene 5 ... recalls scene 2".
        if (deleted == current)
            QVERIFY2(ui->questions.first().startsWith(QStringLiteral("Scene %1 is the current scene. Deleting it recalls "
                                                                     "scene %2 in its place").arg(deleted + 1).arg(newCurrent + 1)),
                     qPrintable(ui->questions.first()));
        else
            QCOMPARE(ui->questions.first(), QStringLiteral("Delete scene %1?").arg(deleted + 1));
        // Deleting the current scene may read it first, to compare it with
        // the live settings (that and its transfer progress left out here).
        QStringList texts;
        for (const QString &text : ui->noticeTexts())
            if (!text.endsWith(QLatin1Char('%')))
                texts << text;
        // The comparison notice may or may not appear, so it is removed before the exact
        // comparison.
        texts.removeAll(QStringLiteral("Comparing the current settings with memory %1 ...").arg(deleted + 1));
        QCOMPARE(texts, QStringList({QStringLiteral("Delete scene %1 ...").arg(deleted + 1),
                                     QStringLiteral("Delete scene %1 successfully !").arg(deleted + 1)}));
        QCOMPARE(rig->slotsSent(CMD_SCENE_DELETE), QList<int>({deleted}));
        // Only the deleted bit is cleared: 0x052 with index 4 removed gives 0x042.
        QCOMPARE(rig->session->config().sceneMask(), mask & ~(1u << deleted));
        QCOMPARE(rig->session->config().currentScene(), newCurrent);
        QVERIFY(box.slotButton(deleted)->isFlat());
        if (deleted == current) {
            // The successor is made current and recalled, one command each.
            QCOMPARE(rig->slotsSent(CMD_SET_CURRENT_SCENE), QList<int>({newCurrent}));
            QCOMPARE(rig->slotsSent(CMD_SCENE_RECALL), QList<int>({newCurrent}));
            QTRY_COMPARE(loaded.count(), 1);
            QCOMPARE(box.checkedSlot(), newCurrent);
            QVERIFY(box.slotButton(newCurrent)->currentMark());
        } else {
            // Deleting another slot neither recalls nor reloads.
            QVERIFY(rig->slotsSent(CMD_SCENE_RECALL).isEmpty());
            QCOMPARE(loaded.count(), 0);
        }
    }

    // The operations wait for the unit with the event loop running, so the
    // dialog can be closed under them.
    void closingTheDialogWhileTheUnitWorks_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("Write") << true;
        QTest::newRow("Read") << false;
    }

    void closingTheDialogWhileTheUnitWorks()
    {
        QFETCH(bool, write);
        // Indices 0 and 1 are occupied, with index 0 current.
        QVERIFY(rig->load(0x03, 0));
        ui->clear();
        // With 60 ms per reply the command is still in flight when the 20 ms timer closes the
        // dialog.
        rig->unit.setReplyLatencyMs(60);
        SceneDialog *content = openSceneDialog();
        QPointer<Dialog> dialog = qobject_cast<Dialog *>(content->parentWidget());
        QVERIFY(dialog);
        ReadWriteOptionBox *box = content->sceneBox();
        box->slotButton(1)->click();
        // Closed while the unit still works on the command; the reload that
        // a Read starts afterwards goes at full speed.
        VirtualUnit *unit = &rig->unit;
        // The dialog is the timer's context, so the close is dropped if the dialog is already
        // gone; latency drops to 0 so the following reload runs at full speed.
        QTimer::singleShot(20, dialog, [dialog, unit] {
            dialog->closeButtonWidget()->click();
            unit->setReplyLatencyMs(0);
        });
        QSignalSpy loaded(rig->session.get(), &DSPDevice::dspParaLoaded);
        ui->answers << true; // slot 2 holds a scene: write over it
        (write ? box->writeButton() : box->readButton())->click();

        // The QPointer becomes null only when the dialog is deleted, so this shows closing deletes
        // it.
        QTRY_VERIFY(!dialog);
        QCOMPARE(SceneDialog::instance(), nullptr);
        // Closing does not stop the command already sent; it went out exactly once.
        QCOMPARE(rig->slotsSent(write ? CMD_SCENE_SAVE : CMD_SCENE_RECALL), QList<int>({1}));
        if (!write)
            QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 10000);
        QTRY_VERIFY(sessionIdle(*rig));
        // The session takes the next command at once.
        QVERIFY(rig->model->selectScene(0));
        QTRY_VERIFY(sessionIdle(*rig));
        QCOMPARE(rig->slotsSent(CMD_SET_CURRENT_SCENE), QList<int>({0}));
        // And a new scene dialog opens.
        QVERIFY(openSceneDialog());
        // Only the new dialog is visible; the closed one is not counted.
        QCOMPARE(openSceneDialogs(), 1);
    }

    void openingTwiceShowsOneDialog()
    {
        SceneDialog *first = openSceneDialog();
        // A second open returns the same content and does not make another dialog.
        QCOMPARE(openSceneDialog(), first);
        QCOMPARE(openSceneDialogs(), 1);
        auto *dialog = qobject_cast<Dialog *>(first->parentWidget());
        QCOMPARE(dialog->title(), QStringLiteral("Scene"));
        // The wrapper has a fixed 600 by 110 size and the scene box spans the content's full
        // width.
        QCOMPARE(dialog->size(), QSize(600, 110));
        QCOMPARE(first->sceneBox()->width(), first->width());
    }

    void accessibleNames()
    {
        ReadWriteOptionBox box;
        QCOMPARE(box.slotButton(2)->accessibleName(), QStringLiteral("Slot 3"));
        QCOMPARE(box.writeButton()->accessibleName(), QStringLiteral("Write"));
        QCOMPARE(box.readButton()->accessibleName(), QStringLiteral("Read"));
        QCOMPARE(box.deleteButton()->accessibleName(), QStringLiteral("Delete"));
        // Delete has no text, so its accessible name is the only name it has.
        QVERIFY(box.deleteButton()->text().isEmpty());
        SceneFileSelctor picker(SceneFileSelctor::kAllSlots);
        // Rows are zero-based, so row 3 is named "slot 4".
        QCOMPARE(picker.pathEdit(3)->accessibleName(), QStringLiteral("Scene file slot 4"));
        QCOMPARE(picker.lookUpButton(3)->accessibleName(), QStringLiteral("Look up scene file for slot 4"));
        QCOMPARE(picker.selectFilesButtonWidget()->accessibleName(), QStringLiteral("Select scene files"));
        SceneSelector selector(true);
        QCOMPARE(selector.slotList()->accessibleName(), QStringLiteral("Scene slot"));
    }

    void slotPickerLists_data()
    {
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("slotData");
        QTest::newRow("slots 2 and 7") << 0x042u << false << QStringList({"Scene 2", "Scene 7"}) << QList<int>({1, 6});
        // An empty mask gives one "None" entry whose data is -1, and that is what selectedSlot
        // returns.
        QTest::newRow("nothing occupied") << 0x0u << false << QStringList({"None"}) << QList<int>({-1});
        // With showAll the list holds all ten slots whatever the mask.
        QTest::newRow("all ten") << 0x042u << true
                                 << QStringList({"Scene 1", "Scene 2", "Scene 3", "Scene 4", "Scene 5", "Scene 6",
                                                 "Scene 7", "Scene 8", "Scene 9", "Scene 10"})
                                 << QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    }

    void slotPickerLists()
    {
        QFETCH(quint32, mask);
        QFETCH(bool, showAll);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, slotData);
        QVERIFY(rig->load(mask, 0));
        ui->clear();
        SceneSelector selector(showAll);
        QStringList shown;
        QList<int> data;
        for (int i = 0; i < selector.slotList()->count(); ++i) {
            shown << selector.slotList()->itemText(i);
            data << selector.slotList()->itemData(i).toInt();
        }
        QCOMPARE(shown, texts);
        QCOMPARE(data, slotData);
        // The first entry is selected at first; choosing the last one changes selectedSlot to its
        // data.
        QCOMPARE(selector.selectedSlot(), slotData.first());
        selector.slotList()->setCurrentIndex(slotData.size() - 1);
        QCOMPARE(selector.selectedSlot(), slotData.last());
        QCOMPARE(selector.designSize(), QSize(280, 150));
    }

    // "Save Preset To File" offers what the unit plays first, then the memories.
    void saveChoiceOffersTheCurrentSettingsFirst_data()
    {
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("slotData");
        // The current-settings entry comes first with its own marker data, followed by occupied
        // memories labelled 1-based.
        QTest::newRow("slots 2 and 7") << 0x042u
                                       << QStringList({"Current settings (what the unit plays now)", "Memory 2", "Memory 7"})
                                       << QList<int>({SceneChooser::kCurrentSettings, 1, 6});
        QTest::newRow("nothing occupied") << 0x0u << QStringList({"Current settings (what the unit plays now)"})
                                          << QList<int>({SceneChooser::kCurrentSettings});
    }
    void saveChoiceOffersTheCurrentSettingsFirst()
    {
        QFETCH(quint32, mask);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, slotData);
        QVERIFY(rig->load(mask, 0));
        SceneSelector selector(false);
        selector.offerCurrentSettings();
        QStringList shown;
        QList<int> data;
        for (int i = 0; i < selector.slotList()->count(); ++i) {
            shown << selector.slotList()->itemText(i);
            data << selector.slotList()->itemData(i).toInt();
        }
        QCOMPARE(shown, texts);
        QCOMPARE(data, slotData);
        // After offerCurrentSettings the selection starts on the current-settings entry.
        QCOMPARE(selector.selectedSlot(), int(SceneChooser::kCurrentSettings));
    }

    // The window's chooser reads the answer before the picker goes away.
    void dialogChooserAnswers()
    {
        // Indices 1 and 6 are occupied, with index 1 current.
        QVERIFY(rig->load(0x042, 1));
        ui->clear();
        DialogSceneChooser chooser;
        // The list holds Scene 2 and Scene 7, so picking entry 1 and pressing OK returns slot 6.
        const int slot = answerModal([&] { return chooser.chooseSlot(QStringLiteral("Export scene ..."), false); },
                                     [](Dialog *dialog) {
                                         QCOMPARE(dialog->title(), QStringLiteral("Export scene ..."));
                                         auto *picker = qobject_cast<SceneSelector *>(dialog->contentWidget());
                                         picker->slotList()->setCurrentIndex(1);
                                         picker->okButtonWidget()->click();
                                     });
        QCOMPARE(slot, 6);
        // Closing the picker instead of pressing OK returns -1.
        const int cancelled = answerModal([&] { return chooser.chooseSlot(QString(), true); },
                                          [](Dialog *dialog) { dialog->closeButtonWidget()->click(); });
        QCOMPARE(cancelled, -1);

        // The file's header names slot 8, but it is looked up for row 2 below.
        const QString file = sceneFile(QStringLiteral("a.dspcfg"), 8, 31);
        const auto scenes = answerModal([&] { return chooser.chooseSceneFiles(QStringLiteral("Select scene file ..."), 2); },
                                        [file](Dialog *dialog) {
                                            auto *picker = qobject_cast<SceneFileSelctor *>(dialog->contentWidget());
                                            picker->setFileChooser([file](const QString &, bool) { return QStringList{file}; });
                                            picker->lookUpButton(2)->click();
                                            picker->okButtonWidget()->click();
                                        });
        QCOMPARE(scenes.size(), 1);
        // Each result pairs the row's slot with the scene data read from the file.
        QCOMPARE(scenes.first().first, 2);
        QCOMPARE(scenes.first().second, SceneUnit::toBuffer(SceneUnit::pattern(31)));
    }

    // "Select scene files ..." places each file by the slot in its header;
    // a later file for a slot wins and files that name no slot are left out.
    void selectFilesPlacesByHeaderSlot()
    {
        SceneFileSelctor picker(SceneFileSelctor::kAllSlots);
        // Two files name slot 2, one names slot 5 and one carries slot word 10, which is outside 0
        // to 9.
        const QStringList chosen = {sceneFile(QStringLiteral("first.dspcfg"), 2, 1),
                                    sceneFile(QStringLiteral("second.dspcfg"), 2, 2),
                                    sceneFile(QStringLiteral("third.dspcfg"), 5, 3),
                                    sceneFile(QStringLiteral("no-slot.dspcfg"), 10, 4)};
        QStringList captions;
        picker.setFileChooser([&](const QString &caption, bool several) {
            captions << caption;
            // "Select scene files ..." asks for several files; a single-file request gets nothing.
            return several ? chosen : QStringList();
        });
        picker.selectFilesButtonWidget()->click();
        QCOMPARE(captions, QStringList({"Select scene files ..."}));
        for (int n = 0; n < 10; ++n)
            QCOMPARE(picker.rowPath(n), n == 2 ? chosen[1] : n == 5 ? chosen[2] : QString());
        const auto scenes = picker.chosenScenes();
        QCOMPARE(scenes.size(), 2);
        QCOMPARE(scenes[0].first, 2);
        QCOMPARE(scenes[0].second, SceneUnit::toBuffer(SceneUnit::pattern(2)));
        QCOMPARE(scenes[1].first, 5);
        // Every file left out is named, with the reason.
        QCOMPARE(ui->noticeTexts(),
                 QStringList({"These files were left out:\n"
                              "first.dspcfg: replaced by second.dspcfg for slot 3\n"
                              "no-slot.dspcfg: its slot word 10 names no slot 1 … 10"}));
    }

    // "Look up ..." fills its own row whatever slot the file names, and
    // refuses a file that is not a scene file.
    void lookUpFillsItsRow()
    {
        SceneFileSelctor picker(SceneFileSelctor::kAllSlots);
        // The header names slot 7 while row 4 is the one looked up.
        QString answer = sceneFile(QStringLiteral("seven.dspcfg"), 7, 9);
        QStringList captions;
        picker.setFileChooser([&](const QString &caption, bool several) {
            captions << caption;
            // "Look up ..." asks for one file; a several-files request gets nothing.
            return several ? QStringList() : QStringList{answer};
        });
        picker.lookUpButton(4)->click();
        QCOMPARE(captions, QStringList({"Select scene file ..."}));
        QCOMPARE(picker.rowPath(4), answer);
        // Row 7, named in the header, stays empty.
        QCOMPARE(picker.rowPath(7), QString());
        auto scenes = picker.chosenScenes();
        QCOMPARE(scenes.size(), 1);
        QCOMPARE(scenes[0].first, 4);
        QCOMPARE(scenes[0].second, SceneUnit::toBuffer(SceneUnit::pattern(9)));

        const QString good = answer;
        answer = QDir(files->path()).filePath(QStringLiteral("junk.dspcfg"));
        QFile junk(answer);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // The file has the right size but its format mark is all 0x01 bytes, so it is refused.
        junk.write(QByteArray(SceneFile::fileSize, '\x01'));
        junk.close();
        picker.lookUpButton(4)->click();
        QCOMPARE(ui->noticeTexts(),
                 QStringList({"junk.dspcfg is refused: the format mark is 0x01010101, not 0x20180104"}));
        // A refused file leaves the row's earlier path in place.
        QCOMPARE(picker.rowPath(4), good);

        // An empty answer stands for a cancelled chooser: the row is unchanged and no new notice
        // is added.
        answer.clear();
        picker.lookUpButton(4)->click();
        QCOMPARE(picker.rowPath(4), good);
        QCOMPARE(ui->notices.size(), 1);

        // A file that went bad after it was picked is left out.
        QVERIFY(QFile::resize(good, 100));
        QVERIFY(picker.chosenScenes().isEmpty());
    }

    // A file written for other counts is taken only when the user agrees,
    // and then fitted to the unit.
    void pickerAsksAboutOtherCounts()
    {
        SceneFileSelctor picker(SceneFileSelctor::kAllSlots);
        const QString path = QDir(files->path()).filePath(QStringLiteral("six.dspcfg"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Header slot 1 with 6 and 8 counts, unlike the 8 and 12 that sceneFile writes.
            file.write(sceneFileBytes(SceneUnit::toBuffer(SceneUnit::pattern(4)), 1, 6, 8));
        }
        picker.setFileChooser([path](const QString &, bool) { return QStringList{path}; });
        // Declined, the row stays empty.
        ui->answers << false;
        picker.lookUpButton(1)->click();
        QCOMPARE(ui->questions.size(), 1);
        QVERIFY2(ui->questions.first().contains(QStringLiteral("6 inputs and 8 outputs")), qPrintable(ui->questions.first()));
        QCOMPARE(picker.rowPath(1), QString());

        // Accepted, the row takes the file and its scene is fitted.
        ui->answers << true;
        picker.lookUpButton(1)->click();
        QCOMPARE(picker.rowPath(1), path);
        const auto scenes = picker.chosenScenes();
        QCOMPARE(scenes.size(), 1);
        DspConfig fitted;
        // The fitted bytes are loaded into a DspConfig to check single values.
        fitted.setSceneData(QByteArray(reinterpret_cast<const char *>(scenes.first().second.constData()),
                                       int(scenes.first().second.size())));
        QCOMPARE(fitted.volume(0), -28.0f); // CH1 of pattern(4), as the file holds it
        // Output index 9 lies past the file's 8 outputs and reads 0.
        QCOMPARE(fitted.outputOn(9), 0.0f);
    }

    void onePickerShowsOnlyItsRow()
    {
        // A picker for index 3 alone shows only that row, at 600 by 160, against 600 by 500 for
        // all ten rows.
        SceneFileSelctor one(3);
        one.show();
        QCOMPARE(one.designSize(), QSize(600, 160));
        QVERIFY(!one.selectFilesButtonWidget()->isVisible());
        for (int n = 0; n < 10; ++n) {
            QCOMPARE(one.pathEdit(n)->isVisible(), n == 3);
            QCOMPARE(one.lookUpButton(n)->isVisible(), n == 3);
            // Every path edit is disabled, so a row's path comes from the pickers and not from
            // typing.
            QVERIFY(!one.pathEdit(n)->isEnabled());
        }
        SceneFileSelctor all(SceneFileSelctor::kAllSlots);
        all.show();
        QCOMPARE(all.designSize(), QSize(600, 500));
        QVERIFY(all.selectFilesButtonWidget()->isVisible());
        QVERIFY(all.lookUpButton(9)->isVisible());
    }
};

// Runs the private slots in order, with init and cleanup around each case.
QTEST_MAIN(TestSceneBox)
#include "tst_scenebox.moc"
