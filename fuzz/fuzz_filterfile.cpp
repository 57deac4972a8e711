// Filter texts of arbitrary bytes: read as REW or Equalizer APO text,
// planned into one channel and into all of them, and the plan applied to
// a session without a unit. A refused text must give a reason and a plan
// that changes nothing; a read one must name only its own lines; an applied
// plan must leave every band within what the unit accepts. The locale rule:
// a file's decimal mark never also groups its thousands, and the filters of
// a read text, written again as each locale writes numbers (comma or dot
// decimals, thousands grouped by a dot, comma, space, no-break space or
// apostrophe), read back to the same values.
#include <cmath>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "fuzz/fuzzapp.h"
#include "fuzz/unitlessmodel.h"
#include "link/dspdevice.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/filterfile.h"
#include "model/filterimport.h"
#include "unitdata/dspconfig.h"
#include "unitdata/paramlimits.h"

using Fuzz::check;

namespace {

struct Rig : Fuzz::UnitlessModel
{
    QByteArray defaults = session->config().bytes();
};

Rig &rig()
{
    static Rig *instance = new Rig;
    return *instance;
}

void checkBands(const DspConfig &block)
{
    for (int ch = 0; ch < DspLayout::kChannelCount; ++ch) {
        for (int band = 0; band < DspLayout::kEqBandCount; ++band) {
            const EqBand b = block.band(ch, band);
            check(b.freq >= ParamLimits::kFreqMin && b.freq <= ParamLimits::kFreqMax, "a band frequency out of range");
            check(b.gain >= ParamLimits::kGainMin && b.gain <= ParamLimits::kGainMax, "a band gain out of range");
            check(b.q >= ParamLimits::kQMin && b.q <= ParamLimits::kQMax, "a band Q out of range");
        }
        check(block.volume(ch) >= ParamLimits::kVolumeMin && block.volume(ch) <= ParamLimits::kVolumeMax,
              "a volume out of range");
    }
}

// A number as a locale writes it: "-1.275,5" for decimal ',' and group '.'.
QString fuzzLocaleNumber(double v, QChar decimal, QChar group)
{
    QString t = QString::number(std::fabs(v), 'f', 6);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    const QString whole = t.section(QLatin1Char('.'), 0, 0);
    const QString fraction = t.section(QLatin1Char('.'), 1);
    QString out = v < 0 && t != QLatin1String("0") ? QStringLiteral("-") : QString();
    for (int i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += group;
        out += whole.at(i);
    }
    if (!fraction.isEmpty())
        out += decimal + fraction;
    return out;
}

bool fuzzWritable(double v)
{
    return std::isfinite(v) && std::fabs(v) < 1.0e9 && (v == 0.0 || std::fabs(v) > 1.0e-3);
}

// The filters written again as REW would in one locale, with the version
// line that tells its decimal mark.
QByteArray fuzzInLocale(const FilterFile::Contents &c, QChar decimal, QChar group)
{
    QString text = QStringLiteral("Filter Settings file\n\nRoom EQ V5%101\n\nEqualiser: Generic\n").arg(decimal);
    int n = 0;
    for (const FilterFile::Filter &f : c.filters) {
        const QString on = f.on ? QStringLiteral("ON ") : QStringLiteral("OFF");
        const QString fc = fuzzLocaleNumber(f.freq, decimal, group);
        QString rest;
        switch (f.kind) {
        case FilterFile::Kind::Peaking:
            rest = QStringLiteral("PK Fc %1 Hz Gain %2 dB Q %3")
                       .arg(fc, fuzzLocaleNumber(f.gain, decimal, group), fuzzLocaleNumber(f.q, decimal, group));
            break;
        case FilterFile::Kind::HighPass:
        case FilterFile::Kind::LowPass:
            rest = QStringLiteral("%1 Fc %2 Hz Q %3")
                       .arg(f.kind == FilterFile::Kind::HighPass ? QStringLiteral("HPQ") : QStringLiteral("LPQ"), fc,
                            fuzzLocaleNumber(f.q, decimal, group));
            break;
        default:
            rest = QStringLiteral("%1 Fc %2 Hz").arg(f.kind == FilterFile::Kind::HighPass1 ? QStringLiteral("HP1") : QStringLiteral("LP1"), fc);
        }
        text += QStringLiteral("Filter %1: %2 %3\n").arg(++n).arg(on, rest);
    }
    return text.toUtf8();
}

void checkLocales(const FilterFile::Contents &c)
{
    for (const QChar mark : c.numbers.decimal)
        check(!c.numbers.groups.contains(mark), "a mark read as decimal mark and as thousands group in one file");
    for (const FilterFile::Filter &f : c.filters)
        if (!fuzzWritable(f.freq) || f.freq < 0.01 || !fuzzWritable(f.gain) || !fuzzWritable(f.q) || (f.kind != FilterFile::Kind::HighPass1 && f.kind != FilterFile::Kind::LowPass1 && f.q < 0.01))
            return;
    static const struct { char16_t decimal, group; } kLocales[] = {
        {'.', ','}, {',', '.'}, {',', ' '}, {',', 0x00A0}, {',', 0x202F}, {'.', '\''}, {'.', ' '}};
    for (const auto &l : kLocales) {
        const QByteArray text = fuzzInLocale(c, QChar(l.decimal), QChar(l.group));
        if (text.size() > FilterFile::kMaxBytes)
            return;
        const FilterFile::ReadResult again = FilterFile::parse(text);
        check(again.ok, "filters written in a locale are not read back");
        if (!again.ok)
            return;
        check(again.contents.filters.size() == c.filters.size(), "filters written in a locale read back as other filters");
        for (int i = 0; i < c.filters.size() && i < again.contents.filters.size(); ++i) {
            const FilterFile::Filter &a = c.filters.at(i);
            const FilterFile::Filter &b = again.contents.filters.at(i);
            auto near = [](double x, double y) { return std::fabs(x - y) <= 1.0e-6 + 1.0e-12 * std::fabs(x); };
            check(a.kind == b.kind && a.on == b.on && near(a.freq, b.freq), "a frequency written in a locale reads back otherwise");
            if (a.kind == FilterFile::Kind::Peaking)
                check(near(a.gain, b.gain) && near(a.q, b.q), "a gain or Q written in a locale reads back otherwise");
        }
    }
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
    const FilterFile::ReadResult read = FilterFile::parse(bytes);
    check(read.ok == read.error.isEmpty(), "a refusal without a reason, or a reason without a refusal");
    if (!read.ok)
        return 0;
    check(!read.contents.filters.isEmpty(), "a text taken without a filter");
    const int lines = int(bytes.count('\n')) + 1;
    for (const FilterFile::Unused &u : read.contents.unused)
        check(u.line >= 1 && u.line <= lines && !u.reason.isEmpty(), "an unused line without its number or reason");
    for (const FilterFile::Filter &f : read.contents.filters)
        check(std::isfinite(f.freq) && f.freq > 0.0 && std::isfinite(f.gain) && std::isfinite(f.q), "a filter with a value that is not a number");
    checkLocales(read.contents);

    for (int channel : {0, FilterImport::kAllChannels}) {
        for (bool graphic : {false, true}) {
            // Fitting is the slow part: only for short texts.
            if (graphic && size > 4096)
                continue;
            FilterImport::Options options;
            options.graphic = graphic;
            options.preamp = true;
            const FilterImport::Plan plan = FilterImport::plan(read.contents, *r.model, channel, options);
            if (!plan.ok) {
                check(!plan.error.isEmpty(), "a refused plan without a reason");
                const QByteArray before = r.session->config().bytes();
                check(!r.model->applyFilterImport(plan), "a refused plan was applied");
                check(r.session->config().bytes() == before, "a refused plan changed the block");
                continue;
            }
            check(r.model->applyFilterImport(plan), "a plan was not applied");
            checkBands(r.session->config());
        }
    }
    return 0;
}
