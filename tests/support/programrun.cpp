/*
 * Helps tests run a built program as a child process. windowProgram() looks for it under
 * DSP_BINARY_DIR, unusedDisplay() picks a free X display number, and run() starts a program with
 * an explicit environment, waits up to a limit and collects its exit code and both output streams.
 */
#include "support/programrun.h"

#include <QFile>
#include <QProcess>

namespace ProgramRun {

QString windowProgram()
{
    const QString path = qEnvironmentVariable("DSP_BINARY_DIR") + QStringLiteral("/corvinta-dsp-link");
    return QFile::exists(path) ? path : QString();
}

int unusedDisplay()
{
    // Returns the first number from 97 up that has neither an X socket nor a lock file, or -1 when
    // every one up to 399 is taken.
    for (int n = 97; n < 400; ++n) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
            && !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return n;
    }
    return -1;
}

Result run(const QString &program, const QStringList &args, const QProcessEnvironment &environment, int limitMs)
{
    Result result;
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setProcessEnvironment(environment);
    p.start();
    // Closing stdin gives the program end of input at once, so a program that reads stdin does not
    // sit until the limit.
    p.closeWriteChannel();
    // On timeout the program is killed and reaped, and the default Result comes back: status -1
    // and empty output.
    if (!p.waitForFinished(limitMs)) {
        p.kill();
        p.waitForFinished();
        return result;
    }
    // A crash gives -1, and a normal exit keeps its code, so an exit code of 3 stays 3.
    result.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    result.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(p.readAllStandardError());
    return result;
}

} // namespace ProgramRun
