// The response computation against values worked out independently here:
// the peaking sections from the audio cookbook formulas evaluated as complex
// transfer functions, the crossovers from their analogue definitions.
#include <QTest>
#include <cmath>
#include <complex>
#include <limits>

#include "unitdata/dspconfig.h"
#include "model/response.h"

using namespace Response;

namespace {
constexpr double kPi = 3.14159265358979323846;
using Complex = std::complex<double>;

// Biquad coefficients with a0 divided out, the layout cookbookDb evaluates.
struct Cookbook
{
    double b0, b1, b2, a1, a2;
};

Cookbook peaking(double f0, double gainDb, double q, double fs)
{
    // a is the square root of the linear gain: 6 dB gives 10^0.15 ≈ 1.413. w0 is the centre in
    // radians per sample, and alpha sets the bandwidth from Q. Every coefficient is divided by a0
    // so the denominator starts at 1, and b1 equals a1 for a peaking section.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2 * kPi * f0 / fs;
    const double alpha = std::sin(w0) / (2 * q);
    const double a0 = 1 + alpha / a;
    return {(1 + alpha * a) / a0, -2 * std::cos(w0) / a0, (1 - alpha * a) / a0, -2 * std::cos(w0) / a0,
            (1 - alpha / a) / a0};
}

double cookbookDb(const Cookbook &c, double fs, double f)
{
    // z1 is z⁻¹ on the unit circle at frequency f; the magnitude of the ratio of the two
    // quadratics is the gain, taken in dB.
    const Complex z1 = std::polar(1.0, -2 * kPi * f / fs);
    const Complex h = (c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (1.0 + c.a1 * z1 + c.a2 * z1 * z1);
    return 20 * std::log10(std::abs(h));
}

// Power ratio in dB: powerDb(0.5) ≈ −3.01, the half-power point the crossover rows expect at the
// corner.
double powerDb(double ratio) { return 10 * std::log10(ratio); }

// Bessel low-pass polynomials and the angular frequency of their −3 dB point
// (delay-normalised), from the filter tables.
double besselLowPassDb(int order, double fOverFc)
{
    // Coefficients run from the constant term up, so order 2 is 3 + 3s + s². halfPower scales s so
    // that fOverFc = 1 lands on each order's −3 dB point. The result is the constant term over
    // |sum|, which is 0 dB at DC. Only orders 1 to 4 are tabled.
    static const std::vector<std::vector<double>> poly = {{}, {1, 1}, {3, 3, 1}, {15, 15, 6, 1}, {105, 105, 45, 10, 1}};
    static const double halfPower[] = {0, 1.0, 1.36165412871613, 1.75567236868121, 2.11391767490422};
    const Complex s(0, fOverFc * halfPower[order]);
    Complex sum = 0, power = 1;
    for (double a : poly[order]) {
        sum += a * power;
        power *= s;
    }
    return 20 * std::log10(std::abs(poly[order][0] / sum));
}

Filter crossover(int slope, double freq, int type)
{
    // Slope is passed through as a double; Q is rounded through float, the precision
    // crossoverTypeCode reads in typeCodes.
    return {double(slope), freq, -3.0, double(float(crossoverQ(type)))};
}
}

class TestResponse : public QObject
{
    Q_OBJECT
private slots:
    void peakingCoefficients_data();
    void peakingCoefficients();
    void crossovers_data();
    void crossovers();
    void nothingAddsNothing();
    void typeCodes_data();
    void typeCodes();
    void badNumbersStayFinite();
    void logSpacedFrequencies();
};

void TestResponse::peakingCoefficients_data()
{
    QTest::addColumn<double>("freq");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("q");
    QTest::addColumn<double>("fs");

    // Up to 1000 Hz the unit runs a band at 48 kHz, above it at 192 kHz.
    QTest::newRow("1000 Hz runs at 48 kHz") << 1000.0 << 6.0 << 2.0 << 48000.0;
    QTest::newRow("1001 Hz runs at 192 kHz") << 1001.0 << 6.0 << 2.0 << 192000.0;
    QTest::newRow("cut at 63 Hz") << 63.0 << -12.0 << 5.8 << 48000.0;
    QTest::newRow("boost at 16 kHz, wide") << 16000.0 << 12.0 << 0.7 << 192000.0;
}

void TestResponse::peakingCoefficients()
{
    QFETCH(double, freq);
    QFETCH(double, gain);
    QFETCH(double, q);
    QFETCH(double, fs);

    // The band's frequency picks the sample rate, so each row also checks the 48/192 kHz split.
    QCOMPARE(sampleRate(freq), fs);
    const Cookbook ref = peaking(freq, gain, q, fs);
    const Biquad c = peakingBiquad(freq, gain, q);
    // Coefficients must match the cookbook's to within 2e-6.
    const double tolerance = 2e-6;
    QVERIFY(std::fabs(c.b0 - ref.b0) < tolerance);
    QVERIFY(std::fabs(c.b1 - ref.b1) < tolerance);
    QVERIFY(std::fabs(c.b2 - ref.b2) < tolerance);
    QVERIFY(std::fabs(c.a1 - ref.a1) < tolerance);
    QVERIFY(std::fabs(c.a2 - ref.a2) < tolerance);

    const Filter band {1.0, freq, gain, q};
    // At the centre the band gives its gain.
    QVERIFY2(std::fabs(filterDb(0, band, freq) - gain) < 0.02, qPrintable(QString::number(filterDb(0, band, freq))));
    // The unit keeps coefficients in single precision: a narrow low band
    // on its steep flank is off by a few hundredths of a dB.
    for (double f : {20.0, freq / 2, freq * 1.1, 5000.0, 20000.0}) {
        // Slot 7 is used here and slot 0 above; at each of these points the result must stay
        // within 0.05 dB of the cookbook.
        const double got = filterDb(7, band, f);
        const double want = cookbookDb(ref, fs, f);
        QVERIFY2(std::fabs(got - want) < 0.05, qPrintable(QStringLiteral("%1 Hz: %2 dB, want %3").arg(f).arg(got).arg(want)));
    }
}

void TestResponse::crossovers_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("slope");
    QTest::addColumn<double>("ratio");   // frequency ÷ corner
    QTest::addColumn<double>("expected");

