#pragma once

#include <QObject>
#include <QVector>

// Converts one channel's delay between milliseconds, centimetres and inches
// for display; the delay itself is always kept in milliseconds.
class delayUnitConver : public QObject
{
    Q_OBJECT
public:
    enum Unit { Milliseconds = 0, Centimetres = 1, Inches = 2 };

    // Sound covers 34 cm, or 13.386 inches, per millisecond.
    static constexpr double kCmPerMs = 34.0;
    static constexpr double kInchPerMs = 13.386;
    static constexpr double kMaxMs = 10.0;
    static constexpr double kMaxCm = 340.0;
    static constexpr double kMaxInchInput = 133.9;
    static constexpr double kMaxInchShown = 133.8;

    explicit delayUnitConver(QObject *parent = nullptr);

    // Clamped to 0 ... 10 ms.
    void setMs(double ms);
    // A value in the current unit; out-of-range input is pulled to the nearest end.
    void setFromUnit(double value);
    double ms() const { return delayMs; }
    double valueInUnit() const;
    double maxInUnit() const;

    int currentUnit() const { return unit; }
    // 0 ms, 1 cm, 2 inches; announced also when unchanged, other values ignored.
    void setUnit(int u);

signals:
    void unitChanged(int unit);

private:
    double delayMs = 0.0;
    int unit = Milliseconds;
};

// One converter per output channel, shared by every panel; built on first use
// with the output count of that moment and kept for the whole run.
QVector<delayUnitConver *> &delayConverters();
