#include "app/displayguard.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString text;
};

QList<HeldMessage> *g_held = nullptr;
// The toolkit may speak from a thread of its own while it starts.
std::mutex g_heldMutex;

// The platform plugin's own words say best what went wrong ("could not
// connect to display :99", "Could not find the Qt platform plugin "x"").
QString failureReason(const QString &fatalText)
{
    for (const HeldMessage &m : std::as_const(*g_held)) {
        if (m.type != QtDebugMsg && m.type != QtInfoMsg && m.category.startsWith("qt.qpa"))
            return m.text.simplified();
    }
    return fatalText.section(QLatin1Char('\n'), 0, 0).simplified();
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const std::lock_guard<std::mutex> lock(g_heldMutex);
    if (type == QtFatalMsg) {
        QString reason = failureReason(text);
        if (reason.endsWith(QLatin1Char('.')))
            reason.chop(1);
        std::fprintf(stderr, "corvinta-dsp-link: cannot open a window: %s\n", reason.toLocal8Bit().constData());
        std::fflush(stderr);
        // The toolkit is half set up; nothing of it may run any more.
        std::_Exit(DisplayGuard::kFailureStatus);
    }
    g_held->append({type, QByteArray(context.category), QByteArray(context.file), QByteArray(context.function),
                    context.line, text});
}

} // namespace

DisplayGuard::DisplayGuard()
{
    g_held = new QList<HeldMessage>;
    previous = qInstallMessageHandler(holdMessage);
}

DisplayGuard::~DisplayGuard()
{
    qInstallMessageHandler(previous);
    QList<HeldMessage> *held = nullptr;
    {
        const std::lock_guard<std::mutex> lock(g_heldMutex);
        held = g_held;
        g_held = nullptr;
    }
    for (const HeldMessage &m : std::as_const(*held)) {
        const QMessageLogContext context(m.file.isEmpty() ? nullptr : m.file.constData(), m.line,
                                         m.function.isEmpty() ? nullptr : m.function.constData(),
                                         m.category.isEmpty() ? nullptr : m.category.constData());
        if (previous)
            previous(m.type, context, m.text);
        else
            qt_message_output(m.type, context, m.text);
    }
    delete held;
}
