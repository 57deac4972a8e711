// The predicted response of channels and of their sum, against numbers any
// installer can check by hand (two equal speakers add 6 dB, half a period of
// delay makes a null, LR4 sums flat) and against an independent complex
// computation of the filters from their textbook definitions.
#include <QTest>
#include <cmath>
#include <complex>

#include "model/datamanager.h"
#include "model/measurement.h"
#include "model/prediction.h"
#include "support/unitfixture.h"
#include "unitdata/dspconfig.h"

using namespace Prediction;
using Measurement::Curve;

namespace {
constexpr double kPi = 3.14159265358979323846;

// A level line from 10 Hz to 30 kHz at db; without phase the curve has none at all, which
// sumOfTwoChannels expects to turn the sum into a power sum.
Curve flat(bool withPhase, double db = 0.0)
{
    Curve c;
    c.freq = {10.0, 30000.0};
    c.db = {db, db};
    if (withPhase)
        c.phase = {0.0, 0.0};
    return c;
}

// A speaker-like measurement: a rising then falling level and phase.
Curve speaker()
{
    // 61 points evenly spaced in log frequency, 10·3000^(i/60), from 10 Hz at i = 0 to 30 kHz at i
    // = 60; the level swings ±3 dB about 80 dB and the phase falls smoothly from 0 to about −4
    // rad.
    Curve c;
    for (int i = 0; i <= 60; ++i) {
        const double f = 10.0 * std::pow(3000.0, i / 60.0);
        c.freq.append(f);
        c.db.append(80.0 + 3.0 * std::sin(i / 7.0));
        c.phase.append(-0.5 * std::log(f / 10.0));
    }
    return c;
}

// Slope order, corner frequency, -3.0 and the Q that crossoverQ gives for the type, rounded to
// float precision before widening back to double.
Response::Filter crossover(int slope, double freq, int type)
{
    return {double(slope), freq, -3.0, double(float(crossoverQ(type)))};
}

struct Rig
{
    // 400 log-spaced points from 20 Hz to 24 kHz; Transfers caches each channel's transfer on this
    // grid, so setFrequencies must run again whenever grid is replaced.
    QVector<double> grid = Response::logFrequencies(20.0, 24000.0, 400);
    Transfers transfers;
    Rig() { transfers.setFrequencies(grid); }
    // Updates the channel's cached transfer to s, then applies that transfer to measurement m on
    // the grid.
    Predicted channel(int ch, const ChannelSettings &s, const Curve &m)
    {
        transfers.update(ch, s);
        return predict(grid, m, transfers.transfer(ch));
    }
    int at(double f) const
    {
        // Index of the first grid point not below f; f is lowered by one part in 10^12 so a grid
        // point equal to f up to rounding is found instead of the one after it.
        return int(std::lower_bound(grid.begin(), grid.end(), f * (1.0 - 1e-12)) - grid.begin());
    }
};

} // namespace

// Lets ChannelSettings be a QTest data column in sumOfTwoChannels_data.
Q_DECLARE_METATYPE(Prediction::ChannelSettings)

class TestPrediction : public QObject
{
    Q_OBJECT

private slots:
    void sumOfTwoChannels_data();
    void sumOfTwoChannels();
    void linkwitzRileySumsFlatAndRotatesFullTurn();
    void agreesWithIndependentComputation();
    void phaseMatchesTheGraphsMagnitude();
    void changedSlotsAreRecomputedAndOthersKept();
    void sumCoversOnlyWhatEveryPartMeasured();
    void smoothingAveragesPower();
    void groupDelayOfADelay();
    void readsTheChannelAsTheUnitPlaysIt();
    void measuredThroughAHighPass();
};