    const int hp = kHighPassSlot;
    const int lp = kLowPassSlot;
    // Slope counts orders of 6 dB, so 1 is 6 dB and 4 is 24 dB. A Butterworth of order n gives
    // power 1/(1 + r^2n) at ratio r, half power at the corner. Order 1 an octave up gives 1/(1 +
    // 4), about −6.99 dB.
    QTest::newRow("Butterworth 6 dB at the corner") << lp << 0 << 1 << 1.0 << powerDb(0.5);
    QTest::newRow("Butterworth 6 dB an octave up") << lp << 0 << 1 << 2.0 << -powerDb(1 + 4.0);
    QTest::newRow("Butterworth 24 dB high-pass at the corner") << hp << 0 << 4 << 1.0 << powerDb(0.5);
    // For a high-pass the ratio inverts: order 4 an octave down gives (1/0.5)^8 = 256.
    QTest::newRow("Butterworth 24 dB high-pass an octave down") << hp << 0 << 4 << 0.5 << -powerDb(1 + 256.0);
    // Order 8 two octaves up gives 4^16.
    QTest::newRow("Butterworth 48 dB two octaves up") << lp << 0 << 8 << 4.0 << -powerDb(1 + std::pow(4.0, 16));
    // A Linkwitz-Riley is a Butterworth of half the order, squared, so its dB double. That gives
    // −6.02 dB at the corner, and order 4 an octave up gives twice −10·log10(1 + 2^4).
    QTest::newRow("Linkwitz-Riley 24 dB at the corner") << lp << 2 << 4 << 1.0 << 2 * powerDb(0.5);
    QTest::newRow("Linkwitz-Riley 24 dB an octave up") << lp << 2 << 4 << 2.0 << -2 * powerDb(1 + 16.0);
    QTest::newRow("Linkwitz-Riley 12 dB high-pass an octave down") << hp << 2 << 2 << 0.5 << -2 * powerDb(1 + 4.0);
    // An odd order has no half, so 18 dB is taken as Butterworth order 3: 2^6 = 64.
    QTest::newRow("Linkwitz-Riley 18 dB is Butterworth") << lp << 2 << 3 << 2.0 << -powerDb(1 + 64.0);
    QTest::newRow("Bessel 12 dB at the corner") << lp << 1 << 2 << 1.0 << powerDb(0.5);
    QTest::newRow("Bessel 12 dB an octave up") << lp << 1 << 2 << 2.0 << besselLowPassDb(2, 2.0);
    QTest::newRow("Bessel 18 dB an octave up") << lp << 1 << 3 << 2.0 << besselLowPassDb(3, 2.0);
    // The high-pass mirrors the low-pass: a ratio of 0.5 for it reads the low-pass table at 2.
    QTest::newRow("Bessel 24 dB high-pass an octave down") << hp << 1 << 4 << 0.5 << besselLowPassDb(4, 2.0);
    QTest::newRow("Bessel 6 dB a decade up") << lp << 1 << 1 << 10.0 << besselLowPassDb(1, 10.0);
    // A million times up must still land within 0.01 dB of the polynomial.
    QTest::newRow("Bessel 24 dB a million times up") << lp << 1 << 4 << 1e6 << besselLowPassDb(4, 1e6);
    // Slope 0 is off and adds 0 dB.
    QTest::newRow("off adds nothing") << hp << 0 << 0 << 0.5 << 0.0;
}

