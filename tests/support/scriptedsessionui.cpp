/*
 * Stands in for the session's UI. Each notice, question and file prompt is recorded, and answers
 * come from queues that a test fills beforehand. Construction installs the object as
 * SessionUi::current() and destruction puts back the one before it, so nested instances unwind in
 * reverse order.
 */
#include "support/scriptedsessionui.h"

ScriptedSessionUi::ScriptedSessionUi()
    : previous(SessionUi::current())
{
    SessionUi::setCurrent(this);
}

ScriptedSessionUi::~ScriptedSessionUi()
{
    SessionUi::setCurrent(previous);
}

void ScriptedSessionUi::showNotice(const QString &text, const QString &title, bool withButton, bool question)
{
    notices.append(Notice { text, title, withButton, question });
    // The callback runs after the notice is recorded, so it already finds it in notices.
    if (onNotice)
        onNotice(notices.last());
}

void ScriptedSessionUi::dismissNotice()
{
    ++dismissCalls;
}

void ScriptedSessionUi::closeNoticeLater(int milliseconds)
{
    closeLaterCalls.append(milliseconds);
}

bool ScriptedSessionUi::askQuestion(const QString &text)
{
    questions.append(text);
    // When the answers queue is empty, the question is declined.
    return answers.isEmpty() ? false : answers.dequeue();
}

QString ScriptedSessionUi::chooseOpenFile(const QString &caption)
{
    fileCaptions.append(caption);
    return files.isEmpty() ? QString() : files.dequeue();
}

QStringList ScriptedSessionUi::noticeTexts() const
{
    QStringList texts;
    for (const Notice &notice : notices)
        texts.append(notice.text);
    return texts;
}

// Empties only the record: the answers and files queues and onNotice stay as they are.
void ScriptedSessionUi::clear()
{
    notices.clear();
    questions.clear();
    fileCaptions.clear();
    closeLaterCalls.clear();
    dismissCalls = 0;
}
