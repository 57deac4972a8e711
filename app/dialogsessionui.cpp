/*
 * Forwards each SessionUi request to the program's global notice and question dialogs, and to a
 * file dialog for picking files.
 */
#include "app/dialogsessionui.h"

#include <QFileDialog>

#include "widgets/msgbox.h"
#include "widgets/optiondialog.h"

// The leading :: is needed: an unqualified call here would find this member itself and recurse.
void DialogSessionUi::showNotice(const QString &text, const QString &title, bool withButton, bool question)
{
    ::showNotice(text, title, withButton, question);
}

void DialogSessionUi::dismissNotice()
{
    ::dismissNotice();
}

void DialogSessionUi::closeNoticeLater(int milliseconds)
{
    ::closeNoticeLater(milliseconds);
}

bool DialogSessionUi::askQuestion(const QString &text)
{
    return ::askQuestion(text);
}

bool DialogSessionUi::askChoice(const QString &text, const QString &confirmText, const QString &declineText)
{
    return ::askQuestion(text, confirmText, declineText);
}

// The firmware filter is listed first, so the dialog opens with it selected; cancelling returns an
// empty string.
QString DialogSessionUi::chooseOpenFile(const QString &caption)
{
    // The session asks for files only to upgrade firmware: its packages come first.
    return QFileDialog::getOpenFileName(nullptr, caption, QString(),
                                        tr("Firmware packages (*.bin)") + QStringLiteral(";;") + tr("All files (*)"));
}
