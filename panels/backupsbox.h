#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "model/backupstore.h"
#include "widgets/dialogcontent.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

// "File > Backups…": the backups kept before settings were replaced, newest
// first, with what each holds; a damaged one is shown as damaged and cannot
// be chosen. Restore says what it overwrites, then puts the backup back (the
// live settings as one undo step, each slot after its own question); Export…
// copies one into a folder. The rules are the model's (BackupStore,
// BackupGuard, DataManager::restoreBlock), the same dsplink uses.
class BackupsBox : public DialogContent
{
    Q_OBJECT
public:
    explicit BackupsBox(const BackupStore &store, QWidget *parent = nullptr);

    QSize designSize() const override;

    QTreeWidget *listWidget() const { return list; }
    QListWidget *differencesWidget() const { return differences; }
    QPushButton *restoreButtonWidget() const { return restoreButton; }
    QPushButton *exportButtonWidget() const { return exportButton; }
    // The chosen backup; a null id when none (or a damaged one) is chosen.
    BackupEntry chosen() const;

    // Opens the box on the user's backups.
    static void show();

    // Puts `entry` back onto the unit after the questions; true when it was.
    static bool restore(const BackupEntry &entry);
    // Asks for a folder and copies `entry` there.
    static bool exportTo(const BackupEntry &entry);

    // The lines in which the chosen backup differs from the unit's live
    // settings. Empty until the tune comparison is wired in here.
    // TODO(lead): fill from the tune diff (model/tunediff.*) once it is merged.
    static QStringList differencesFromUnit(const BackupEntry &entry);

private slots:
    void syncChoice();
    void restoreChosen();
    void exportChosen();

private:
    void fill();

    BackupStore store;
    QList<BackupEntry> entries;
    QTreeWidget *list = nullptr;
    QLabel *differencesTitle = nullptr;
    QListWidget *differences = nullptr;
    QPushButton *restoreButton = nullptr;
    QPushButton *exportButton = nullptr;
    QPushButton *closeButton = nullptr;
};
