#pragma once

// Playing some outputs alone, as a measurement with the unit's microphone
// needs: every other output that plays is muted for the while, and the
// mutes are always given back. At the end, on a failure or a quit the
// caller calls restore() (or lets the object go); while the unit is away
// (pulled out) the mutes go back as soon as it is there again and its
// settings are loaded. What a solo has muted is also kept in the
// program's settings until it is given back, so that a program that could
// not give it back (killed, or ended while the unit was away) leaves it to
// the next one that meets the unit: restorePending(). The window and
// dsplink both solo through this.

#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

class DataManager;
class DSPDevice;

class SoloMutes : public QObject
{
    Q_OBJECT
public:
    SoloMutes(DataManager *model, DSPDevice *session, QObject *parent = nullptr);
    // Gives back what it still holds.
    ~SoloMutes() override;

    // Mutes every output of the first `outputCount` that plays and is not
    // in `keep`. False, with nothing muted, when a kept channel is not
    // one of them or the unit is not there.
    bool begin(const QList<int> &keep, int outputCount);
    // Gives the mutes back: now while the unit is there, else once it is
    // back and its settings are loaded (restored() then).
    void restore();
    // Mutes are out: begun and not yet given back.
    bool holding() const { return !mutedChannels.isEmpty() || waiting; }
    // restore() was asked while the unit was away.
    bool waitingForUnit() const { return waiting; }
    const QList<int> &muted() const { return mutedChannels; }

    // Switches back on what a solo muted on a unit of this model and could
    // not give back; the channels it switched on. For every program once it
    // has loaded a unit's settings.
    static QList<int> restorePending(DataManager *model, quint32 modelId);

    // The measurement file of a solo: the averaged levels of the session's
    // 64 points (0 … 100 scale) at the 32 points the unit reads, as
    // `frequency dB` lines the measurement reader and REW take, in dB SPL
    // as the level bytes give them (MicBands::splOfLevel); no phase.
    static QString measurementText(const QList<int> &channels, const QVector<double> &levels, int readings);
    // "CH3+CH4 (the unit's microphone)": the measurement's name.
    static QString measurementName(const QList<int> &channels);

signals:
    void restored();

private:
    void giveBack();
    DataManager *model;
    DSPDevice *session;
    quint32 modelId = 0;
    int outputs = 0;
    QList<int> mutedChannels;
    bool waiting = false;
};