void TestPrediction::measuredThroughAHighPass()
{
    // A tweeter measured through its protective 500 Hz high-pass; the
    // high-pass is then moved down to 150 Hz. The prediction divides the
    // filter of then out and applies today's: the driver times the new
    // filter, not times both.
    ChannelSettings then;
    then.filters[Response::kHighPassSlot] = crossover(4, 500.0, 2);
    ChannelSettings now;
    now.filters[Response::kHighPassSlot] = crossover(4, 150.0, 2);
    const Curve driver = speaker();
    Curve measured;
    // 1201 log-spaced points from 10 Hz to 30 kHz, denser than the grid, made as driver times the
    // old filter and stored as level in dB and phase in radians, as a measurement would be.
    for (int i = 0; i <= 1200; ++i) {
        const double f = 10.0 * std::pow(3000.0, i / 1200.0);
        const std::complex<double> v = driver.valueAt(f) * channelTransfer(then, f);
        measured.freq.append(f);
        measured.db.append(20.0 * std::log10(std::abs(v)));
        measured.phase.append(std::arg(v));
    }
    // std::arg wraps into ±π; each point is shifted by whole turns to lie within half a turn of
    // the one before, giving a continuous phase.
    for (int i = 1; i < measured.phase.size(); ++i)
        measured.phase[i] -= 2.0 * kPi * std::round((measured.phase[i] - measured.phase[i - 1]) / (2.0 * kPi));

    Rig rig;
    rig.transfers.update(0, now);
    Transfers thenTransfers;
    thenTransfers.setFrequencies(rig.grid);
    thenTransfers.update(0, then);
    // Sampled onto the grid once; divided applies the new filter and divides by the old one, twice
    // only applies the new one on top of a measurement that already holds the old.
    const Predicted sampledMeasurement = sampled(rig.grid, measured);
    const Predicted divided = predict(sampledMeasurement, rig.transfers.transfer(0), thenTransfers.transfer(0));
    const Predicted twice = predict(sampledMeasurement, rig.transfers.transfer(0));
    // Level within 0.1 dB and phase within 0.02 rad of driver times new filter; std::remainder
    // folds the phase difference into ±π so whole turns do not count.
    for (double f : {120.0, 300.0, 1000.0, 5000.0}) {
        const int i = rig.at(f);
        const std::complex<double> want = driver.valueAt(rig.grid.at(i)) * channelTransfer(now, rig.grid.at(i));
        QVERIFY2(std::fabs(dbOf(divided.value.at(i)) - dbOf(want)) < 0.1,
                 qPrintable(QStringLiteral("%1 Hz: %2 vs %3").arg(f).arg(dbOf(divided.value.at(i))).arg(dbOf(want))));
        QVERIFY(std::abs(std::remainder(std::arg(divided.value.at(i)) - std::arg(want), 2.0 * kPi)) < 0.02);
    }
    // Counted twice, the old filter would still cut 300 Hz.
    QVERIFY(dbOf(twice.value.at(rig.at(300.0))) < dbOf(divided.value.at(rig.at(300.0))) - 6.0);
    // Far below the old corner the division stops at its floor.
    const int deep = rig.at(25.0);
    QVERIFY(dbOf(divided.value.at(deep)) - dbOf(twice.value.at(deep)) <= -kDivideFloorDb + 1e-6);
}

void TestPrediction::sumOfTwoChannels_data()
{
    // Each row: the second channel's settings against a plain first one, both flat 0 dB curves
    // with or without phase, the frequency read, the range the summed dB must fall in, and whether
    // a power sum is expected.
    QTest::addColumn<ChannelSettings>("second");
    QTest::addColumn<bool>("withPhase");
    QTest::addColumn<double>("freq");
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");
    QTest::addColumn<bool>("powerSum");

    const ChannelSettings plain;
    ChannelSettings delayed;
    delayed.delayMs = 0.5;
    ChannelSettings inverted;
    inverted.phaseDegrees = 180.0;
    ChannelSettings muted;
    muted.on = false;
    ChannelSettings quieter;
    quieter.volumeDb = -6.0;
    // 20·log10 2 ≈ 6.02 dB, two equal pressures in phase.
    const double six = 20.0 * std::log10(2.0);

    QTest::newRow("equal, 100 Hz") << plain << true << 100.0 << six - 0.001 << six + 0.001 << false;
    QTest::newRow("equal, 10 kHz") << plain << true << 10000.0 << six - 0.001 << six + 0.001 << false;
    // 0.5 ms is half a period at 1 kHz, so the two copies cancel; at 2 kHz it is a whole period
    // and they add to +6.02 dB.
    QTest::newRow("0.5 ms: null at 1 kHz") << delayed << true << 1000.0 << -400.0 << -30.0 << false;
    QTest::newRow("0.5 ms: +6 dB at 2 kHz") << delayed << true << 2000.0 << six - 0.001 << six + 0.001 << false;
    // Inverted polarity cancels at every frequency; 50 Hz and 5 kHz test both ends of the grid.
    QTest::newRow("180°: null at 50 Hz") << inverted << true << 50.0 << -400.0 << -100.0 << false;
    QTest::newRow("180°: null at 5 kHz") << inverted << true << 5000.0 << -400.0 << -100.0 << false;
    // A muted channel adds nothing, so the sum stays at the first channel's 0 dB.
    QTest::newRow("muted adds nothing") << muted << true << 1000.0 << -0.001 << 0.001 << false;
    // −6 dB is a pressure of 10^(−6/20) ≈ 0.5012, so the sum is 1.5012 times one channel, about
    // +3.53 dB.
    QTest::newRow("-6 dB: half the pressure") << quieter << true << 300.0 << 20 * std::log10(1.5012) - 0.001
                                               << 20 * std::log10(1.5012) + 0.001 << false;
    // Without phase only powers add, 10·log10 2 ≈ 3.0103 dB, whatever the polarity.
    QTest::newRow("no phase: power sum") << plain << false << 1000.0 << 3.0103 - 0.001 << 3.0103 + 0.001 << true;
    QTest::newRow("no phase: polarity cannot cancel") << inverted << false << 1000.0 << 3.0103 - 0.001
                                                      << 3.0103 + 0.001 << true;
}

