// `dsplink autotune`: the automatic tune from measurements (model/autotune),
// previewed with its numbers, then written as one step after a backup.

#include "cli/linktool.h"

#include "cli/consoleui.h"
#include "cli/predictcommand.h"
#include "cli/printline.h"
#include "link/dspdevice.h"
#include "model/autotune.h"
#include "model/datamanager.h"
#include "model/devmanager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

using namespace Cli;

namespace {

// Rounds to a step of 1/steps, so 100 keeps two decimals (1.234 × 100 = 123.4, rounded to 123,
// giving 1.23) and 1 gives whole numbers. Adding 0.0 turns an IEEE negative zero into plain zero,
// so a value such as -0.001 prints as 0 and not -0.
double autotuneRounded(double v, double steps)
{
    return std::round(v * steps) / steps + 0.0;
}

// Builds one channel's settings for the JSON report. Band numbers are shown 1-based, the phase
// becomes a boolean that is true only at exactly 180 degrees, delay keeps two decimals and volume
// one. The high- and low-pass frequencies come from their fixed filter slots.
QJsonObject autotuneSettingsJson(const Prediction::ChannelSettings &s)
{
    QJsonArray bands;
    for (int b = 0; b < AutoTune::kMaxBands; ++b) {
        const Response::Filter &f = s.filters[b];
        // A band whose gain is exactly zero is left out of the list, whatever its frequency and Q,
        // so the list holds only the bands that shape the response.
        if (f.gain == 0.0)
            continue;
        bands.append(QJsonObject {{"band", b + 1}, {"freq", f.freq}, {"gain", f.gain}, {"q", f.q}});
    }
    return QJsonObject {{"delayMs", autotuneRounded(s.delayMs, 100.0)},
                        {"inverted", s.phaseDegrees == 180.0},
                        {"volumeDb", autotuneRounded(s.volumeDb, 10.0)},
                        {"highPassHz", s.filters[Response::kHighPassSlot].freq},
                        {"lowPassHz", s.filters[Response::kLowPassSlot].freq},
                        {"bands", bands}};
}

// Turns the whole plan into the JSON report. Every channel number it writes (channel, low, high,
// side members, leftAlone) is shifted to the 1-based numbering the command line uses. Each channel
// report's settings are looked up in p.after by its channel index, so that index must be present
// there.
QJsonObject autotuneJson(const AutoTune::Plan &p, bool written)
{
    QJsonArray channels;
    for (const AutoTune::ChannelReport &r : p.channels) {
        QJsonObject o {{"channel", r.channel + 1},
                       {"type", r.type},
                       {"settings", autotuneSettingsJson(p.after.at(r.channel))},
                       {"rmsBeforeDb", autotuneRounded(r.rmsBeforeDb, 100.0)},
                       {"rmsAfterDb", autotuneRounded(r.rmsAfterDb, 100.0)},
                       {"align", r.alignText()}};
        // The arrival time appears only for channels whose report has phase data; the other
        // channels have no arrivalMs key at all.
        if (r.hasPhase)
            o.insert(QStringLiteral("arrivalMs"), autotuneRounded(r.arrivalMs, 100.0));
        o.insert(QStringLiteral("notes"), QJsonArray::fromStringList(r.notes));
        channels.append(o);
    }
    QJsonArray junctions;
    // Crossover frequencies are rounded to whole hertz; dips and the fine delay are rounded to
    // hundredths.
    for (const AutoTune::JunctionReport &j : p.junctions)
        junctions.append(QJsonObject {{"side", j.side},
                                      {"low", j.low + 1},
                                      {"high", j.high + 1},
                                      {"freqBeforeHz", autotuneRounded(j.freqBeforeHz, 1.0)},
                                      {"freqAfterHz", autotuneRounded(j.freqAfterHz, 1.0)},
                                      {"dipBeforeDb", autotuneRounded(j.dipBeforeDb, 100.0)},
                                      {"dipAfterDb", autotuneRounded(j.dipAfterDb, 100.0)},
                                      {"flipped", j.flipped},
                                      {"fineDelayMs", autotuneRounded(j.fineDelayMs, 100.0)}});
    QJsonArray sides;
    for (const AutoTune::SideReport &s : p.sides) {
        QJsonArray members;
        for (int c : s.channels)
            members.append(c + 1);
        sides.append(QJsonObject {{"side", s.name},
                                  {"channels", members},
                                  {"rmsBeforeDb", autotuneRounded(s.rmsBeforeDb, 100.0)},
                                  {"rmsAfterDb", autotuneRounded(s.rmsAfterDb, 100.0)}});
    }
    QJsonArray unmeasured;
    for (int c : p.unmeasured)
        unmeasured.append(c + 1);
    // The written flag is true only when the tune reached the unit; a dry run, a plan with nothing
    // to change and a failed write all report false.
    return QJsonObject {{"steps", AutoTune::stepsText(p.steps)},
                        {"boostMaxDb", p.boostMaxDb},
                        {"channels", channels},
                        {"junctions", junctions},
                        {"sides", sides},
                        {"rmsBeforeDb", autotuneRounded(p.rmsBeforeDb, 100.0)},
                        {"rmsAfterDb", autotuneRounded(p.rmsAfterDb, 100.0)},
                        {"worstDipBeforeDb", autotuneRounded(p.dipBeforeDb, 100.0)},
                        {"worstDipAfterDb", autotuneRounded(p.dipAfterDb, 100.0)},
                        {"notes", QJsonArray::fromStringList(p.notes)},
                        {"leftAlone", unmeasured},
                        {"written", written}};
}

} // namespace

