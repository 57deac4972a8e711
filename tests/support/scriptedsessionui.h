#pragma once

#include <QList>
#include <QQueue>
#include <QStringList>
#include <functional>

#include "link/sessionui.h"

// The session's UI seam for tests: records every notice and call, answers
// questions and file choosers from a script, and installs itself for its
// lifetime.
class ScriptedSessionUi : public SessionUi
{
public:
    struct Notice
    {
        QString text;
        QString title;
        bool withButton = false;
        bool question = false;
    };

    ScriptedSessionUi();
    ~ScriptedSessionUi() override;

    void showNotice(const QString &text, const QString &title, bool withButton, bool question = false) override;
    void dismissNotice() override;
    void closeNoticeLater(int milliseconds) override;
    bool askQuestion(const QString &text) override;
    QString chooseOpenFile(const QString &caption) override;

    // Script: answers given in order; an unscripted question is declined.
    QQueue<bool> answers;
    QQueue<QString> files;
    // Called with every notice once it is recorded.
    std::function<void(const Notice &)> onNotice;

    // Record.
    QList<Notice> notices;
    QStringList questions;
    QStringList fileCaptions;
    QList<int> closeLaterCalls;
    int dismissCalls = 0;

    QStringList noticeTexts() const;
    QString lastText() const { return notices.isEmpty() ? QString() : notices.last().text; }
    void clear();

private:
    SessionUi *previous = nullptr;
};
