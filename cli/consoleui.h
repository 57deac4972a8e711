#pragma once

#include "link/sessionui.h"

#include <QString>

// The session's notices and questions for dsplink: notices become lines on
// standard error; progress texts ("Loading ... 42%") are redrawn in place
// while standard error is a terminal and left out otherwise; questions are
// answered by --yes or read from standard input.
class CliSessionUi : public SessionUi
{
public:
    explicit CliSessionUi(bool answerYes);
    ~CliSessionUi() override;

    void showNotice(const QString &text, const QString &title, bool withButton,
                    bool question = false) override;
    void dismissNotice() override;
    void closeNoticeLater(int milliseconds) override;
    bool askQuestion(const QString &text) override;
    QString chooseOpenFile(const QString &caption) override;

    // What the next file chooser returns (the file named on the command line).
    void setChosenFile(const QString &path) { chosenFile = path; }

    // Ends a progress line drawn in place, so the next output starts clean.
    void finishProgressLine();

    static bool isProgressText(const QString &text);

private:
    bool answerYes;
    bool stderrIsTerminal;
    bool progressShown = false;
    QString lastNotice;
    QString chosenFile;
};