// Reads the measurement files first and stops on their status. The target is then either one of
// the two built-in curves, chosen by the words car and flat, or the path of a curve file. A file
// that is literally named car or flat in the working directory is therefore never read. A file
// that cannot be read is reported as a usage error, prefixed with its path.
int LinkTool::readAutotuneFiles()
{
    const AutotuneRequest &a = request.autotune;
    const int status = readMeasurementFiles(a.files);
    if (status != kExitOk)
        return status;
    if (a.target == QLatin1String("car")) {
        predictFiles->target = Measurement::carTarget();
    } else if (a.target == QLatin1String("flat")) {
        predictFiles->target = Measurement::flatTarget();
    } else {
        const Measurement::ReadResult read = Measurement::readFile(a.target);
        if (!read.ok)
            return usageError(QStringLiteral("%1: %2").arg(a.target, read.error));
        predictFiles->target = read.curve;
    }
    return kExitOk;
}

int LinkTool::autotune()
{
    const AutotuneRequest &a = request.autotune;
    for (int ch : a.channels)
        if (!checkChannel(ch))
            return kExitUsage;
    AutoTune::Input in = AutoTune::inputFrom(*model, devices->outputCount());
    // The k-th curve goes to the k-th channel named on the command line; curves and channels were
    // filled in the same order from the CH=FILE arguments.
    for (int k = 0; k < a.channels.size(); ++k)
        in.measurements[a.channels.at(k)] = predictFiles->curves.at(k);
    in.target = predictFiles->target;
    in.steps = a.steps;
    in.boostMaxDb = a.boostMaxDb;
    const AutoTune::Plan plan = AutoTune::plan(in);
    // A refused plan ends the command before anything is printed or sent.
    if (!plan.ok)
        return usageError(QStringLiteral("the tune is refused: %1; nothing was written").arg(plan.error));

    const bool write = !a.dryRun;
    if (!request.options.json) {
        for (const QString &line : AutoTune::describe(plan))
            printLine(stdout, line);
        // Flushed so that the preview is on screen before the write, which waits for the unit and
        // may fail.
        std::fflush(stdout);
    }
    bool written = false;
    int status = kExitOk;
    if (write) {
        // With nothing changed, nothing is sent and the status stays ok, but written stays false.
        if (plan.changedChannels().isEmpty()) {
            if (!request.options.json)
                printLine(stdout, QStringLiteral("Nothing to change."));
        } else if (!model->applyAutoTune(plan)) {
            status = failure(QStringLiteral("the tune was not written: no backup could be kept"));
        } else if (!waitForWrites()) {
            status = linkFailure(QStringLiteral("the tune could not be written to the unit"));
        } else {
            written = true;
            if (!request.options.json)
                printLine(stdout, QStringLiteral("Written to the unit as one step (a backup was kept first)."));
        }
    } else if (!request.options.json) {
        printLine(stdout, QStringLiteral("Dry run: nothing was written."));
    }
    if (request.options.json) {
        // The JSON is printed after the write so that written reflects what happened. It is
        // printed even when the status is a failure.
        std::fputs(QJsonDocument(autotuneJson(plan, written)).toJson(QJsonDocument::Indented).constData(), stdout);
        std::fflush(stdout);
    }
    return status;
}
