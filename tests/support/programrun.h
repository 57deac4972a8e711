#pragma once

// Running the built window program from tests, with a chosen environment.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace ProgramRun {

struct Result
{
    int status = -1; // exit status; -1 when it crashed (an abort included) or hung
    QString out;
    QString err;
};

// The built window program, empty when it is not there.
QString windowProgram();
// An X display number with no server behind it.
int unusedDisplay();
// Runs the program with the arguments in `environment`; it is killed after
// `limitMs`.
Result run(const QString &program, const QStringList &args, const QProcessEnvironment &environment,
           int limitMs = 60000);

} // namespace ProgramRun