void TestPrediction::sumOfTwoChannels()
{
    QFETCH(ChannelSettings, second);
    QFETCH(bool, withPhase);
    QFETCH(double, freq);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    QFETCH(bool, powerSum);

    Rig rig;
    // Seven grid points exactly at the rows' frequencies, so at(freq) lands on the one being read;
    // the transfers are moved onto this grid.
    rig.grid = {50.0, 100.0, 300.0, 1000.0, 2000.0, 5000.0, 10000.0};
    rig.transfers.setFrequencies(rig.grid);
    const Predicted a = rig.channel(0, ChannelSettings(), flat(withPhase));
    const Predicted b = rig.channel(1, second, flat(withPhase));
    const Sum s = sum({&a, &b});
    QCOMPARE(s.powerSum, powerSum);
    // A power sum carries no phase; both flat curves cover the whole grid, so the sum spans all of
    // it.
    QCOMPARE(s.phase.isEmpty(), powerSum);
    QCOMPARE(s.begin, 0);
    QCOMPARE(s.end, rig.grid.size());
    // s.db starts at s.begin, here 0, so the grid index reads it directly.
    const double db = s.db.at(rig.at(freq));
    QVERIFY2(db >= lowest && db <= highest, qPrintable(QString::number(db)));
}

void TestPrediction::linkwitzRileySumsFlatAndRotatesFullTurn()
{
    // LR4 low and high pass at 2 kHz on the same measurement: the summed level must follow the
    // measurement within 0.1 dB, and the sum divided by the measurement is collected to check its
    // phase.
    Rig rig;
    const Curve m = speaker();
    ChannelSettings low, high;
    low.filters[Response::kLowPassSlot] = crossover(4, 2000.0, Response::LinkwitzRiley);
    high.filters[Response::kHighPassSlot] = crossover(4, 2000.0, Response::LinkwitzRiley);
    const Predicted a = rig.channel(0, low, m);
    const Predicted b = rig.channel(1, high, m);
    const Sum s = sum({&a, &b});
    // More than 300 of the 400 grid points must be covered, as speaker() spans 10 Hz to 30 kHz.
    QVERIFY(s.end - s.begin > 300);
    QVector<Complex> relative;
    for (int i = s.begin; i < s.end; ++i) {
        const double f = rig.grid.at(i);
        QVERIFY2(std::fabs(s.db.at(i - s.begin) - m.dbAt(f)) < 0.1, qPrintable(QString::number(f)));
        relative.append((a.value.at(i) + b.value.at(i)) / m.valueAt(f));
    }
    // The all-pass left by the crossover: 0° far below, −180° at the
    // crossover, close to −360° a decade above.
    const QVector<double> turn = unwrappedPhase(relative, 0, relative.size());
    QVERIFY(std::fabs(turn.first()) < 5.0 * kPi / 180.0);
    const int above = rig.at(2000.0) - s.begin;
    // The phase passes −π between the grid point before 2 kHz and the first one at or above it.
    QVERIFY(turn.at(above - 1) > -kPi && turn.at(above) < -kPi);
    // At 24 kHz, about a decade above the crossover, the turn lies between −330° and −360°.
    QVERIFY(turn.last() < -330.0 * kPi / 180.0 && turn.last() > -360.0 * kPi / 180.0);
}

