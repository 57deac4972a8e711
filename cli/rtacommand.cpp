// `dsplink rta`: the unit's microphone spectrum, read by the session's live
// analyser for a while and averaged, every reading weighing the same.

#include "cli/linktool.h"

#include "cli/consoleui.h"
#include "cli/interrupts.h"
#include "cli/linksetup.h"
#include "cli/printline.h"
#include "link/dspdevice.h"
#include "link/waitscale.h"
#include "model/devmanager.h"
#include "model/rtaaverager.h"
#include "model/solomutes.h"
#include "unitdata/micbands.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <cstdio>

using namespace Cli;

namespace {
// A run shorter than one read (or shortened by a test) still waits for one
// answer; the unit's three tries of a read end well within this.
constexpr int kFirstReadingLimitMs = 10000;
// How long a solo whose unit was pulled out waits for it to come back and
// take its mutes back.
constexpr int kReplugLimitMs = 60000;

double roundedToStep(double v, double step)
{
    // + 0.0: a tiny negative value does not print as -0.
    return std::round(v / step) * step + 0.0;
}
} // namespace

int LinkTool::rta()
{
    const QList<int> &solo = request.rta.solo;
    const int outputs = devices->outputCount();
    for (int ch : solo)
        if (ch >= outputs)
            return usageError(QStringLiteral("CH%1 is not an output of this unit (CH1\u2026CH%2)").arg(ch + 1).arg(outputs));
    // A solo catches Ctrl+C and terminations: the mutes go back first.
    Interrupts caught;
    SoloMutes mutes(model, session);
    if (!solo.isEmpty()) {
        interrupts = &caught;
        if (!mutes.begin(solo, outputs))
            return linkFailure(QStringLiteral("the unit was disconnected"));
        if (!waitForWrites())
            return soloFailure(mutes, QStringLiteral("the other outputs could not be muted"));
        QStringList names;
        for (int ch : solo)
            names << QStringLiteral("CH%1").arg(ch + 1);
        printLine(stderr, QStringLiteral("dsplink: reading %1 alone; %2 other outputs muted")
                              .arg(names.join(QStringLiteral(", ")))
                              .arg(mutes.muted().size()));
    }
    RtaAverager averager(RtaAverager::Averaging::Whole);
    const auto reading = connect(session, &DSPDevice::micSpectrumChanged, this,
                                 [&] { averager.add(session->micLevels(), 0.0); });
    if (!session->startAnalyser()) {
        disconnect(reading);
        return soloFailure(mutes, QStringLiteral("the unit was disconnected"));
    }
    const int runMs = WaitScale::scaled(int(std::lround(request.rta.seconds * 1000.0)));
    const QDeadlineTimer end(runMs, Qt::PreciseTimer);
    waitUntil([&] { return !session->isConnected() || caught.caught(); }, end);
    if (averager.isEmpty())
        waitUntil([&] { return !averager.isEmpty() || !session->isConnected() || link->requestFailed() || caught.caught(); },
                  QDeadlineTimer(kFirstReadingLimitMs));
    session->stopAnalyser();
    disconnect(reading);
    if (caught.caught()) {
        const bool givenBack = giveBackMutes(mutes);
        printLine(stderr, givenBack ? QStringLiteral("dsplink: interrupted; the muted outputs play again")
                                    : QStringLiteral("dsplink: interrupted; the muted outputs could not be switched "
                                                     "back on yet (the next start does it)"));
        return caught.exitStatus();
    }
    if (!session->isConnected())
        return soloFailure(mutes, QStringLiteral("the unit was disconnected"));
    if (averager.isEmpty())
        return soloFailure(mutes, QStringLiteral("the unit's microphone did not answer"));
    if (!giveBackMutes(mutes))
        return linkFailure(QStringLiteral("the muted outputs could not be switched back on"));

    const QVector<double> &levels = averager.levels();
    QString text;
    if (!solo.isEmpty()) {
        text = soloMeasurement(levels, averager.readingCount());
        if (!request.rta.out.isEmpty() && request.rta.out != QLatin1String("-")) {
            QSaveFile file(request.rta.out);
            if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
                return failure(QStringLiteral("cannot write %1: %2").arg(request.rta.out, file.errorString()));
            return kExitOk;
        }
    } else if (request.options.json) {
        QJsonArray points;
        for (int i = 0; i < levels.size(); ++i)
            points.append(QJsonObject {{"frequency", roundedToStep(MicBands::frequency(i), 0.01)},
                                       {"level", roundedToStep(levels[i], 0.01)}});
        const QJsonObject root {{"readings", averager.readingCount()}, {"spectrum", points}};
        text = QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
    } else {
        for (int i = 0; i < levels.size(); ++i)
            text += QStringLiteral("%1 %2\n").arg(QString::number(MicBands::frequency(i), 'f', 2),
                                                 QString::number(roundedToStep(levels[i], 0.01), 'f', 2));
    }
    std::fputs(qPrintable(text), stdout);
    std::fflush(stdout);
    return kExitOk;
}

bool LinkTool::giveBackMutes(SoloMutes &mutes)
{
    if (!mutes.holding())
        return true;
    mutes.restore();
    // Pulled out: the mutes go back once it is in again and read.
    if (mutes.waitingForUnit())
        waitUntil([&] { return !mutes.holding(); }, QDeadlineTimer(WaitScale::scaled(kReplugLimitMs)));
    if (mutes.holding())
        return false;
    return waitForWrites();
}

int LinkTool::soloFailure(SoloMutes &mutes, const QString &why)
{
    QString text = session->isConnected() ? link->failureText() : QString();
    if (text.isEmpty())
        text = why;
    // What failed is told; the writes that give the mutes back start clean.
    link->clearFailure();
    const bool hadMutes = mutes.holding();
    const bool givenBack = giveBackMutes(mutes);
    if (hadMutes)
        text += givenBack ? QStringLiteral("; the muted outputs play again")
                          : QStringLiteral("; the muted outputs could not be switched back on yet (the next start "
                                           "does it)");
    return failure(text);
}

QString LinkTool::soloMeasurement(const QVector<double> &levels, int readings) const
{
    return SoloMutes::measurementText(request.rta.solo, levels, readings);
}
