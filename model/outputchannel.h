#pragma once

#include <QObject>

class DataManager;

// The handle of one output channel that panels pass around. It holds only the
// channel number; every value is read from the parameter model that owns it.
class OutputChannel : public QObject
{
    Q_OBJECT
public:
    OutputChannel(int index, DataManager *model);

    int index() const { return channelIndex; }

    double volume() const;
    double delay() const;
    double phase() const;
    int speakerType() const;

    double gain(int band) const;
    double q(int band) const;
    int freq(int band) const;
    int kind(int band) const;
    double enable(int band) const;

private:
    // The owning model answers every reading (the handle is its child).
    const DataManager *model() const;

    const int channelIndex;
};
