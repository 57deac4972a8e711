#include "model/filterfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>

namespace FilterFile {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kButterworthQ = 0.70710678118654752;
// A fraction of control characters above this marks a binary file.
constexpr int kControlPerMille = 5;
// First-order coefficients written with ten significant digits read back
// within this.
constexpr double kCoefficientTolerance = 1e-6;

QString tr(const char *text)
{
    return QCoreApplication::translate("FilterFile", text);
}

bool binaryText(const QString &text)
{
    qsizetype control = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0)
            return true;
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f')
            ++control;
    }
    return control * 1000 > qMax<qsizetype>(text.size(), 1) * kControlPerMille;
}

QString decode(const QByteArray &bytes)
{
    // Notepad saves Equalizer APO's configuration as UTF-16 when asked to.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return decoder(bytes.mid(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return QString::fromUtf8(bytes);
}

// A number as either program writes it, with a decimal point or comma.
bool readNumber(const QString &token, double *value)
{
    QString t = token;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

bool same(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The values after the type: "Fc 100 Hz Gain -3 dB Q 1.41", "BW Oct 0.5",
// "Order 1 Coefficients …". Words the reader does not know (REW's "T60
// target 300 ms") are passed over.
struct Values
{
    bool hasFreq = false, hasGain = false, hasQ = false, hasBw = false, bad = false;
    double freq = 0.0, gain = 0.0, q = 0.0, bw = 0.0;
    int order = 0;
    QVector<double> coefficients;
};

Values readValues(const QStringList &tokens, int from)
{
    Values v;
    for (int i = from; i < tokens.size(); ++i) {
        const QString &t = tokens.at(i);
        auto number = [&](double *out) {
            if (i + 1 < tokens.size() && readNumber(tokens.at(i + 1), out)) {
                ++i;
                return true;
            }
            v.bad = true;
            return false;
        };
        if (same(t, "Fc")) {
            v.hasFreq = number(&v.freq);
            if (v.hasFreq && i + 1 < tokens.size() && same(tokens.at(i + 1), "kHz"))
                v.freq *= 1000.0;
        } else if (same(t, "Gain")) {
            v.hasGain = number(&v.gain);
        } else if (same(t, "Q")) {
            v.hasQ = number(&v.q);
        } else if (same(t, "BW")) {
            if (i + 1 < tokens.size() && same(tokens.at(i + 1), "Oct"))
                ++i;
            v.hasBw = number(&v.bw);
        } else if (same(t, "Order")) {
            double o = 0.0;
            if (number(&o))
                v.order = int(o);
        } else if (same(t, "Coefficients")) {
            double c = 0.0;
            while (i + 1 < tokens.size() && readNumber(tokens.at(i + 1), &c)) {
                v.coefficients.append(c);
                ++i;
            }
        }
    }
    return v;
}

// Q of a bandwidth in octaves: √(2^N) / (2^N − 1).
double qOfOctaves(double n)
{
    const double p = std::pow(2.0, n);
    return std::sqrt(p) / (p - 1.0);
}

class Reader
{
public:
    Contents out;

    // The catalogue keeps these texts under the class's own name.
    static QString tr(const char *text) { return QCoreApplication::translate("FilterFile::Reader", text); }

    void unused(int line, const QString &reason) { out.unused.append({line, reason}); }

    void readFilter(int line, const QString &rest)
    {
        const QStringList tokens = rest.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (tokens.isEmpty() || !(same(tokens.at(0), "ON") || same(tokens.at(0), "OFF"))) {
            unused(line, tr("a filter line without ON or OFF"));
            return;
        }
        const bool on = same(tokens.at(0), "ON");
        const QString type = tokens.value(1).toUpper();
        if (type.isEmpty()) {
            unused(line, tr("a filter line without a type"));
            return;
        }
        if (type == QLatin1String("NONE"))
            return; // an empty slot of a REW export: it holds no filter
        const Values v = readValues(tokens, 2);
        Filter f;
        f.line = line;
        f.on = on;
        f.block = out.blocks.size() - 1;
        f.freq = v.freq;
        f.gain = v.gain;
        if (type == QLatin1String("PK") || type == QLatin1String("PEQ") || type == QLatin1String("MODAL")) {
            if (!v.hasFreq || !v.hasGain || !(v.hasQ || v.hasBw) || v.bad) {
                unused(line, tr("peaking filter without a readable frequency, gain and Q"));
                return;
            }
            f.kind = Kind::Peaking;
            f.q = v.hasQ ? v.q : qOfOctaves(v.bw);
            f.qGiven = true;
        } else if (type == QLatin1String("HP") || type == QLatin1String("LP") || type == QLatin1String("HPQ")
                   || type == QLatin1String("LPQ")) {
            const bool withQ = type.endsWith(QLatin1Char('Q'));
            if (!v.hasFreq || (withQ && !v.hasQ) || v.bad) {
                unused(line, tr("crossover filter without a readable frequency or Q"));
                return;
            }
            f.kind = type.startsWith(QLatin1Char('H')) ? Kind::HighPass : Kind::LowPass;
            f.q = withQ ? v.q : kButterworthQ;
            f.qGiven = withQ;
        } else if (type == QLatin1String("HP1") || type == QLatin1String("LP1")) {
            if (!v.hasFreq || v.bad) {
                unused(line, tr("crossover filter without a readable frequency or Q"));
                return;
            }
            f.kind = type.startsWith(QLatin1Char('H')) ? Kind::HighPass1 : Kind::LowPass1;
        } else if (type == QLatin1String("IIR")) {
            if (!readFirstOrder(v, &f)) {
                unused(line, tr("IIR coefficients: only a first-order high-pass or low-pass is taken"));
                return;
            }
        } else {
            unused(line, unusedTypeReason(type));
            return;
        }
        if (!(f.freq > 0.0) || (f.qGiven && !(f.q > 0.0))) {
            unused(line, tr("frequency or Q is not above 0"));
            return;
        }
        if (!on && f.kind != Kind::Peaking) {
            unused(line, tr("crossover filter switched off"));
            return;
        }
        out.filters.append(f);
    }

    static QString unusedTypeReason(const QString &type)
    {
        if (type.startsWith(QLatin1String("LS")))
            return tr("low shelf: the unit's bands are peaking filters");
        if (type.startsWith(QLatin1String("HS")))
            return tr("high shelf: the unit's bands are peaking filters");
        if (type == QLatin1String("NO"))
            return tr("notch: the unit's bands are peaking filters");
        if (type == QLatin1String("AP"))
            return tr("all-pass: the unit's bands are peaking filters");
        if (type == QLatin1String("BP"))
            return tr("band-pass: the unit's bands are peaking filters");
        return tr("filter type %1 is not known").arg(type);
    }

    // A first-order section as the export writes it: b0, b1, a0, a1 of a
    // bilinear high-pass or low-pass at kFirstOrderRate.
    static bool readFirstOrder(const Values &v, Filter *f)
    {
        if (v.order != 1 || v.coefficients.size() != 4 || v.coefficients.at(2) == 0.0)
            return false;
        const double a0 = v.coefficients.at(2);
        const double b0 = v.coefficients.at(0) / a0;
        const double b1 = v.coefficients.at(1) / a0;
        const double a1 = v.coefficients.at(3) / a0;
        if (!(std::fabs(a1) < 1.0))
            return false;
        const double k = (1.0 + a1) / (1.0 - a1);
        const double corner = std::atan(k) * kFirstOrderRate / kPi;
        for (bool high : {true, false}) {
            const FirstOrder c = firstOrderSection(high, corner);
            if (std::fabs(c.b0 - b0) < kCoefficientTolerance && std::fabs(c.b1 - b1) < kCoefficientTolerance) {
                f->kind = high ? Kind::HighPass1 : Kind::LowPass1;
                f->freq = corner;
                return true;
            }
        }
        return false;
    }

    void readLine(int number, const QString &raw, bool rew, bool *inHeader)
    {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            return;
        static const QRegularExpression filterLine(QStringLiteral("^Filter\\s*\\d*\\s*:(.*)$"),
                                                   QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression command(QStringLiteral("^([A-Za-z][A-Za-z0-9 ]*):(.*)$"));
        const QRegularExpressionMatch f = filterLine.match(line);
        if (f.hasMatch()) {
            *inHeader = false;
            readFilter(number, f.captured(1));
            return;
        }
        const QRegularExpressionMatch c = command.match(line);
        const QString name = c.hasMatch() ? c.captured(1).trimmed() : QString();
        const QString rest = c.hasMatch() ? c.captured(2).trimmed() : QString();
        if (same(name, "Preamp")) {
            double dB = 0.0;
            const QStringList t = rest.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            if (t.isEmpty() || !readNumber(t.at(0), &dB)) {
                unused(number, tr("preamp without a readable level"));
                return;
            }
            Block &b = out.blocks.last();
            b.hasPreamp = true;
            b.preamp += dB; // Equalizer APO adds up the preamps of a block
            return;
        }
        if (same(name, "Channel")) {
            Block b;
            b.line = number;
            b.channels = rest.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            out.blocks.append(b);
            return;
        }
        if (same(name, "Delay")) {
            unused(number, tr("delay: set it on the channel's strip"));
            return;
        }
        // REW's header: program, date, notes, equaliser and measurement name.
        if (rew && *inHeader)
            return;
        if (!name.isEmpty())
            unused(number, tr("%1: not a filter").arg(name));
        else
            unused(number, tr("not a filter line"));
    }
};

bool looksLikeRew(const QStringList &lines)
{
    for (const QString &l : lines) {
        const QString t = l.trimmed();
        if (t.startsWith(QLatin1String("Filter Settings file"), Qt::CaseInsensitive)
            || t.startsWith(QLatin1String("Room EQ V"), Qt::CaseInsensitive)
            || t.startsWith(QLatin1String("Equaliser:"), Qt::CaseInsensitive)
            || t.startsWith(QLatin1String("Equalizer:"), Qt::CaseInsensitive))
            return true;
        if (t.startsWith(QLatin1String("Filter"), Qt::CaseInsensitive) || t.startsWith(QLatin1String("Preamp"), Qt::CaseInsensitive)
            || t.startsWith(QLatin1String("Channel"), Qt::CaseInsensitive))
            return false;
    }
    return false;
}

} // namespace

FirstOrder firstOrderSection(bool highPass, double corner)
{
    // Bilinear transform with the corner prewarped: exact at the corner.
    const double k = std::tan(kPi * corner / kFirstOrderRate);
    FirstOrder c;
    c.a0 = 1.0;
    c.a1 = (k - 1.0) / (k + 1.0);
    c.b0 = highPass ? 1.0 / (k + 1.0) : k / (k + 1.0);
    c.b1 = highPass ? -c.b0 : c.b0;
    return c;
}

ReadResult parse(const QByteArray &bytes)
{
    ReadResult r;
    if (bytes.size() > kMaxBytes) {
        r.error = tr("The file is larger than 1 MB: it is not a filter file.");
        return r;
    }
    const QString text = decode(bytes);
    if (binaryText(text)) {
        r.error = tr("The file is not text: it is not a filter file.");
        return r;
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    Reader reader;
    reader.out.format = looksLikeRew(lines) ? Format::Rew : Format::Apo;
    reader.out.blocks.append(Block());
    bool inHeader = true;
    for (int i = 0; i < lines.size(); ++i)
        reader.readLine(i + 1, lines.at(i), reader.out.format == Format::Rew, &inHeader);
    r.contents = reader.out;
    if (r.contents.filters.isEmpty()) {
        r.error = tr("The file holds no filter the unit can take.");
        return r;
    }
    r.ok = true;
    return r;
}

ReadResult readFile(const QString &path)
{
    ReadResult r;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        r.error = tr("The file cannot be read: %1").arg(file.errorString());
        return r;
    }
    // One byte beyond the limit tells a file that is too large.
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        r.error = tr("The file cannot be read: %1").arg(file.errorString());
        return r;
    }
    return parse(bytes);
}

QString describe(const Unused &unused)
{
    return tr("line %1: %2").arg(unused.line).arg(unused.reason);
}

} // namespace FilterFile
