// "File > Backups…": the list (newest first, damaged entries shown and not
// choosable) and the window's restore: it says what it overwrites, puts
// the live settings back as one undo step, and refuses another model's.
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUndoStack>
#include <QTest>

#include "app/edithistory.h"
#include "link/waitscale.h"
#include "model/backupguard.h"
#include "panels/backupsbox.h"
#include "support/sceneunit.h"
#include "support/scriptedsessionui.h"

class TestBackupsWindow : public QObject
{
    Q_OBJECT
private:
    // Holds this test's settings for the whole run.
    QTemporaryDir settingsDir;

private slots:
    void initTestCase()
    {
        // Settings go to the temporary folder, so the test reads and writes none of the user's.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        WaitScale::setFactor(0.001);
    }

    void listShowsNewestFirstAndDamagedUnchoosable()
    {
        QTemporaryDir root;
        BackupStore store(root.path());
        BackupContent older;
        older.reasonKey = QStringLiteral("reset-all");
        older.modelId = 0x8CEDAB01;
        // The older backup holds a 12004-byte live block, while the newer one holds only scene
        // slot 4.
        older.liveBlock = QByteArray(12004, 'a');
        older.time = QDateTime::currentDateTimeUtc().addSecs(-60);
        BackupContent newer = older;
        newer.reasonKey = QStringLiteral("scene-delete");
        newer.liveBlock.clear();
        newer.scenes.insert(4, SceneUnit::toBuffer(SceneUnit::pattern(4)));
        newer.time = QDateTime::currentDateTimeUtc();
        QString why;
        QVERIFY(store.save(older, nullptr, &why));
        QVERIFY(store.save(newer, nullptr, &why));
        // A folder with no backup in it, under the same model, is listed as a damaged entry.
        QDir().mkpath(store.modelFolder(0x8CEDAB01) + QStringLiteral("/broken"));

        BackupsBox box(store);
        QTreeWidget *list = box.listWidget();
        // The list has two readable entries plus the damaged folder.
        QCOMPARE(list->topLevelItemCount(), 3);
        // The damaged folder is the newest on disk; the readable ones keep their order.
        QStringList reasons;
        for (int i = 0; i < 3; ++i)
            reasons << list->topLevelItem(i)->text(1);
        QCOMPARE(reasons.filter(QStringLiteral("damaged")).size(), 1);
        QVERIFY(reasons.indexOf(QStringLiteral("before scene delete")) < reasons.indexOf(QStringLiteral("before Reset ALL")));
        QVERIFY(reasons.contains(QStringLiteral("before scene delete")));
        const int damagedRow = reasons.indexOf(reasons.filter(QStringLiteral("damaged")).first());
        // A damaged row cannot be selected, and with nothing selected the Restore button is off.
        QVERIFY(!(list->topLevelItem(damagedRow)->flags() & Qt::ItemIsSelectable));
        QVERIFY(!box.restoreButtonWidget()->isEnabled());
        list->topLevelItem(reasons.indexOf(QStringLiteral("before scene delete")))->setSelected(true);
        QVERIFY(box.restoreButtonWidget()->isEnabled());
        // The chosen entry reports its scene slot zero-based, while the list shows it one-based as
        // "scenes 5".
        QCOMPARE(box.chosen().scenes, QList<int>{4});
        QCOMPARE(list->topLevelItem(reasons.indexOf(QStringLiteral("before scene delete")))->text(3),
                 QStringLiteral("scenes 5"));
    }

    void restoreIsOneUndoStepAndRefusesOtherModels()
    {
        QTemporaryDir root;
        // SceneUnit builds the session and the model; the scripted UI, the backup guard and the
        // edit history attach to them for this test.
        SceneUnit rig;
        ScriptedSessionUi ui;
        BackupGuard guard(rig.session.get(), root.path());
        EditHistory history(rig.model.get(), rig.session.get());
        // The unit gets one used slot, slot 0, which is also the current one.
        QVERIFY(rig.load(1u << 0, 0));
        rig.model->setChannelVolume(2, -6.5, true);
        rig.model->setChannelVolume(4, -3.0, true);
        // Reset ALL asks a question first. The scripted yes lets it go ahead, and the backup it
        // leaves still holds the volumes set just before.
        ui.answers << true;
        QVERIFY(rig.model->resetAll());
        QCOMPARE(rig.model->channelVolume(2), 0.0);
        const BackupEntry entry = guard.lastBackup();
        QVERIFY(entry.live);

        BackupEntry foreign = entry;
        foreign.modelId = 0x8CEDAB02;
        ui.clear();
        // A backup from another model is refused before any question is asked, and a notice says
        // it was not restored.
        QVERIFY(!BackupsBox::restore(foreign));
        QVERIFY(ui.questions.isEmpty());
        QVERIFY(ui.lastText().contains(QStringLiteral("not restored")));

        // What a restore would change, from the unit's settings to the backup's
        // (Reset ALL also rewrites bytes that no setting names).
        QCOMPARE(BackupsBox::differencesFromUnit(entry),
                 QStringList({QStringLiteral("CH3 volume: 0.0 dB -> -6.5 dB"),
                              QStringLiteral("CH5 volume: 0.0 dB -> -3.0 dB"),
                              QStringLiteral("other settings differ (48 bytes)")}));

        // The history depth is taken before the restore, to show that the restore adds exactly one
        // step.
        const int steps = history.stack()->count();
        ui.answers << true;
        // The restore asks first, naming the live settings it overwrites; the scripted yes lets it
        // proceed.
        QVERIFY(BackupsBox::restore(entry));
        QVERIFY(ui.questions.first().contains(QStringLiteral("the unit's live settings")));
        QCOMPARE(rig.model->channelVolume(2), -6.5);
        QCOMPARE(rig.model->channelVolume(4), -3.0);
        QCOMPARE(history.stack()->count(), steps + 1);
        // After the restore, nothing differs from the backup.
        QCOMPARE(BackupsBox::differencesFromUnit(entry),
                 QStringList({QStringLiteral("The unit holds these settings now.")}));
        // Undo returns both volumes to their reset values.
        history.stack()->undo();
        QCOMPARE(rig.model->channelVolume(2), 0.0);
        QCOMPARE(rig.model->channelVolume(4), 0.0);
    }
};

QTEST_MAIN(TestBackupsWindow)
#include "tst_backups_window.moc"
