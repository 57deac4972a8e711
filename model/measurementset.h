#pragma once

// The measurements and targets the installer has loaded for the channels,
// what of them the graph shows, and their prediction from the model's live
// settings, kept up to date on the grid the graph draws: a channel's
// transfer is computed again only when its own settings change, so a drag
// recomputes one channel. The file names live in the window's settings and
// come back on the next start.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include "model/measurement.h"
#include "model/prediction.h"

class DataManager;

class MeasurementSet : public QObject
{
    Q_OBJECT
public:
    static constexpr int kChannels = 12;
    // A target that is not a file: "builtin:flat", "builtin:car".
    static const char *const kFlatTarget;
    static const char *const kCarTarget;

    enum class View { Level, Phase, GroupDelay };

    explicit MeasurementSet(DataManager *model, QObject *parent = nullptr);

    // Reads and keeps a channel's measurement (replacing one); false with the
    // reader's message (naming the line) when the file is refused.
    bool loadMeasurement(int ch, const QString &path, QString *error = nullptr);
    void removeMeasurement(int ch);
    // The channel's settings the measurement was taken with (a measurement
    // with the unit's microphone: the settings of then; a loaded file: the
    // person's choice, "the unit was flat" unless told otherwise). The
    // prediction divides them out before it applies today's. Loading or
    // removing a measurement forgets them.
    void setTakenWith(int ch, const Prediction::ChannelSettings &settings);
    void clearTakenWith(int ch);
    // Null while the unit counts as flat for the measurement.
    const Prediction::ChannelSettings *takenWith(int ch) const;
    bool loadTarget(int ch, const QString &pathOrBuiltIn, QString *error = nullptr);
    void removeTarget(int ch);
    QString measurementPath(int ch) const;
    QString targetPath(int ch) const;
    const Measurement::Curve *measurement(int ch) const;
    const Measurement::Curve *target(int ch) const;
    bool hasMeasurements() const;
    // Where a built-in target is drawn: at the mean of the channel's measured
    // levels (its dB values) within its passband, between the crossovers
    // that are on (over all it holds when the passband lies outside it), as
    // the built-in shapes have no level of their own. 0 for a target file,
    // whose level is kept as written.
    double targetOffset(int ch) const;

    // What the graph shows.
    bool showMeasured = true;
    bool showPredicted = true;
    bool showTarget = true;
    bool showSum = true;
    View view = View::Level;
    Prediction::Smoothing smoothing = Prediction::Smoothing::None;
    void setSumChannels(const QList<int> &channels);
    const QList<int> &sumChannels() const { return sumList; }
    // A changed display choice: tells the graph to redraw.
    void touch();

    // The grid the predictions are computed on (the graph's log grid).
    void setFrequencies(const QVector<double> &frequencies);
    const QVector<double> &frequencies() const { return transfers.frequencies(); }
    // The model's settings changed (any channel): marks the prediction for
    // recomputation at the next use.
    void settingsChanged();
    // Brings the predictions and the sum up to date; cheap when nothing
    // changed, one channel's work when one channel changed.
    void recompute();
    const Prediction::Predicted &predicted(int ch);
    const Prediction::Sum &sum();
    // Counters that move whenever what the graph draws from them changes: a
    // channel's prediction (its measurement or its settings), the sum, and
    // the display choices and files (touch()). Drawings keyed on them are
    // kept while they stay.
    quint64 predictionRevision(int ch);
    quint64 sumRevision();
    quint64 displayRevision() const { return displayRev; }
    // The channels the sum holds: the chosen ones that have a measurement.
    QList<int> summedChannels() const;
    // A plain-language summary of the sum ("Sum of CH1, CH2: 84.1 dB at
    // 100 Hz, …"), the graph's accessible description.
    QString describe();

    // The window's settings: file names, choices. restore() reads the files
    // again and returns one message per file that is gone or refused (shown
    // once by the caller); such a file's name is forgotten.
    void save() const;
    QStringList restore();
    // What the last restore() could not read again, until a measurement or
    // target is loaded or removed.
    const QStringList &restoreProblems() const { return problems; }

signals:
    void changed();

private:
    struct Slot
    {
        QString measurementPath;
        QString targetPath;
        Measurement::Curve measurement;
        Measurement::Curve target;
        bool hasTakenWith = false;
        Prediction::ChannelSettings takenWith;
    };
    DataManager *model;
    QVector<Slot> slots_;
    QList<int> sumList;
    Prediction::Transfers transfers;
    Prediction::Transfers takenTransfers;   // of the settings measurements were taken with
    // Each measurement on the grid, taken again only when it or the grid
    // changes (its interpolation costs more than the product).
    QVector<Prediction::Predicted> measuredOnGrid;
    QVector<bool> sampledStale;
    QVector<Prediction::Predicted> predictions;
    QVector<quint64> revisions;
    Prediction::Sum sumCache;
    QList<int> sumCacheOf;
    quint64 sumRev = 0;
    quint64 displayRev = 0;
    quint64 nextRev = 0;
    bool dirty = true;
    QStringList problems;
};