void TestResponse::crossovers()
{
    QFETCH(int, slot);
    QFETCH(int, type);
    QFETCH(int, slope);
    QFETCH(double, ratio);
    QFETCH(double, expected);

    const double corner = 1000.0;
    // The corner is 1000 Hz, and each row must land within 0.01 dB.
    const double got = filterDb(slot, crossover(slope, corner, type), corner * ratio);
    QVERIFY2(std::fabs(got - expected) < 0.01, qPrintable(QStringLiteral("%1 dB, want %2").arg(got).arg(expected)));
}

void TestResponse::nothingAddsNothing()
{
    ChannelFilters flat;
    // Bands at 100 Hz steps with 0 dB gain, plus both crossovers at slope 0, add nothing at any
    // tested frequency; the comparison is exact.
    for (int slot = 0; slot < kHighPassSlot; ++slot)
        flat[slot] = {1.0, 100.0 * (slot + 1), 0.0, 5.8};
    flat[kHighPassSlot] = crossover(0, 80, 2);
    flat[kLowPassSlot] = crossover(0, 20000, 0);
    for (double f : {20.0, 1000.0, 19000.0})
        QCOMPARE(channelDb(flat, f), 0.0);

    // A band switched off keeps its gain but adds nothing.
    ChannelFilters off = flat;
    // The first field 0 switches the band off.
    off[12] = {0.0, 1000.0, 9.0, 2.0};
    QCOMPARE(channelDb(off, 1000.0), 0.0);

    // The channel's response is the sum of its filters.
    ChannelFilters some = flat;
    some[3] = {1.0, 100.0, 6.0, 1.0};
    some[20] = {1.0, 3000.0, -4.0, 3.0};
    some[kHighPassSlot] = crossover(2, 60, 0);
    for (double f : {50.0, 100.0, 3000.0}) {
        // channelDb must equal the sum of each filter's dB to within 1e-9.
        const double sum = filterDb(3, some[3], f) + filterDb(20, some[20], f) + filterDb(kHighPassSlot, some[kHighPassSlot], f);
        QVERIFY(std::fabs(channelDb(some, f) - sum) < 1e-9);
    }
}

void TestResponse::typeCodes_data()
{
    QTest::addColumn<float>("q");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("shown");

    // The base Q 0.70710677 is code 0 and each code adds 0.013, as the LINKWITZ row writes it.
    QTest::newRow("BUTTER_W") << 0.70710677f << 0 << 0;
    QTest::newRow("BESSEL as the list writes it") << 0.72010678f << 1 << 1;
    QTest::newRow("LINKWITZ as the list writes it") << 2 * 0.013f + 0.70710677f << 2 << 2;
    // A Q below the base clamps to code 0.
    QTest::newRow("below the base") << 0.5f << 0 << 0;
    // A linked relative edit can carry a channel past the last type.
    QTest::newRow("code 4 shows LINKWITZ") << 0.76f << 4 << 2;
    // (9 − 0.70710677) / 0.013 ≈ 637.9 gives code 637, so the fraction is dropped; any code past 2
    // still shows as 2.
    QTest::newRow("Q at the model's maximum") << 9.0f << 637 << 2;
    // NaN reads as code 0 and shows as type 0.
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0 << 0;
}

