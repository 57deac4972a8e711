/*
 * Builds synthetic driver responses and matching crossover settings for tests. For each point,
 * measure() multiplies the driver's level, its Butterworth roll-offs, its peaking sections, its
 * polarity and its arrival delay into one complex response. It then keeps the level in dB and,
 * when asked, the unwrapped phase.
 */
#include "support/synthcabin.h"

#include <cmath>
#include <complex>

#include "model/response.h"
#include "unitdata/dspconfig.h"

namespace SynthCabin {

namespace {
constexpr double kSynthPi = 3.14159265358979323846;
}

Measurement::Curve measure(const Driver &d, bool withPhase)
{
    Measurement::Curve c;
    c.name = QStringLiteral("synthetic");
    double last = 0.0;
    for (int k = 0;; ++k) {
        // The points are 48 per octave from 20 Hz: k = 48 gives 40 Hz, and the last point, k =
        // 478, is about 19.9 kHz.
        const double f = 20.0 * std::pow(2.0, k / 48.0);
        if (f > 20000.0)
            break;
        // A level of 80 dB becomes a magnitude of 10^4, whose 20·log10 is 80 again.
        std::complex<double> h = std::pow(10.0, d.levelDb / 20.0);
        if (d.highPassHz > 0.0)
            h *= Response::crossoverTransfer(true, Response::Butterworth, d.highPassOrder, d.highPassHz, f);
        if (d.lowPassHz > 0.0)
            h *= Response::crossoverTransfer(false, Response::Butterworth, d.lowPassOrder, d.lowPassHz, f);
        for (const Peak &p : d.peaks)
            h *= Response::biquadTransfer(Response::peakingBiquad(p.freq, p.gainDb, p.q), Response::sampleRate(p.freq), f);
        if (d.inverted)
            h = -h;
        // This is a pure delay: the phase falls by 2π·f·t, which is one full turn per millisecond
        // at 1 kHz.
        h *= std::polar(1.0, -2.0 * kSynthPi * f * d.arrivalMs / 1000.0);
        c.freq.append(f);
        c.db.append(20.0 * std::log10(std::abs(h)));
        if (withPhase) {
            double p = std::arg(h);
            if (!c.phase.isEmpty())
                p -= 2.0 * kSynthPi * std::round((p - last) / (2.0 * kSynthPi));
            last = p;
            c.phase.append(p);
        }
    }
    return c;
}

Prediction::ChannelSettings crossovers(double highPassHz, double lowPassHz)
{
    Prediction::ChannelSettings s;
    const QVector<int> &freqs = eqFrequencies();
    for (int b = 0; b < Response::kHighPassSlot; ++b)
        s.filters[b] = {1.0, double(freqs.at(b)), 0.0, double(5.8f)};
    const double q = double(float(crossoverQ(Response::LinkwitzRiley)));
    // A filter that is off gets 0 as its first value, and the end of the range, 20 Hz or 20000 Hz,
    // as its frequency.
    s.filters[Response::kHighPassSlot] = {highPassHz > 0.0 ? 4.0 : 0.0, highPassHz > 0.0 ? highPassHz : 20.0, -3.0, q};
    s.filters[Response::kLowPassSlot] = {lowPassHz > 0.0 ? 4.0 : 0.0, lowPassHz > 0.0 ? lowPassHz : 20000.0, -3.0, q};
    return s;
}

} // namespace SynthCabin
