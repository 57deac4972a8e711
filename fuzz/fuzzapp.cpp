/*
 * Creates the one QCoreApplication that every fuzz target shares and lets a target abort on a
 * broken invariant; the installed handler drops every Qt message except a fatal one.
 */
#include "fuzz/fuzzapp.h"

#include <QCoreApplication>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace {
void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "qFatal: %s\n", qPrintable(message));
        std::abort();
    }
}
}

void Fuzz::ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    qInstallMessageHandler(quietHandler);
    // Static, because QCoreApplication keeps references to argc and argv for its whole lifetime.
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = { name, nullptr };
    new QCoreApplication(argc, argv); // lives for the whole process
}

void Fuzz::fail(const char *what)
{
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::fflush(stderr);
    std::abort();
}