void TestResponse::typeCodes()
{
    QFETCH(float, q);
    QFETCH(int, code);
    QFETCH(int, shown);
    QCOMPARE(crossoverTypeCode(q), code);
    QCOMPARE(crossoverDisplayType(q), shown);
}

void TestResponse::badNumbersStayFinite()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Filter fields are the on-flag or slope, then frequency, gain and Q. Each bad field is tried
    // in turn: NaN or infinite values, zero or negative Q, and zero or negative frequency. Each
    // must give a finite dB at the tested slots and frequencies.
    const QList<Filter> bad = {{1, nan, 6, 2}, {1, 1000, nan, 2}, {1, 1000, 6, nan}, {nan, 1000, 6, 2},
                               {1, inf, 6, 2},  {1, 1000, inf, 2}, {1, 1000, 6, 0},   {1, 1000, 6, -3},
                               {1, 0, 6, 2},    {1, -50, 6, 2}};
    for (const Filter &x : bad) {
        for (int slot : {0, kHighPassSlot, kLowPassSlot}) {
            for (double f : {1.0, 1000.0, 24000.0})
                QVERIFY(std::isfinite(filterDb(slot, x, f)));
        }
    }
    // Order 8 crossovers with the corner far from the frequency asked.
    QVERIFY(std::isfinite(filterDb(kLowPassSlot, crossover(8, 20, 1), 24000.0)));
    QVERIFY(std::isfinite(filterDb(kHighPassSlot, crossover(8, 20000, 0), 2.0)));
    // Values a block may hold but no control sets: hundreds of dB of gain,
    // corners far outside hearing (the squares overflow on the way).
    for (double f : {1.0, 20.0, 1000.0, 96000.0}) {
        QVERIFY(std::isfinite(filterDb(0, {1, 1, 791.5, 0}, f)));
        QVERIFY(std::isfinite(filterDb(0, {1, 1000, 3e38, 0.01}, f)));
        QVERIFY(std::isfinite(filterDb(0, {1, 1000, -3e38, 0.01}, f)));
        for (int type : {0, 1, 2}) {
            QVERIFY(std::isfinite(filterDb(kHighPassSlot, crossover(8, 3e38, type), f)));
            QVERIFY(std::isfinite(filterDb(kLowPassSlot, crossover(8, 1e-38, type), f)));
        }
    }
    // The biquad path on its own also stays finite with Q 0 and 791.5 dB of gain.
    QVERIFY(std::isfinite(biquadDb(peakingBiquad(1, 791.5, 0), 48000.0, 20.0)));
    // crossoverOrder maps NaN and negative slopes to 0 and clamps large ones to
    // kMaxCrossoverOrder, which 12 already reaches.
    QCOMPARE(crossoverOrder(nan), 0);
    QCOMPARE(crossoverOrder(12.0), kMaxCrossoverOrder);
    QCOMPARE(crossoverOrder(3e18), kMaxCrossoverOrder);
    QCOMPARE(crossoverOrder(1e300), kMaxCrossoverOrder);
    QCOMPARE(crossoverOrder(-1.0), 0);
}

void TestResponse::logSpacedFrequencies()
{
    // 200 points from 20 to 24000 Hz, both ends included, each a fixed ratio above the last:
    // (24000/20)^(1/199) ≈ 1.036.
    const QVector<double> f = logFrequencies(20, 24000, 200);
    QCOMPARE(f.size(), 200);
    QCOMPARE(f.first(), 20.0);
    QCOMPARE(f.last(), 24000.0);
    const double ratio = f[1] / f[0];
    for (int i = 1; i < f.size(); ++i)
        QVERIFY(std::fabs(f[i] / f[i - 1] - ratio) < 1e-9);
    // A count of one gives just the start; zero gives none.
    QCOMPARE(logFrequencies(100, 200, 1), QVector<double>{100.0});
    QVERIFY(logFrequencies(100, 200, 0).isEmpty());
}

QTEST_GUILESS_MAIN(TestResponse)
#include "tst_core_response.moc"
