/*
 * Declares the SessionUi implementation whose overrides open the program's own dialogs; it holds
 * no state.
 */
#pragma once

#include <QCoreApplication>

#include "link/sessionui.h"

// Fills the device session's UI seam with the program's own dialogs.
class DialogSessionUi : public SessionUi
{
    // Supplies the tr() that the .cpp uses for the file-filter text, translated in the
    // DialogSessionUi context.
    Q_DECLARE_TR_FUNCTIONS(DialogSessionUi)
public:
    void showNotice(const QString &text, const QString &title, bool withButton,
                    bool question = false) override;
    void dismissNotice() override;
    void closeNoticeLater(int milliseconds) override;
    bool askQuestion(const QString &text) override;
    bool askChoice(const QString &text, const QString &confirmText, const QString &declineText) override;
    QString chooseOpenFile(const QString &caption) override;
};
