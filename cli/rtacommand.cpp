// `dsplink rta`: the unit's microphone spectrum, read by the session's live
// analyser for a while and averaged, every reading weighing the same.

#include "cli/linktool.h"

#include "cli/consoleui.h"
#include "cli/linksetup.h"
#include "link/dspdevice.h"
#include "link/waitscale.h"
#include "model/rtaaverager.h"
#include "unitdata/micbands.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>

using namespace Cli;

namespace {
// A run shorter than one read (or shortened by a test) still waits for one
// answer; the unit's three tries of a read end well within this.
constexpr int kFirstReadingLimitMs = 10000;

double roundedToStep(double v, double step)
{
    // + 0.0: a tiny negative value does not print as -0.
    return std::round(v / step) * step + 0.0;
}
} // namespace

int LinkTool::rta()
{
    RtaAverager averager(RtaAverager::Averaging::Whole);
    const auto reading = connect(session, &DSPDevice::micSpectrumChanged, this,
                                 [&] { averager.add(session->micLevels(), 0.0); });
    if (!session->startAnalyser()) {
        disconnect(reading);
        return linkFailure(QStringLiteral("the unit was disconnected"));
    }
    const int runMs = WaitScale::scaled(int(std::lround(request.rta.seconds * 1000.0)));
    const QDeadlineTimer end(runMs, Qt::PreciseTimer);
    waitUntil([&] { return !session->isConnected(); }, end);
    if (averager.isEmpty())
        waitUntil([&] { return !averager.isEmpty() || !session->isConnected() || link->requestFailed(); },
                  QDeadlineTimer(kFirstReadingLimitMs));
    session->stopAnalyser();
    disconnect(reading);
    if (!session->isConnected())
        return linkFailure(QStringLiteral("the unit was disconnected"));
    if (averager.isEmpty())
        return linkFailure(QStringLiteral("the unit's microphone did not answer"));

    const QVector<double> &levels = averager.levels();
    QString text;
    if (request.options.json) {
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
