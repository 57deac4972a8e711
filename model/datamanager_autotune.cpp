// An automatic tune applied to the live block: the plan was worked out whole
// before (model/autotune.*), so here every record it changes is written, as
// one edit after the backup, and nothing can stop halfway on a value.

#include "model/datamanager.h"
#include "model/datamanager_editscope.h"

#include <QCoreApplication>

#include "link/dspdevice.h"
#include "model/autotune.h"
#include "unitdata/configrecord.h"
#include "unitdata/paramlimits.h"

bool DataManager::applyAutoTune(const AutoTune::Plan &plan)
{
    if (!device || !plan.ok)
        return false;
    const QList<int> changed = plan.changedChannels();
    if (!device->guardStep({ReplacingStep::AutoTune, {}, false, true}))
        return false;
    const EditScope scope(this, {EditKey::Group, changed.size() == 1 ? changed.first() : -1, -1,
                                 QCoreApplication::translate("DataManager", "Automatic tune")});
    DspConfig values = live();
    for (int ch : changed) {
        if (!validChannel(ch) || ch >= plan.after.size())
            continue;
        const Prediction::ChannelSettings &s = plan.after.at(ch);
        for (int band = 0; band < Response::kSlotCount; ++band) {
            const Response::Filter &f = s.filters[band];
            EqBand b = values.band(ch, band);
            if (band < Response::kHighPassSlot) {
                b.enable = float(f.enable);
                b.freq = float(f.freq);
                b.gain = float(f.gain);
                b.q = float(f.q);
            } else {
                // A crossover keeps its slope, type and gain word; the tune
                // moves its frequency only.
                b.freq = float(f.freq);
            }
            b = ParamLimits::limited(band, b);
            if (values.band(ch, band) == b)
                continue;
            values.setBand(ch, band, b);
            device->writeRecord(ConfigRecord(ConfigRecord::Band, ch, band), values);
        }
        OutputRecord out = values.outputRecord(ch);
        out.volume = float(ParamLimits::limitedVolume(s.volumeDb));
        out.delay = float(ParamLimits::limitedDelay(s.delayMs));
        out.phase = float(ParamLimits::limitedPhase(s.phaseDegrees));
        if (plan.steps & AutoTune::Eq)
            out.eqBypass = 0.0f;
        if (!(values.outputRecord(ch) == out)) {
            values.setOutputRecord(ch, out);
            device->writeRecord(ConfigRecord(ConfigRecord::Output, ch), values);
            emit outputVolumeChanged(ch);
            emit outputDelayChanged(ch);
            emit outputPhaseChanged(ch);
        }
    }
    emit eqParamChanged();
    return true;
}
