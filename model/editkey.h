#pragma once

#include <QString>

// Names one edit operation of the parameter model and what it addressed, so
// that the undo history can tell the steps apart, merge the many calls of a
// drag into one and say what a step did.
struct EditKey
{
    enum Operation {
        MainVolume,
        ChannelVolume,
        ChannelDelay,
        ChannelPhase,
        EqBypass,
        RoutingGain,
        RoutingMask,
        Source,
        SpeakerType,
        BandGain,
        BandFreq,
        BandQ,
        BandEnable,
        BandKind,
        BandFromGraph,
        CrossoversOff,
        ResetEq,
        ResetAllEq,
        ResetAll,
        AutoDelay,      // the delays of the automatic delay calculator
        ClearDelays,    // every channel's delay back to 0
        CopyChannel,    // one channel's settings copied to others (index = the source channel)
        Group,          // several edits a panel bundles under its own description
    };

    EditKey(Operation operation = Group, int channel = -1, int index = -1, const QString &text = QString())
        : operation(operation), channel(channel), index(index), text(text)
    {
    }

    Operation operation;
    int channel;   // the channel named, or the selected one for linked edits
    int index;     // band or input
    QString text;  // the description of a Group

    friend bool operator==(const EditKey &a, const EditKey &b)
    {
        return a.operation == b.operation && a.channel == b.channel && a.index == b.index && a.text == b.text;
    }
    friend bool operator!=(const EditKey &a, const EditKey &b) { return !(a == b); }
};
