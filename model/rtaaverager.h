#pragma once

// What the live analyser shows of the microphone's readings: each point
// averaged over time and, optionally, the highest level it has reached.
// Levels are averaged as they come (the unit's 0 … 100 scale), with an
// exponential average whose time constant is that of a sound level meter:
// fast 125 ms, slow 1 s. The time between readings is handed in, so the
// average means the same whatever the read rate. "Whole" weighs every
// reading of a run the same (dsplink rta's printout).

#include <QVector>

class RtaAverager
{
public:
    enum class Averaging { Off, Slow, Fast, Whole };

    static constexpr double kFastMs = 125.0;
    static constexpr double kSlowMs = 1000.0;

    explicit RtaAverager(Averaging averaging = Averaging::Off);

    // Changing the averaging starts it afresh from the next reading.
    void setAveraging(Averaging averaging);
    Averaging averaging() const { return mode; }
    // Turning peak hold on starts it afresh.
    void setPeakHold(bool on);
    bool peakHold() const { return holding; }

    // One reading, `elapsedMs` after the previous one. A reading of another
    // size than the first starts everything afresh; levels that are not
    // numbers are taken as the previous average.
    void add(const QVector<double> &levels, double elapsedMs);
    // Forgets the readings and the peaks.
    void reset();

    bool isEmpty() const { return readings == 0; }
    int readingCount() const { return readings; }
    const QVector<double> &levels() const { return average; }
    // The highest level each point of levels() has shown since peak hold
    // was turned on (or the last reset); empty while peak hold is off.
    const QVector<double> &peaks() const { return peak; }

private:
    Averaging mode;
    bool holding = false;
    int readings = 0;
    QVector<double> average;
    QVector<double> peak;
};
