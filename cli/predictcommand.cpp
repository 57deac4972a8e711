// `dsplink predict`: what the named channels will sound like with the unit's
// current settings, from their measurements, and the sum of them. The
// prediction is the model's, the one the window's graph draws.

#include "cli/linktool.h"

#include "cli/consoleui.h"
#include "cli/predictcommand.h"
#include "model/datamanager.h"
#include "model/prediction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

using namespace Cli;

namespace {

// Rounded first, so that a tiny negative value does not print as -0.000.
double roundedToSteps(double v, double steps)
{
    // Multiplying by steps, rounding, then dividing keeps 1/steps of a unit: with steps 1000,
    // 1.23456 gives round(1234.56) = 1235, so 1.235.
    return std::round(v * steps) / steps + 0.0;
}

// One printed section: freq, db and phase run in parallel by index, and phase is either empty or
// as long as freq.
struct Block
{
    QString name;
    QVector<double> freq, db, phase;    // phase empty: none measured
};

// Each block prints a "# name" line, then one line per point: frequency with two decimals, dB with
// three, and phase with two when the block has any, e.g. "1000.00 -3.250 45.00".
QString text(const QVector<Block> &blocks)
{
    QString out;
    for (const Block &b : blocks) {
        out += QStringLiteral("# %1\n").arg(b.name);
        for (int i = 0; i < b.freq.size(); ++i) {
            out += QString::number(b.freq.at(i), 'f', 2) + QLatin1Char(' ')
                 + QString::number(roundedToSteps(b.db.at(i), 1000.0), 'f', 3);
            if (!b.phase.isEmpty())
                out += QLatin1Char(' ') + QString::number(roundedToSteps(b.phase.at(i), 100.0), 'f', 2);
            out += QLatin1Char('\n');
        }
    }
    return out;
}

// Each block becomes a key holding [frequency, dB, phase] triples, with null for phase when none
// was measured; QJsonObject keeps its keys sorted, so "sum" follows the CH entries.
QString json(const QVector<Block> &blocks)
{
    QJsonObject root;
    for (const Block &b : blocks) {
        QJsonArray points;
        for (int i = 0; i < b.freq.size(); ++i)
            points.append(QJsonArray {b.freq.at(i), b.db.at(i),
                                      b.phase.isEmpty() ? QJsonValue() : QJsonValue(b.phase.at(i))});
        root.insert(b.name, points);
    }
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
}

} // namespace

int LinkTool::readPredictFiles()
{
    return readMeasurementFiles(request.predict.files);
}

// Each call starts a fresh PredictFiles, dropping earlier curves; the first unreadable file ends
// the call with a usage error, while notes only go to standard error; curves keep the file order,
// so curve k belongs to the k-th named channel.
int LinkTool::readMeasurementFiles(const QStringList &files)
{
    predictFiles = std::make_unique<PredictFiles>();
    for (const QString &path : files) {
        const Measurement::ReadResult read = Measurement::readFile(path);
        if (!read.ok)
            return usageError(QStringLiteral("%1: %2").arg(path, read.error));
        for (const QString &note : read.curve.notes)
            std::fprintf(stderr, "dsplink: %s: %s\n", qPrintable(path), qPrintable(note));
        predictFiles->curves.append(read.curve);
    }
    return kExitOk;
}

// Needs readPredictFiles to have run: curves.at(k) is taken for channels.at(k).
int LinkTool::predict()
{
    const PredictRequest &p = request.predict;
    for (int ch : p.channels)
        if (!checkChannel(ch))
            return kExitUsage;
    // One log-spaced grid from p.from to p.to with p.points points serves every channel and the
    // sum, so their indices line up.
    const QVector<double> grid = Response::logFrequencies(p.from, p.to, p.points);
    Prediction::Transfers transfers;
    transfers.setFrequencies(grid);
    QVector<Prediction::Predicted> predicted;
    QVector<Block> blocks;
    for (int k = 0; k < p.channels.size(); ++k) {
        const int ch = p.channels.at(k);
        // The channel's transfer is refreshed from the model's current settings before it is read.
        transfers.update(ch, Prediction::channelSettings(*model, ch));
        predicted.append(Prediction::predict(grid, predictFiles->curves.at(k), transfers.transfer(ch)));
        const Prediction::Predicted &one = predicted.last();
        Block b;
        b.name = QStringLiteral("CH%1").arg(ch + 1);
        // Only the part [begin, end) of the grid that the prediction covers is printed; value is
        // indexed by grid position.
        for (int i = one.begin; i < one.end; ++i) {
            b.freq.append(grid.at(i));
            b.db.append(Prediction::dbOf(one.value.at(i)));
            if (one.hasPhase)
                b.phase.append(Prediction::wrappedDegrees(std::arg(one.value.at(i))));
        }
        if (!one.hasPhase)
            std::fprintf(stderr, "dsplink: %s has no phase: CH%d is printed without it\n",
                         qPrintable(p.files.at(k)), ch + 1);
        blocks.append(b);
    }
    // The pointers stay valid because predicted is not changed after this point.
    if (p.sum) {
        QVector<const Prediction::Predicted *> parts;
        for (const Prediction::Predicted &one : predicted)
            parts.append(&one);
        const Prediction::Sum s = Prediction::sum(parts);
        Block b;
        b.name = QStringLiteral("sum");
        for (int i = s.begin; i < s.end; ++i) {
            b.freq.append(grid.at(i));
            // Unlike a channel's value, the sum's db and phase start at s.begin, hence the offset.
            b.db.append(s.db.at(i - s.begin));
            if (!s.powerSum)
                b.phase.append(Prediction::wrappedDegrees(s.phase.at(i - s.begin)));
        }
        if (s.powerSum)
            std::fprintf(stderr, "dsplink: a measurement has no phase: the sum is a power sum, without phase\n");
        blocks.append(b);
    }
    // Phase left empty in a block prints as shorter text lines or as JSON nulls.
    const QString out = request.options.json ? json(blocks) : text(blocks);
    std::fputs(qPrintable(out), stdout);
    std::fflush(stdout);
    return kExitOk;
}
