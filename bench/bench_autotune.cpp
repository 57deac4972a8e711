// The automatic tune on the shipped car (cabins/passat-b8): the six front
// drivers and the sub (the centre left out), with the crossovers an
// installer would start from (sub low-pass 70 Hz; woofers 70–320 Hz; mids
// 320–3500 Hz; tweeters high-pass 3.5 kHz; all Linkwitz-Riley 24 dB/oct).
// Reports, for the tune and for the two tunes a tuner made by ear for the
// same car (expert-tunes.json), predicted the same way: each side's RMS
// error to the "Car" target (1/6 octave, 100 Hz–10 kHz) and the worst
// junction dip; the CPU time of the tune for the 7 channels; and, on
// synthetic cabins with known arrivals, how far the delays and polarities
// come out from the truth.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/cpuclock.h"
#include "model/autotune.h"
#include "model/response.h"
#include "support/synthcabin.h"
#include "unitdata/dspconfig.h"

#ifndef DSP_CABINS_DIR
#define DSP_CABINS_DIR "cabins"
#endif

namespace {

constexpr double kBenchPi = 3.14159265358979323846;

struct CarChannel
{
    const char *file;
    int channel;
    int type;
    double highPass;
    double lowPass;
};

// cabin.json's map: 1 tw_L, 2 tw_R, 3 m_L, 4 m_R, 5 w_L, 6 w_R, 7 c, 8 sw.
const CarChannel kCar[] = {
    {"tw_L", 0, 3, 3500.0, 0.0},  {"tw_R", 1, 4, 3500.0, 0.0},  {"m_L", 2, 5, 320.0, 3500.0},
    {"m_R", 3, 6, 320.0, 3500.0}, {"w_L", 4, 7, 70.0, 320.0},   {"w_R", 5, 8, 70.0, 320.0},
    {"sw", 7, 17, 0.0, 70.0},
};

AutoTune::Input carInput(const QString &dir)
{
    AutoTune::Input in;
    in.settings.fill(SynthCabin::crossovers(0.0, 0.0), 12);
    in.speakerTypes.fill(0, 12);
    in.measurements.resize(12);
    in.speakerTypes[6] = 9;   // the centre, left out
    for (const CarChannel &c : kCar) {
        const Measurement::ReadResult r = Measurement::readFile(dir + QLatin1Char('/') + QLatin1String(c.file) + ".txt");
        if (!r.ok) {
            std::fprintf(stderr, "%s: %s\n", c.file, qPrintable(r.error));
            std::exit(2);
        }
        in.measurements[c.channel] = r.curve;
        in.settings[c.channel] = SynthCabin::crossovers(c.highPass, c.lowPass);
        in.speakerTypes[c.channel] = c.type;
    }
    in.target = Measurement::carTarget();
    return in;
}

std::complex<double> shelf(bool high, double f0, double gainDb, double q, double f)
{
    // The usual biquad shelves at 48 kHz (192 kHz above 1 kHz, as the unit's bands).
    const double fs = Response::sampleRate(f0);
    const double A = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * kBenchPi * f0 / fs;
    const double alpha = std::sin(w0) / (2.0 * q);
    const double c = std::cos(w0), s2 = 2.0 * std::sqrt(A) * alpha;
    double b0, b1, b2, a0, a1, a2;
    if (high) {
        b0 = A * ((A + 1) + (A - 1) * c + s2);
        b1 = -2 * A * ((A - 1) + (A + 1) * c);
        b2 = A * ((A + 1) + (A - 1) * c - s2);
        a0 = (A + 1) - (A - 1) * c + s2;
        a1 = 2 * ((A - 1) - (A + 1) * c);
        a2 = (A + 1) - (A - 1) * c - s2;
    } else {
        b0 = A * ((A + 1) - (A - 1) * c + s2);
        b1 = 2 * A * ((A - 1) - (A + 1) * c);
        b2 = A * ((A + 1) - (A - 1) * c - s2);
        a0 = (A + 1) + (A - 1) * c + s2;
        a1 = -2 * ((A - 1) + (A + 1) * c);
        a2 = (A + 1) + (A - 1) * c - s2;
    }
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kBenchPi * f / fs), z2 = z1 * z1;
    return (b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2);
}

