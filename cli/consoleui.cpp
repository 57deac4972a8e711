/*
 * Writes the session's notices and questions to standard error for the command-line tool. Progress
 * texts are redrawn in place while standard error is a terminal and dropped otherwise. Other
 * notices print as whole lines, and finishProgressLine first ends any open progress line.
 * lastNotice is shared by both paths and holds back repeats until dismissNotice or
 * closeNoticeLater clears it.
 */
#include "cli/consoleui.h"

#include <QRegularExpression>

#include <cstdio>
#include <unistd.h>

CliSessionUi::CliSessionUi(bool answerYes)
    : answerYes(answerYes)
    , stderrIsTerminal(isatty(STDERR_FILENO) == 1)
{
}

CliSessionUi::~CliSessionUi()
{
    finishProgressLine();
}

bool CliSessionUi::isProgressText(const QString &text)
{
    // Matches a text ending in "...", optional spaces, digits and "%", such as "Loading ... 42%";
    // "Loading 42%" does not match. It is built once, on the first call.
    static const QRegularExpression progress(QStringLiteral("^.*\\.\\.\\. *\\d+%$"));
    return progress.match(text).hasMatch();
}

void CliSessionUi::finishProgressLine()
{
    if (progressShown) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
        progressShown = false;
    }
}

void CliSessionUi::showNotice(const QString &text, const QString &title, bool, bool)
{
    if (isProgressText(text)) {
        if (stderrIsTerminal && text != lastNotice) {
            lastNotice = text;
            // The carriage return goes back to the start of the line and ESC [K erases what is
            // left, so a shorter text leaves no characters of the longer one before it.
            std::fprintf(stderr, "\r%s\033[K", qPrintable(text));
            std::fflush(stderr);
            progressShown = true;
        }
        return;
    }
    // The window shows a notice until it is replaced; a line is only worth
    // printing once.
    const QString line = title.isEmpty() ? text : title + QStringLiteral(": ") + text;
    if (line == lastNotice)
        return;
    lastNotice = line;
    finishProgressLine();
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
}

void CliSessionUi::dismissNotice()
{
    lastNotice.clear();
}

void CliSessionUi::closeNoticeLater(int)
{
    finishProgressLine();
    lastNotice.clear();
}

bool CliSessionUi::askQuestion(const QString &text)
{
    finishProgressLine();
    if (answerYes) {
        std::fprintf(stderr, "%s yes\n", qPrintable(text));
        std::fflush(stderr);
        return true;
    }
    std::fprintf(stderr, "%s [y/N] ", qPrintable(text));
    std::fflush(stderr);
    char answer[64] = {};
    // End of input or a read error counts as no; the newline ends the prompt's line.
    if (!std::fgets(answer, sizeof answer, stdin)) {
        std::fputc('\n', stderr);
        return false;
    }
    const QString reply = QString::fromLocal8Bit(answer).trimmed().toLower();
    // Only y or yes counts, in any case and with spaces trimmed; an empty answer is no.
    return reply == QLatin1String("y") || reply == QLatin1String("yes");
}

QString CliSessionUi::chooseOpenFile(const QString &)
{
    // Every file dsplink works with is named on its command line.
    QString path;
    // The swap empties chosenFile, so a second call without setChosenFile returns an empty path.
    path.swap(chosenFile);
    return path;
}