void TestPrediction::agreesWithIndependentComputation()
{
    ChannelSettings s;
    // Filter fields are slope or on value, frequency, gain and Q; slot 0 is a +6 dB peak at 100
    // Hz, Q 2, matched below at 48 kHz, slot 1 is matched at 192 kHz, and slot 2 has slope 0 and
    // is absent from the expected value.
    s.filters[0] = {1.0, 100.0, 6.0, 2.0};
    s.filters[1] = {1.0, 1500.0, -4.0, 1.0};  // runs at 192 kHz
    s.filters[2] = {0.0, 700.0, 9.0, 1.0};    // switched off
    s.filters[Response::kHighPassSlot] = crossover(2, 50.0, Response::Butterworth);
    s.filters[Response::kLowPassSlot] = crossover(3, 3000.0, Response::Bessel);
    s.volumeDb = -3.0;
    s.phaseDegrees = 180.0;
    s.delayMs = 0.3;
    Curve m = flat(true, 80.0);
    m.phase = {kPi / 6, kPi / 6};

    // A peaking biquad evaluated at z⁻¹ = e^(−j2πf/fs): A = 10^(g/40), alpha = sin(w0)/(2q),
    // numerator 1 + alpha·A − 2cos(w0)z + (1 − alpha·A)z², and the denominator the same with
    // alpha/A.
    auto peaking = [](double f0, double g, double q, double fs, double f) {
        const double a = std::pow(10.0, g / 40.0), w0 = 2 * kPi * f0 / fs, alpha = std::sin(w0) / (2 * q);
        const Complex z = std::polar(1.0, -2 * kPi * f / fs);
        return (1.0 + alpha * a - 2 * std::cos(w0) * z + (1 - alpha * a) * z * z)
             / (1.0 + alpha / a - 2 * std::cos(w0) * z + (1 - alpha / a) * z * z);
    };
    // Level 80 − 3 = 77 dB; phase π/6 from the measurement, plus π for the inversion, minus
    // 2πf·0.3 ms for the delay; times both peaks, a second-order Butterworth high-pass at 50 Hz
    // and a third-order Bessel low-pass whose frequency is f/3000 scaled by the constant shown.
    auto expected = [&](double f) {
        const Complex sHp(0, f / 50.0);
        const Complex butterworthHp = sHp * sHp / (sHp * sHp + std::sqrt(2.0) * sHp + 1.0);
        const Complex sLp(0, f / 3000.0 * 1.75567236868121);
        const Complex besselLp = 15.0 / (sLp * sLp * sLp + 6.0 * sLp * sLp + 15.0 * sLp + 15.0);
        return std::polar(std::pow(10.0, 77.0 / 20.0), kPi / 6 + kPi - 2 * kPi * f * 0.0003)
             * peaking(100, 6, 2, 48000, f) * peaking(1500, -4, 1, 192000, f) * butterworthHp * besselLp;
    };

    Rig rig;
    const Predicted p = rig.channel(0, s, m);
    int checked = 0;
    // Every predicted grid point up to 5 kHz must agree within 0.05 dB and 0.5°; the count then
    // ensures more than 100 were compared.
    for (int i = p.begin; i < p.end && rig.grid.at(i) <= 5000.0; ++i, ++checked) {
        const double f = rig.grid.at(i);
        const Complex want = expected(f);
        const double dDb = dbOf(p.value.at(i)) - dbOf(want);
        const double dDeg = wrappedDegrees(std::arg(p.value.at(i) / want));
        QVERIFY2(std::fabs(dDb) < 0.05 && std::fabs(dDeg) < 0.5,
                 qPrintable(QStringLiteral("%1 Hz: %2 dB, %3°").arg(f).arg(dDb).arg(dDeg)));
    }
    QVERIFY(checked > 100);
}

