// `dsplink filters import|export`: filter texts of REW and Equalizer APO
// into the unit's channels and back out. The plan and the export text come
// from the model, the same calls the window makes.

#include "cli/linktool.h"
#include "cli/printline.h"

#include "cli/consoleui.h"
#include "cli/linksetup.h"
#include "link/dspdevice.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/filterexport.h"
#include "model/filterfile.h"
#include "model/filterimport.h"
#include "model/response.h"

#include <QDateTime>
#include <cstdio>

using namespace Cli;

namespace {

// Formats one planned band for the dry run. An index below kBandCount is an EQ band shown 1-based,
// so index 4 at 1000 Hz, -3 dB and Q 1.414 gives "band 5: on 1000 Hz -3.0 dB Q 1.414"; any other
// index is a crossover.
QString bandText(int band, const EqBand &b)
{
    if (band < DataManager::kBandCount)
        return QStringLiteral("band %1: %2 %3 Hz %4 dB Q %5")
            .arg(band + 1)
            .arg(b.isOn() ? QStringLiteral("on") : QStringLiteral("off"))
            .arg(double(b.freq))
            .arg(QString::number(double(b.gain), 'f', 1))
            .arg(QString::number(double(b.q), 'g', 4));
    // Indexed by crossoverDisplayType's result, in the order of the filter type names the tool
    // accepts.
    static const char *const kTypes[] = {"butterworth", "bessel", "linkwitz"};
    // A crossover keeps its order in the enable field and its type in q. The slope shown is the
    // order times kSlopeStep, so order 4 prints 24 dB/octave.
    const int order = Response::crossoverOrder(double(b.enable));
    return QStringLiteral("%1: %2 dB/octave %3 %4 Hz")
        .arg(band == DataManager::kHighPassBand ? QStringLiteral("highpass") : QStringLiteral("lowpass"))
        .arg(order * kSlopeStep)
        .arg(QLatin1String(kTypes[Response::crossoverDisplayType(double(b.q))]))
        .arg(double(b.freq));
}

} // namespace

// A refused file: every line not used, with its reason, as an import
// reports them, then why nothing was sent.
int LinkTool::refuseFilterFile(const FilterFile::ReadResult &read)
{
    // Each line of the file is described on standard error before the one-line refusal.
    for (const QString &line : FilterFile::describeAll(read.contents))
        printLine(stderr, line);
    return usageError(QStringLiteral("%1: %2 Nothing was sent.").arg(request.filters.path, read.error));
}

int LinkTool::checkFilterFile()
{
    const FilterFile::ReadResult read = FilterFile::readFile(request.filters.path);
    if (!read.ok)
        return refuseFilterFile(read);
    return kExitOk;
}

int LinkTool::filters()
{
    const FiltersRequest &f = request.filters;
    // kAllChannels skips the channel check; a single channel is checked before any file is read.
    if (f.channel != kAllChannels && !checkChannel(f.channel))
        return kExitUsage;
    return f.import ? importFilters() : exportFilters();
}

int LinkTool::importFilters()
{
    const FiltersRequest &f = request.filters;
    if (!servedOrFail())
        return kExitFailed;
    const FilterFile::ReadResult read = FilterFile::readFile(f.path);
    if (!read.ok)
        return refuseFilterFile(read);
    // The graphic EQ fit works on the bands as the mode keeps them.
    FilterImport::Options options;
    options.graphic = f.geq;
    options.preamp = f.preamp;
    options.crossovers = f.crossovers;
    options.map = f.map;
    options.block = f.block;
    // The plan is worked out from the file and the model alone; nothing reaches the unit until
    // applyFilterImport.
    const FilterImport::Plan plan = FilterImport::plan(read.contents, *model, f.channel, options);
    // The report is printed before the ok check, so a refused plan still shows why each line was
    // limited or skipped.
    for (const QString &line : plan.report)
        printLine(stderr, line);
    if (!plan.ok)
        return usageError(plan.error + QStringLiteral(" Nothing was sent."));
    if (f.dryRun) {
        const DspConfig &live = session->config();
        for (const FilterImport::ChannelPlan &cp : plan.channels) {
            for (int i = 0; i < cp.bands.size(); ++i) {
                // Only bands whose planned value differs from the live one are printed. A planned
                // volume prints whether or not it changes.
                if (live.band(cp.channel, cp.bands.at(i)) != cp.values.at(i))
                    printLine(stdout, QStringLiteral("CH%1 %2").arg(cp.channel + 1).arg(bandText(cp.bands.at(i), cp.values.at(i))));
            }
            if (cp.volume)
                printLine(stdout, QStringLiteral("CH%1 volume: %2 dB").arg(cp.channel + 1).arg(*cp.volume));
        }
        for (const QString &line : plan.summary)
            printLine(stdout, line);
        printLine(stdout, QStringLiteral("dry run: nothing was sent"));
        return kExitOk;
    }
    // Refused before anything is sent when no backup of the channel's
    // filters can be kept (the reason is on standard error already).
    if (!model->applyFilterImport(plan))
        return failure(QStringLiteral("the filters were not imported: no backup of what they replace could be kept; nothing was sent"));
    if (!waitForWrites())
        return linkFailure(QStringLiteral("the unit did not take the filters"));
    // The summary goes to standard output only after the unit has taken every write.
    for (const QString &line : plan.summary)
        printLine(stdout, line);
    return kExitOk;
}

int LinkTool::exportFilters()
{
    const FiltersRequest &f = request.filters;
    const QString modelName = DevManager::modelName(session->modelId());
    QByteArray text;
    if (f.rew) {
        text = FilterExport::rewText(*model, f.channel, modelName, QDateTime::currentDateTime());
    } else {
        QList<int> channels;
        // "all" means each output of the attached unit, from 0 up to outputCount - 1, in order.
        if (f.channel == kAllChannels) {
            for (int ch = 0; ch < devices->outputCount(); ++ch)
                channels << ch;
        } else {
            channels << f.channel;
        }
        text = FilterExport::apoText(*model, channels, modelName, QDateTime::currentDateTime());
    }
    QString why;
    // Writing happens only after the whole text is built, so a write failure leaves nothing
    // half-written by this code and exits with failure.
    if (!FilterExport::writeText(f.path, text, &why))
        return failure(QStringLiteral("cannot write %1: %2").arg(f.path, why));
    return kExitOk;
}
