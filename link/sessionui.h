#pragma once

#include <QString>

// How the device session reaches the person at the keyboard: notices in the
// shared message box, the blocking yes/no question and the open-file chooser.
// The window program fills this with its dialogs, the command-line tool with
// console output and tests with a scripted fake, so all of them run the same
// session code without widgets.
class SessionUi
{
public:
    virtual ~SessionUi();

    // Shows (or replaces) the notice. An empty title shows the box's default
    // title; withButton shows its OK button; question turns it into YES/NO.
    virtual void showNotice(const QString &text, const QString &title, bool withButton,
                            bool question = false) = 0;
    // Closes the notice unless it is a progress text shown without its button.
    virtual void dismissNotice() = 0;
    // Closes the notice after the given time (same condition as above).
    virtual void closeNoticeLater(int milliseconds) = 0;
    // Blocks, with events still processed, until answered; true = confirmed.
    virtual bool askQuestion(const QString &text) = 0;
    // The same with two named answers, true for the first. A seam without
    // named buttons asks the plain question (OK stands for the first).
    virtual bool askChoice(const QString &text, const QString &confirmText, const QString &declineText);
    // Path of an existing file to read, empty when nothing was chosen.
    virtual QString chooseOpenFile(const QString &caption) = 0;

    // The seam in use; never null (a console fallback when nothing was set).
    static SessionUi *current();
    // Not owned; the caller keeps it alive while set. Null restores the fallback.
    static void setCurrent(SessionUi *ui);
};

// The fallback: notices go to the debug output, questions are declined and
// no file is chosen, because nobody is there to answer.
class ConsoleSessionUi : public SessionUi
{
public:
    void showNotice(const QString &text, const QString &title, bool withButton,
                    bool question = false) override;
    void dismissNotice() override {}
    void closeNoticeLater(int) override {}
    bool askQuestion(const QString &text) override;
    QString chooseOpenFile(const QString &caption) override;
};
