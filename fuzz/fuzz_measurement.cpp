// Measurement and target files of arbitrary bytes: read, then predicted
// through the filters of a unit-less model's channel and summed with a
// second channel, smoothed and turned into group delay. A refused file must
// say why and on which line; a read one must hold only rising, finite
// points; nothing that reaches a curve may be NaN or infinite.
#include <cmath>
#include <cstdint>

#include <QByteArray>

#include "fuzz/fuzzapp.h"
#include "fuzz/unitlessmodel.h"
#include "model/measurement.h"
#include "model/prediction.h"

using Fuzz::check;

namespace {

// Shared fixture: channels 0 and 1 of a unit-less model, turned into transfer functions on a
// 200-point logarithmic grid from 20 Hz to 24 kHz. It is built once and reused for every input.
struct Rig : Fuzz::UnitlessModel
{
    Prediction::Transfers transfers;
    Rig()
    {
        transfers.setFrequencies(Response::logFrequencies(20.0, 24000.0, 200));
        Prediction::ChannelSettings low = Prediction::channelSettings(*model, 0);
        // Channel 0 gets a 2 kHz low-pass. Its Q passes through float, as a block would store it.
        low.filters[Response::kLowPassSlot] = {4.0, 2000.0, -3.0, double(float(crossoverQ(2)))};
        transfers.update(0, low);
        // Channel 1 is delayed by 0.7 ms and inverted, so the sum of the two predictions combines
        // curves that differ in delay and polarity.
        Prediction::ChannelSettings high = Prediction::channelSettings(*model, 1);
        high.delayMs = 0.7;
        high.phaseDegrees = 180.0;
        transfers.update(1, high);
    }
};

// Allocated on first use, which LLVMFuzzerInitialize triggers, and never freed.
Rig &rig()
{
    static Rig *instance = new Rig;
    return *instance;
}

void checkFinite(const QVector<double> &values, const char *what)
{
    for (double v : values)
        check(std::isfinite(v), what);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApplication();
    rig();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Rig &r = rig();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Measurement::ReadResult read = Measurement::parse(bytes);
    check(read.ok == read.error.isEmpty(), "a refusal without a reason, or a reason without a refusal");
    // There is one line more than there are newlines, so a file without a newline has one line. A
    // read.line of 0 is also accepted.
    const int lines = int(bytes.count('\n')) + 1;
    check(read.line >= 0 && read.line <= lines, "a refusal names a line the file does not have");
    if (!read.ok)
        return 0;
    const Measurement::Curve &c = read.curve;
    check(c.freq.size() >= Measurement::kMinPoints && c.freq.size() <= Measurement::kMaxPoints, "a curve of a wrong size");
    check(c.db.size() == c.freq.size() && (c.phase.isEmpty() || c.phase.size() == c.freq.size()), "columns of different lengths");
    for (int i = 0; i < c.freq.size(); ++i)
        check(c.freq.at(i) > 0.0 && (i == 0 || c.freq.at(i) > c.freq.at(i - 1)), "a frequency that does not rise");
    checkFinite(c.freq, "a frequency that is not a number");
    checkFinite(c.db, "a level that is not a number");
    checkFinite(c.phase, "a phase that is not a number");

    // Both predictions use the fixture's grid. The sum holds values only for its begin to end
    // span, so the grid is cut to that span with mid before smoothing and group delay.
    const QVector<double> &grid = r.transfers.frequencies();
    const Prediction::Predicted a = Prediction::predict(grid, c, r.transfers.transfer(0));
    const Prediction::Predicted b = Prediction::predict(grid, c, r.transfers.transfer(1));
    const Prediction::Sum s = Prediction::sum({&a, &b});
    checkFinite(s.db, "a sum level that is not a number");
    checkFinite(s.phase, "a sum phase that is not a number");
    for (int i = a.begin; i < a.end; ++i) {
        check(std::isfinite(Prediction::dbOf(a.value.at(i))), "a predicted level that is not a number");
        check(std::isfinite(Prediction::wrappedDegrees(std::arg(a.value.at(i)))), "a predicted phase that is not a number");
    }
    const QVector<double> part = grid.mid(s.begin, s.end - s.begin);
    checkFinite(Prediction::smoothed(part, s.db, Prediction::Smoothing::Third), "a smoothed level that is not a number");
    checkFinite(Prediction::groupDelayMs(part, s.phase), "a group delay that is not a number");
    // dbAt is probed at four fixed frequencies, from 1 Hz up to 100 kHz, which may lie outside the
    // curve, and each level must stay finite.
    for (double f : {1.0, 20.0, 1000.0, 1.0e5})
        check(std::isfinite(c.dbAt(f)), "an interpolated level that is not a number");
    return 0;
}
