/*
 * Implements the window's scene chooser. Slot and scene-file pickers run in modal Dialog frames,
 * and Qt file dialogs handle scene files (.dspcfg), folders and filter text files. Each method
 * blocks until the user answers. When nothing was chosen it returns -1, an empty list or an empty
 * string.
 */
#include "scenes/dialogscenechooser.h"

#include <QFileDialog>

#include "scenes/sceneselector.h"
#include "scenes/slotfilepicker.h"
#include "widgets/dialog.h"

namespace {
const char *const kChooserFileFilter = "*.dspcfg";
const char *const kFileSuffix = "dspcfg";
}

// An exec result of 0 counts as a choice; any other result gives -1 without asking the picker.
int DialogSceneChooser::chooseSlot(const QString &title, bool showAll)
{
    auto *picker = new SceneSelector(showAll);
    // Kept until the answer is read: the frame normally deletes itself on closing.
    Dialog dialog(picker, title);
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    return dialog.exec() == 0 ? picker->selectedSlot() : -1;
}

int DialogSceneChooser::chooseSceneToSave(const QString &title)
{
    // Same flow as chooseSlot, but showAll is false and the picker also offers the current
    // settings as the scene to save.
    auto *picker = new SceneSelector(false);
    picker->offerCurrentSettings();
    Dialog dialog(picker, title);
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    return dialog.exec() == 0 ? picker->selectedSlot() : -1;
}

QList<QPair<int, UCharBuffer>> DialogSceneChooser::chooseSceneFiles(const QString &title, int slot)
{
    auto *picker = new SceneFileSelctor(slot);
    Dialog dialog(picker, title);
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    // A non-zero exec result gives an empty list; only 0 returns the picker's chosen scenes with
    // their ints.
    if (dialog.exec() != 0)
        return {};
    return picker->chosenScenes();
}

QString DialogSceneChooser::chooseSaveFile(const QString &caption)
{
    // A single filter, so only .dspcfg files are listed; save mode lets the name be a new file.
    QFileDialog dialog(nullptr, caption, QString(), QString::fromLatin1(kChooserFileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without the extension still makes a scene file.
    dialog.setDefaultSuffix(QString::fromLatin1(kFileSuffix));
    // A cancel, or an accept with no file, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QString DialogSceneChooser::chooseFolder(const QString &caption)
{
    return QFileDialog::getExistingDirectory(nullptr, caption, QString(), QFileDialog::ShowDirsOnly);
}

QString DialogSceneChooser::chooseOpenFile(const QString &caption)
{
    return QFileDialog::getOpenFileName(nullptr, caption, QString(), QString::fromLatin1(kChooserFileFilter));
}

QString DialogSceneChooser::chooseFilterFile(const QString &caption, bool save)
{
    // REW writes .txt, Equalizer APO's configurations are .txt as well.
    const QString filter = QStringLiteral("*.txt;;*");
    // Opening uses the static dialog, which returns an empty string on cancel. Saving needs the
    // dialog object to set the default suffix, so a typed "eq" becomes "eq.txt".
    if (!save)
        return QFileDialog::getOpenFileName(nullptr, caption, QString(), filter);
    QFileDialog dialog(nullptr, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}