Response::Filter crossoverOf(const QJsonValue &v, bool highPass)
{
    if (!v.isObject())
        return {0.0, highPass ? 20.0 : 20000.0, -3.0, double(float(crossoverQ(0)))};
    const QJsonObject o = v.toObject();
    const QString family = o.value("family").toString();
    const int type = family == "LR" ? Response::LinkwitzRiley : family == "BE" ? Response::Bessel : Response::Butterworth;
    return {o.value("slope").toDouble() / 6.0, o.value("hz").toDouble(), -3.0, double(float(crossoverQ(type)))};
}

// A tune of expert-tunes.json on the same measurements: crossovers, delays,
// polarity, gains and peaking bands as the unit's settings; shelves, which
// the unit's bands are not, multiplied into the measurement.
AutoTune::Input expertInput(const AutoTune::Input &car, const QJsonObject &tune, QVector<Prediction::ChannelSettings> *out)
{
    AutoTune::Input in = car;
    *out = car.settings;
    for (const CarChannel &c : kCar) {
        const QJsonObject t = tune.value(QLatin1String(c.file)).toObject();
        Prediction::ChannelSettings s = SynthCabin::crossovers(0.0, 0.0);
        s.filters[Response::kHighPassSlot] = crossoverOf(t.value("high_pass"), true);
        s.filters[Response::kLowPassSlot] = crossoverOf(t.value("low_pass"), false);
        s.delayMs = t.value("delay_ms").toDouble();
        s.phaseDegrees = t.value("inverted").toBool() ? 180.0 : 0.0;
        s.volumeDb = t.value("gain_db").toDouble();
        int slot = 0;
        Measurement::Curve &m = in.measurements[c.channel];
        for (const QJsonValue &b : t.value("peq").toArray()) {
            const QJsonObject o = b.toObject();
            const QString kind = o.value("type").toString();
            const double hz = o.value("hz").toDouble(), gain = o.value("gain_db").toDouble(), q = o.value("q").toDouble();
            if (kind == "PK") {
                s.filters[slot++] = {1.0, hz, gain, q};
                continue;
            }
            for (int i = 0; i < m.freq.size(); ++i) {
                const std::complex<double> h = shelf(kind == "HS", hz, gain, q, m.freq[i]);
                m.db[i] += 20.0 * std::log10(std::abs(h));
                if (m.hasPhase())
                    m.phase[i] += std::arg(h);
            }
        }
        (*out)[c.channel] = s;
    }
    return in;
}

void printNumbers(const char *name, const AutoTune::Numbers &n)
{
    std::printf("%-22s", name);
    for (const AutoTune::SideReport &s : n.sides)
        std::printf("  RMS %s %5.2f dB", qPrintable(s.name), s.rmsAfterDb);
    std::printf("  worst dip %5.2f dB\n", n.worstDipDb);
    for (const AutoTune::JunctionReport &j : n.junctions)
        std::printf("%22s    junction %s CH%d-CH%d at %6.0f Hz: dip %5.2f dB\n", "", qPrintable(j.side), j.low + 1,
                    j.high + 1, j.freqAfterHz, j.dipAfterDb);
}