void TestPrediction::phaseMatchesTheGraphsMagnitude()
{
    // The prediction's filters have the magnitude the graph draws, for every
    // type, order and side.
    for (int type = 0; type <= 2; ++type)
        for (int order = 1; order <= Response::kMaxCrossoverOrder; ++order)
            for (bool highPass : {false, true})
                for (double f : {30.0, 700.0, 1000.0, 1400.0, 15000.0}) {
                    // Types 0 to 2, every order up to kMaxCrossoverOrder and both sides, with a 1
                    // kHz corner, at points near and far from it: the transfer's dB equals
                    // crossoverDb within 1e-6.
                    const double want = Response::crossoverDb(highPass, type, order, 1000.0, f);
                    const double got = dbOf(Response::crossoverTransfer(highPass, type, order, 1000.0, f));
                    QVERIFY2(std::fabs(want - got) < 1e-6,
                             qPrintable(QStringLiteral("type %1 order %2 %3 Hz").arg(type).arg(order).arg(f)));
                }
    // A −7.5 dB band at 2.5 kHz, Q 3, in slot 5: its transfer's dB matches filterDb within 1e-3
    // dB.
    const Response::Filter band {1.0, 2500.0, -7.5, 3.0};
    for (double f : {100.0, 2500.0, 9000.0})
        QVERIFY(std::fabs(dbOf(Response::filterTransfer(5, band, f)) - Response::filterDb(5, band, f)) < 1e-3);
}

void TestPrediction::changedSlotsAreRecomputedAndOthersKept()
{
    Rig rig;
    ChannelSettings s;
    s.filters[3] = {1.0, 400.0, 5.0, 1.5};
    s.filters[Response::kLowPassSlot] = crossover(2, 5000.0, Response::LinkwitzRiley);
    // Transfers counts filter evaluations cumulatively: two active filters cost 2, and unchanged
    // settings cost none, with update returning false.
    QVERIFY(rig.transfers.update(0, s));
    QCOMPARE(rig.transfers.evaluations(), 2);
    QVERIFY(!rig.transfers.update(0, s));
    // A drag of one band: only that band is evaluated again.
    s.filters[3].gain = -2.0;
    s.delayMs = 1.0;
    // The gain change in slot 3 adds one evaluation, total 3; the delay change adds none, so the
    // delay is applied without evaluating any filter.
    QVERIFY(rig.transfers.update(0, s));
    QCOMPARE(rig.transfers.evaluations(), 3);
    // Every 37th grid point of the cached transfer must match a fresh channelTransfer to a
    // relative 1e-9.
    for (int i = 0; i < rig.grid.size(); i += 37) {
        const Complex fresh = channelTransfer(s, rig.grid.at(i));
        QVERIFY(std::abs(rig.transfers.transfer(0).at(i) - fresh) < 1e-9 * std::max(1.0, std::abs(fresh)));
    }
}

void TestPrediction::sumCoversOnlyWhatEveryPartMeasured()
{
    Rig rig;
    Curve narrow = flat(true);
    // narrow covers only 100 Hz to 1 kHz: its prediction spans only grid points inside that range
    // and is zero outside it, and the sum spans only where both parts have values.
    narrow.freq = {100.0, 1000.0};
    const Predicted a = rig.channel(0, ChannelSettings(), flat(true));
    const Predicted b = rig.channel(1, ChannelSettings(), narrow);
    QVERIFY(rig.grid.at(b.begin) >= 100.0 && rig.grid.at(b.end - 1) <= 1000.0);
    QCOMPARE(b.value.at(b.begin - 1), Complex(0.0));
    const Sum s = sum({&a, &b});
    QCOMPARE(s.begin, b.begin);
    QCOMPARE(s.end, b.end);
    QCOMPARE(s.db.size(), s.end - s.begin);
    // An empty sum yields no levels.
    const Sum none = sum({});
    QVERIFY(none.db.isEmpty());
}

