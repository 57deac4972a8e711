// A filter import applied to the live block: the plan was made whole before
// (model/filterimport.*), so here every record it changes is written and
// nothing can stop halfway on a value of the file.

#include "model/datamanager.h"
#include "model/datamanager_editscope.h"

#include <QCoreApplication>

#include "link/dspdevice.h"
#include "model/filterimport.h"
#include "unitdata/configrecord.h"

bool DataManager::applyFilterImport(const FilterImport::Plan &plan)
{
    if (!device || !plan.ok)
        return false;
    // The import replaces a whole channel's filters: the block is kept first.
    if (!device->guardStep({ReplacingStep::FilterImport, {}, false, true}))
        return false;
    const int channel = plan.channels.size() == 1 ? plan.channels.first().channel : -1;
    const EditScope scope(this, {EditKey::Group, channel, -1, QCoreApplication::translate("DataManager", "Import filters")});
    DspConfig values = live();
    for (const FilterImport::ChannelPlan &cp : plan.channels) {
        if (!validChannel(cp.channel))
            continue;
        for (int i = 0; i < cp.bands.size(); ++i) {
            const int band = cp.bands.at(i);
            if (values.band(cp.channel, band) == cp.values.at(i))
                continue;
            values.setBand(cp.channel, band, cp.values.at(i));
            device->writeRecord(ConfigRecord(ConfigRecord::Band, cp.channel, band), values);
        }
        if (cp.volume && values.volume(cp.channel) != float(*cp.volume)) {
            values.setVolume(cp.channel, float(*cp.volume));
            device->writeRecord(ConfigRecord(ConfigRecord::Output, cp.channel), values);
            emit outputVolumeChanged(cp.channel);
        }
    }
    emit eqParamChanged();
    return true;
}
