// `dsplink diff A B`: what differs between two tunes, one line per setting.
// The lines come from the model's tune comparison, the one the window's
// backup browser shows before a restore.

#include "cli/linktool.h"

#include "cli/consoleui.h"
#include "link/dspdevice.h"
#include "model/devmanager.h"
#include "model/tunediff.h"

#include <QJsonDocument>
#include <cstdio>

using namespace Cli;

namespace {

QString modelText(quint32 id)
{
    // Gives the id as eight lowercase hex digits followed by the model's name; id 0x1a gives
    // "model 0x0000001a (" then the name and ")".
    return QStringLiteral("model 0x%1 (%2)").arg(id, 8, 16, QLatin1Char('0')).arg(DevManager::modelName(id));
}

} // namespace

int LinkTool::loadDiffSides(bool *needsUnit)
{
    const QString names[2] = {request.diffFrom, request.diffTo};
    // Both sides are loaded before anything is compared, and the first name that cannot be loaded
    // ends the command with a usage error.
    for (int i = 0; i < 2; ++i) {
        QString problem;
        if (!loadTuneSource(names[i], &diffSides[i], &problem))
            return usageError(problem);
    }
    *needsUnit = diffSides[0].isUnit || diffSides[1].isUnit;
    // A side naming the unit is filled only later, in diff, once the unit is attached. Two file or
    // backup sides are compared here without one.
    return *needsUnit ? kExitOk : compareDiffSides();
}

int LinkTool::diff()
{
    // Either side or both may be the unit, and each such side takes the live block, the model id
    // and the counts.
    for (TuneSource &side : diffSides) {
        if (side.isUnit) {
            side.block = session->config();
            side.modelId = session->modelId();
            side.counts = {devices->inputCount(), devices->outputCount()};
        }
    }
    return compareDiffSides();
}

int LinkTool::compareDiffSides()
{
    const TuneSource &a = diffSides[0];
    const TuneSource &b = diffSides[1];
    // The same channel number plays another speaker on another model.
    if (a.modelId && b.modelId && *a.modelId != *b.modelId)
        return usageError(QStringLiteral("%1 is of %2 and %3 of %4; tunes of different models are not compared")
                              .arg(a.name, modelText(*a.modelId), b.name, modelText(*b.modelId)));
    // Counts are checked even when a side has no model id, so a file laid out for other counts is
    // still refused.
    if (a.counts.inputs != b.counts.inputs || a.counts.outputs != b.counts.outputs)
        return usageError(QStringLiteral("%1 is for %2 inputs and %3 outputs, %4 for %5 and %6; tunes of different "
                                         "models are not compared")
                              .arg(a.name).arg(a.counts.inputs).arg(a.counts.outputs)
                              .arg(b.name).arg(b.counts.inputs).arg(b.counts.outputs));
    // Whole blocks are compared only when both sides hold one; a single scene file limits the
    // comparison to scene data.
    const TuneDiff::Scope scope = a.wholeBlock && b.wholeBlock ? TuneDiff::Scope::WholeBlock : TuneDiff::Scope::SceneData;
    const QList<TuneDiff::Change> changes = TuneDiff::compare(a.block, b.block, a.counts.outputs, a.counts.inputs, scope);
    // No change prints nothing and exits 0.
    if (changes.isEmpty())
        return kExitOk;
    // Ends any progress line on standard error before the changes go to standard output.
    ui->finishProgressLine();
    if (request.options.json) {
        std::fputs(QJsonDocument(TuneDiff::json(changes)).toJson(QJsonDocument::Indented).constData(), stdout);
    } else {
        for (const QString &line : TuneDiff::lines(changes))
            std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    }
    std::fflush(stdout);
    return kExitDiffers;
}