void TestPrediction::smoothingAveragesPower()
{
    // Two decades in 480 steps, about 72 steps per octave, so a third octave spans about 24 steps
    // and a twelfth about 6.
    const QVector<double> grid = Response::logFrequencies(100.0, 10000.0, 481); // 1/72 octave
    QVector<double> comb;
    for (int i = 0; i < grid.size(); ++i)
        comb.append(i % 2 ? -300.0 : 0.0);   // every other point a null
    QCOMPARE(smoothed(grid, comb, Smoothing::None), comb);
    const QVector<double> third = smoothed(grid, comb, Smoothing::Third);
    // Half the points at full power: −3 dB, not the mean of the dB values.
    QVERIFY(std::fabs(third.at(240) + 3.0103) < 0.2);
    const QVector<double> twelfth = smoothed(grid, comb, Smoothing::Twelfth);
    // Seven points in the window: three or four of them nulls.
    QVERIFY(twelfth.at(240) < -2.4 && twelfth.at(240) > -3.7);
    // The −300 dB points must not drive any smoothed value to a non-finite number.
    for (double v : third)
        QVERIFY(std::isfinite(v));
}

void TestPrediction::groupDelayOfADelay()
{
    Rig rig;
    ChannelSettings s;
    // A 2.5 ms delay has phase −2πf·2.5 ms, whose slope gives a group delay of exactly 2.5 ms at
    // every frequency; every 20th of the first 200 points is checked.
    s.delayMs = 2.5;
    const Predicted p = rig.channel(0, s, flat(true));
    const QVector<double> phase = unwrappedPhase(p.value, p.begin, p.end);
    const QVector<double> gd = groupDelayMs(rig.grid.mid(p.begin, p.end - p.begin), phase);
    for (int i = 0; i < 200; i += 20)     // below 1.2 kHz the grid is dense enough
        QVERIFY2(std::fabs(gd.at(i) - 2.5) < 1e-6, qPrintable(QString::number(gd.at(i))));
    // wrappedDegrees maps into (−180°, 180°]: 3π/2 becomes −90° and −π becomes +180°.
    QCOMPARE(wrappedDegrees(3 * kPi / 2), -90.0);
    QCOMPARE(wrappedDegrees(-kPi), 180.0);
}

void TestPrediction::readsTheChannelAsTheUnitPlaysIt()
{
    DspConfig block = UnitFixture::defaultBlock();
    // Band 5 of channels 3 and 4 (indexes 2 and 3) set to +9 dB at 1 kHz and Q 2; channel 4 also
    // has its EQ bypassed.
    block.setBand(2, 4, {1.0f, 1000.0f, 9.0f, 2.0f, 0.0f});
    block.setEqBypass(3, 1.0f);
    block.setBand(3, 4, {1.0f, 1000.0f, 9.0f, 2.0f, 0.0f});
    UnitFixture fx(block);
    QVERIFY(fx.loadedAtStart());
    DataManager &model = fx.model();
    // Model edits on channel index 2 that channelSettings must read back.
    model.setChannelVolume(2, -5.0, false);
    model.setChannelPhase(2, 180.0);
    model.setChannelDelay(2, 1.25);
    model.setMainVolume(-30, false);     // left out of the prediction
    const ChannelSettings two = channelSettings(model, 2);
    QCOMPARE(two.volumeDb, -5.0);
    // This channel reads as off, and an off channel's transfer is exactly zero.
    QVERIFY(!two.on);
    QCOMPARE(two.phaseDegrees, 180.0);
    // The delay reads back within 0.02 ms of 1.25, not exactly.
    QVERIFY(std::fabs(two.delayMs - 1.25) < 0.02);
    QCOMPARE(channelTransfer(two, 1000.0), Complex(0.0));
    ChannelSettings playing = two;
    // Turned on, the same settings give +9 − 5 = +4 dB at 1 kHz, the band's centre.
    playing.on = true;
    QVERIFY(std::fabs(dbOf(channelTransfer(playing, 1000.0)) - 4.0) < 0.05);   // +9 dB band, −5 dB volume
    // A bypassed channel plays its bands flat.
    ChannelSettings bypassed = channelSettings(model, 3);
    bypassed.on = true;
    // With the bypass the +9 dB band is ignored, leaving only the channel's volume at 1 kHz.
    QVERIFY(std::fabs(dbOf(channelTransfer(bypassed, 1000.0)) - model.channelVolume(3)) < 1e-6);
}

// Runs under a QCoreApplication; no widgets are needed.
QTEST_GUILESS_MAIN(TestPrediction)
#include "tst_core_prediction.moc"
