/*
 * Each reading forwards the stored channel number to the DataManager that is this handle's Qt
 * parent, so values are fetched fresh on every call and nothing is cached.
 */
#include "model/outputchannel.h"

#include "model/datamanager.h"

OutputChannel::OutputChannel(int index, DataManager *model)
    : QObject(model), channelIndex(index)
{
}

const DataManager *OutputChannel::model() const
{
    // qobject_cast yields null when the parent is gone or is not a DataManager; each getter then
    // returns zero instead of reading.
    return qobject_cast<const DataManager *>(parent());
}

double OutputChannel::volume() const { return model() ? model()->channelVolume(channelIndex) : 0.0; }
double OutputChannel::delay() const { return model() ? model()->channelDelay(channelIndex) : 0.0; }
double OutputChannel::phase() const { return model() ? model()->channelPhase(channelIndex) : 0.0; }
int OutputChannel::speakerType() const { return model() ? model()->speakerType(channelIndex) : 0; }
double OutputChannel::gain(int band) const { return model() ? model()->bandGain(channelIndex, band) : 0.0; }
double OutputChannel::q(int band) const { return model() ? model()->bandQ(channelIndex, band) : 0.0; }
int OutputChannel::freq(int band) const { return model() ? model()->bandFreq(channelIndex, band) : 0; }
int OutputChannel::kind(int band) const { return model() ? model()->bandKind(channelIndex, band) : 0; }
double OutputChannel::enable(int band) const { return model() ? model()->bandEnable(channelIndex, band) : 0.0; }