// Synthetic three-way sides with a sub at random arrivals, one driver wired
// inverted: the delays found against the truth, and the polarities.
void synthetic(int runs)
{
    QRandomGenerator rng(41);
    double worstDelayError = 0.0;
    int wrongPolarity = 0;
    for (int run = 0; run < runs; ++run) {
        AutoTune::Input in;
        in.settings.fill(SynthCabin::crossovers(0.0, 0.0), 12);
        in.speakerTypes.fill(0, 12);
        in.measurements.resize(12);
        struct Part { int ch, type; double hp, lp; SynthCabin::Driver d; };
        QVector<Part> parts = {
            {7, 17, 0.0, 80.0, {20.0, 2, 200.0, 2, 86.0, 0, false, {}}},
            {4, 7, 80.0, 400.0, {45.0, 2, 2000.0, 2, 80.0, 0, false, {}}},
            {2, 5, 400.0, 3000.0, {150.0, 2, 10000.0, 2, 80.0, 0, false, {}}},
            {0, 3, 3000.0, 0.0, {1200.0, 2, 30000.0, 1, 80.0, 0, false, {}}},
        };
        const int inverted = 1 + int(rng.bounded(3));
        QVector<double> arrivals;
        for (int k = 0; k < parts.size(); ++k) {
            Part &p = parts[k];
            p.d.arrivalMs = 1.0 + rng.generateDouble() * 6.0;
            p.d.inverted = k == inverted;
            arrivals << p.d.arrivalMs;
            in.measurements[p.ch] = SynthCabin::measure(p.d);
            in.settings[p.ch] = SynthCabin::crossovers(p.hp, p.lp);
            in.speakerTypes[p.ch] = p.type;
        }
        in.target = Measurement::flatTarget();
        in.steps = AutoTune::Align;
        const AutoTune::Plan aligned = AutoTune::plan(in);
        const double latest = *std::max_element(arrivals.begin(), arrivals.end());
        for (int k = 0; k < parts.size(); ++k)
            worstDelayError = std::max(worstDelayError,
                                       std::fabs(aligned.after[parts[k].ch].delayMs - (latest - arrivals[k])));
        in.steps = AutoTune::Align | AutoTune::Junctions;
        const AutoTune::Plan joined = AutoTune::plan(in);
        // Right polarity: the inverted driver's setting differs from its
        // neighbours' by 180 degrees net, so all play in phase.
        for (int k = 0; k < parts.size(); ++k) {
            const bool net = (joined.after[parts[k].ch].phaseDegrees == 180.0) != parts[k].d.inverted;
            const bool ref = joined.after[parts[0].ch].phaseDegrees == 180.0;
            if (net != ref)
                ++wrongPolarity;
        }
    }
    std::printf("synthetic cabins (%d): worst delay error %.3f ms, wrong polarities %d\n", runs, worstDelayError,
                wrongPolarity);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QStringLiteral(DSP_CABINS_DIR "/passat-b8");
    const AutoTune::Input car = carInput(dir);

    std::vector<double> cpu;
    AutoTune::Plan plan;
    for (int run = 0; run < 3; ++run) {
        const double t0 = Bench::threadCpuMs();
        plan = AutoTune::plan(car);
        cpu.push_back(Bench::threadCpuMs() - t0);
    }
    if (!plan.ok) {
        std::fprintf(stderr, "refused: %s\n", qPrintable(plan.error));
        return 1;
    }
    for (const QString &line : AutoTune::describe(plan))
        std::printf("  %s\n", qPrintable(line));
    std::printf("tune of 7 channels: CPU median %.0f ms (%zu runs)\n", Bench::median(cpu), cpu.size());

    printNumbers("start (crossovers)", AutoTune::evaluate(car, car.settings));
    printNumbers("automatic tune", AutoTune::evaluate(car, plan.after));
    QFile f(dir + "/expert-tunes.json");
    if (f.open(QIODevice::ReadOnly)) {
        const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
        for (const char *name : {"first_tune", "later_tune"}) {
            QVector<Prediction::ChannelSettings> s;
            const AutoTune::Input in = expertInput(car, root.value(QLatin1String(name)).toObject(), &s);
            printNumbers(name, AutoTune::evaluate(in, s));
        }
    }
    synthetic(argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 20);
    return 0;
}
