/*
 * Reads a filter text into FilterFile::Contents. It first rejects oversized or binary input,
 * decodes the bytes and guesses the layout, then runs Reader twice over the lines. The first pass,
 * with collecting set, only feeds each numeric field to Evidence, whose decide() works out which
 * of comma and dot is the decimal mark and which marks group thousands. The second pass reads
 * every value by that NumberFormat through readNumber and records lines it cannot read as refusing
 * Unused entries and lines it only does not take as other entries. Any refusal, or no filter at
 * all, makes parse fail.
 */
#include "model/filterfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

namespace FilterFile {

namespace {

constexpr double kPi = 3.14159265358979323846;
// 1/√2, the Q given to HP and LP lines that name none.
constexpr double kButterworthQ = 0.70710678118654752;
// A fraction of control characters above this marks a binary file.
constexpr int kControlPerMille = 5;
// First-order coefficients written with ten significant digits read back
// within this.
constexpr double kCoefficientTolerance = 1e-6;

// Texts outside Reader are translated under the FilterFile context.
QString tr(const char *text)
{
    return QCoreApplication::translate("FilterFile", text);
}

// Any NUL marks the text as binary at once; otherwise control characters other than tab, newline,
// carriage return and form feed are counted against the length. Example: 10 of them in 1000
// characters gives 10 000 > 5 000, binary; 5 gives 5 000, which is not above, so the text passes.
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

// A UTF-16 byte-order mark picks the matching byte order and is dropped, a UTF-8 mark is dropped
// too, and anything else is read as UTF-8.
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

// Case-insensitive match against a Latin-1 word, so "fc", "FC" and "Fc" are alike.
bool same(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// ---- Numbers as the file's locale writes them -------------------------

bool groupOnlyMark(QChar c)
{
    // These marks can only group thousands, never serve as a decimal mark.
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QLatin1Char('\'');
}

// Comma and dot can be either a decimal or a group mark.
bool numberMark(QChar c)
{
    return c == QLatin1Char(',') || c == QLatin1Char('.') || groupOnlyMark(c);
}

// Names a mark for messages; both no-break spaces that groupOnlyMark accepts fall to the last
// case.
QString markName(QChar c)
{
    if (c == QLatin1Char(','))
        return tr("a comma");
    if (c == QLatin1Char('.'))
        return tr("a dot");
    if (c == QLatin1Char(' '))
        return tr("a space");
    if (c == QLatin1Char('\''))
        return tr("an apostrophe");
    return tr("a no-break space");
}

// A number split into its sign, its digits with their marks, and an
// exponent ("-1.5e-3").
struct NumberParts
{
    bool ok = false;
    bool negative = false;
    QString mantissa;
    QString exponent;       // "e-3", or empty
};

// Turns a typographic apostrophe and the Unicode minus into ASCII, strips one leading sign, splits
// off an exponent of 1 to 4 digits, then lets through only ASCII digits and marks. ok needs at
// least one digit, so "," alone fails, and "--5" fails because the second '-' is not a mark.
// Example: "−1.234e-3" gives negative, mantissa "1.234" and exponent "e-3".
NumberParts numberParts(const QString &raw)
{
    NumberParts p;
    QString t = raw;
    t.replace(QChar(0x2019), QLatin1Char('\''));
    t.replace(QChar(0x2212), QLatin1Char('-'));
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        p.negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    const qsizetype e = t.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    if (e >= 0) {
        p.exponent = t.mid(e);
        t.truncate(e);
        static const QRegularExpression exponentForm(QStringLiteral("^[eE][+-]?[0-9]{1,4}$"));
        if (!exponentForm.match(p.exponent).hasMatch())
            return p;
    }
    bool digit = false;
    for (const QChar c : t) {
        if (c.isDigit() && c.unicode() < 0x80)
            digit = true;
        else if (!numberMark(c))
            return p;
    }
    p.mantissa = t;
    p.ok = digit;
    return p;
}

// An empty string counts as digits only.
bool digitsOnly(const QString &s)
{
    for (const QChar c : s)
        if (!(c.isDigit() && c.unicode() < 0x80))
            return false;
    return true;
}

// Whole digits grouped by `mark` in threes: "1", "12 345", "1.234.567".
bool groupedRight(const QString &whole, QChar mark)
{
    // Example: "12 345" splits into "12" and "345" and passes; "1 27" fails because a later group
    // has two digits, and " 345" fails on its empty first group.
    const QStringList groups = whole.split(mark);
    for (int i = 0; i < groups.size(); ++i) {
        const QString &g = groups.at(i);
        if (!digitsOnly(g) || g.isEmpty() || g.size() > 3 || (i > 0 && g.size() != 3))
            return false;
    }
    return true;
}

// What one number's marks show by themselves.
struct NumberShape
{
    bool valid = false;
    QChar decimal;          // the mark this number can only use as a decimal mark
    QChar group;            // the mark it can only use to group thousands
    QChar open;             // a lone comma or dot that could be either
};

// Classifies the marks of one mantissa. No mark is valid and decides nothing, and three kinds are
// invalid. Two kinds need a single comma or dot last, as the decimal mark, with the other grouping
// before it. A group-only mark or a repeated mark must group the whole mantissa. A single comma or
// dot is either settled as decimal or left open.
NumberShape numberShape(const NumberParts &p)
{
    NumberShape s;
    if (!p.ok)
        return s;
    const QString &m = p.mantissa;
    QString kinds;
    for (const QChar c : m)
        if (numberMark(c) && !kinds.contains(c))
            kinds += c;
    if (kinds.isEmpty()) {
        s.valid = true;
        return s;
    }
    if (kinds.size() > 2)
        return s;
    const qsizetype lastAt = [&] {
        for (qsizetype i = m.size() - 1; i >= 0; --i)
            if (numberMark(m.at(i)))
                return i;
        return qsizetype(-1);
    }();
    // lastAt is not -1 here, since kinds holds at least one mark.
    const QChar last = m.at(lastAt);
    if (kinds.size() == 2) {
        // "1.275,5": the last mark is the decimal mark, the other groups.
        if (groupOnlyMark(last) || m.count(last) != 1)
            return s;
        // Example: "1.275,5" gives decimal ',' and group '.'; "1.275,5,0" is invalid because its
        // last mark appears twice.
        const QChar group = kinds.at(0) == last ? kinds.at(1) : kinds.at(0);
        if (!p.exponent.isEmpty() || !groupedRight(m.left(lastAt), group) || !digitsOnly(m.mid(lastAt + 1)))
            return s;
        s.decimal = last;
        s.group = group;
        s.valid = true;
        return s;
    }
    // Example: "1.234.567" uses the dot twice, so the dot can only group; any exponent makes such
    // a number invalid.
    if (groupOnlyMark(last) || m.count(last) > 1) {
        if (!p.exponent.isEmpty() || !groupedRight(m, last))
            return s;
        s.group = last;
        s.valid = true;
        return s;
    }
    // One comma or dot.
    const QString whole = m.left(lastAt);
    // Examples: "0.5", "12,75", "1234.5" and "2.5e3" settle the decimal mark; "1,275" and "12.500"
    // stay open, since one to three leading digits not starting with 0 before exactly three digits
    // read either way.
    const QString fraction = m.mid(lastAt + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return s;
    // A group mark never follows a lone zero, nor stands before other than
    // three digits, nor after more than three.
    if (whole.isEmpty() || whole.startsWith(QLatin1Char('0')) || whole.size() > 3 || fraction.size() != 3
        || !p.exponent.isEmpty())
        s.decimal = last;
    else
        s.open = last;
    s.valid = true;
    return s;
}

double plainNumber(const NumberParts &p, QChar decimal, bool *ok)
{
    QString t;
    for (const QChar c : p.mantissa) {
        if (c == decimal)
            t += QLatin1Char('.');
        else if (!numberMark(c))
            t += c;
    }
    t.prepend(p.negative ? QStringLiteral("-") : QString());
    t += p.exponent;
    const double v = t.toDouble(ok);
    *ok = *ok && std::isfinite(v);
    return v;
}

// The numbers a file shows, for the rule it writes them by.
struct Evidence
{
    // The line and text of a number, kept for the message that cites it.
    struct Seen
    {
        int line = 0;
        QString text;
    };
    QMap<QChar, Seen> decimals;     // mark → first number that shows it as decimal mark
    QMap<QChar, Seen> groups;       // mark → first number that shows it grouping

    // Only settled marks count: an open lone mark such as "1,275" adds nothing, and an unreadable
    // number is skipped here, to be refused in the reading pass.
    void add(int line, const QString &text)
    {
        const NumberShape s = numberShape(numberParts(text));
        if (!s.valid)
            return;
        if (!s.decimal.isNull() && !decimals.contains(s.decimal))
            decimals.insert(s.decimal, {line, text});
        if (!s.group.isNull() && !groups.contains(s.group))
            groups.insert(s.group, {line, text});
    }

    // REW writes its version as a decimal number: "Room EQ V5,01".
    void addVersion(int line, const QString &version)
    {
        // Only a version with exactly one comma or dot counts, and it is recorded as a decimal
        // mark unless a number already recorded that mark.
        QString marks;
        for (const QChar c : version)
            if (c == QLatin1Char(',') || c == QLatin1Char('.'))
                marks += c;
        if (marks.size() == 1 && !decimals.contains(marks.at(0)))
            decimals.insert(marks.at(0), {line, version});
    }

    // The rule, or the lines that contradict each other.
    NumberFormat decide(QVector<Unused> *conflicts) const
    {
        NumberFormat f;
        // A mark seen both grouping and as a decimal is a conflict, reported at the later of its
        // two lines as a refusing entry, so parse then fails.
        for (auto it = groups.begin(); it != groups.end(); ++it) {
            if (!decimals.contains(it.key()))
                continue;
            const Seen &d = decimals.value(it.key());
            const Seen &g = it.value();
            conflicts->append({std::max(d.line, g.line),
                               tr("`%1` on line %2 groups thousands with %3, and `%4` on line %5 writes it as the "
                                  "decimal mark: the file's numbers can be read two ways")
                                   .arg(g.text).arg(g.line).arg(markName(it.key()), d.text).arg(d.line),
                               true});
        }
        // Every grouping mark seen, conflicting or not, is allowed as a group mark.
        for (auto it = groups.begin(); it != groups.end(); ++it)
            f.groups += it.key();
        // Only comma and dot reach decimals. With one decimal mark seen, it is the decimal and the
        // other becomes a group mark; with both seen, both are decimal. With none seen, if exactly
        // one of them was seen grouping, the other is taken as decimal; otherwise decimal stays
        // empty and open numbers remain unreadable.
        if (decimals.size() == 1) {
            const QChar d = decimals.firstKey();
            f.decimal = d;
            // The other of comma and dot can only group thousands here.
            const QChar other = d == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
            if (!f.groups.contains(other))
                f.groups += other;
        } else if (decimals.size() == 2) {
            f.decimal = QStringLiteral(".,");
        } else if (groups.contains(QLatin1Char(',')) != groups.contains(QLatin1Char('.'))) {
            f.decimal = groups.contains(QLatin1Char(',')) ? QStringLiteral(".") : QStringLiteral(",");
        }
        return f;
    }
};

// ---- Lines -----------------------------------------------------------

// A value as the file writes it: "1 275" with its unit "Hz".
struct Field
{
    // given is set once the keyword is seen, even with no value after it, so such a field is
    // refused as missing instead of being passed over.
    bool given = false;
    QString text;
    QString unit;

    // The value and its unit as the file wrote them, for messages.
    QString shown() const { return unit.isEmpty() ? text : text + QLatin1Char(' ') + unit; }
};

// The values of one filter: "Fc 100 Hz Gain -3 dB Q 1.41", "BW Oct 0.5",
// "Order 1 Coefficients …", or a table row's cells.
struct Values
{
    Field freq, gain, q, bw, order;
    QStringList coefficients;
};

// fieldAfter and the Coefficients loop stop at these words.
bool keyword(const QString &t)
{
    static const char *const kWords[] = {"Fc", "Gain", "Q", "BW", "Order", "Coefficients", "T60"};
    for (const char *w : kWords)
        if (same(t, w))
            return true;
    return false;
}

bool unitWord(const QString &t)
{
    return same(t, "Hz") || same(t, "kHz") || same(t, "dB");
}

// The value after the keyword at tokens[*i]; a number grouped by blanks
// ("1 275") spans tokens. Words the reader does not know (REW's "T60
// target 300 ms") are passed over.
Field fieldAfter(const QStringList &tokens, int *i)
{
    Field f;
    f.given = true;
    // A following keyword or unit leaves the field given but empty. Example: from "Fc" in "Fc 1
    // 275 Hz Gain", the text is "1 275", the unit "Hz", and *i stops on "Hz".
    if (*i + 1 >= tokens.size() || keyword(tokens.at(*i + 1)) || unitWord(tokens.at(*i + 1)))
        return f;
    f.text = tokens.at(++*i);
    // Digits that follow belong to the value, so that "1 27" is refused
    // as written rather than read as 1.
    while (*i + 1 < tokens.size() && !tokens.at(*i + 1).isEmpty() && tokens.at(*i + 1).at(0).isDigit())
        f.text += QLatin1Char(' ') + tokens.at(++*i);
    if (*i + 1 < tokens.size() && unitWord(tokens.at(*i + 1)))
        f.unit = tokens.at(++*i);
    return f;
}

// Each keyword overwrites its field, so a repeated "Fc" keeps the last value; unknown words are
// skipped one token at a time, and "BW Oct 0.5" steps over "Oct" first.
Values valuesOf(const QStringList &tokens, int from)
{
    Values v;
    for (int i = from; i < tokens.size(); ++i) {
        const QString &t = tokens.at(i);
        if (same(t, "Fc")) {
            v.freq = fieldAfter(tokens, &i);
        } else if (same(t, "Gain")) {
            v.gain = fieldAfter(tokens, &i);
        } else if (same(t, "Q")) {
            v.q = fieldAfter(tokens, &i);
        } else if (same(t, "BW")) {
            if (i + 1 < tokens.size() && same(tokens.at(i + 1), "Oct"))
                ++i;
            v.bw = fieldAfter(tokens, &i);
        } else if (same(t, "Order")) {
            v.order = fieldAfter(tokens, &i);
        } else if (same(t, "Coefficients")) {
            while (i + 1 < tokens.size() && !keyword(tokens.at(i + 1)))
                v.coefficients.append(tokens.at(++i));
        }
    }
    return v;
}

// Blanks between words; a no-break space stays within its number.
QStringList words(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t\\r\\f\\v]+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

// Q of a bandwidth in octaves: √(2^N) / (2^N − 1).
double qOfOctaves(double n)
{
    // Example: N = 1 gives √2 / 1 ≈ 1.414 and N = 2 gives 2 / 3 ≈ 0.667; readFilter passes only N
    // above 0, where the divisor is positive.
    const double p = std::pow(2.0, n);
    return std::sqrt(p) / (p - 1.0);
}

// The columns of REW's table-style export.
struct Table
{
    // active holds from a header row to the next blank line or Filter line; a column index stays
    // -1 when the header lacks that column.
    bool active = false;
    QChar separator;        // '\t', ';', ',' or a null char for blanks
    int columns = 0;
    int type = -1, freq = -1, gain = -1, q = -1, bw = -1, on = -1;

    QStringList cells(const QString &line) const
    {
        QStringList out;
        // Without a separator, a row splits on blanks like a filter line.
        if (separator.isNull()) {
            out = words(line);
        } else {
            // Quoted cells keep their separators ("2,5" in a comma table).
            QString cell;
            bool quoted = false;
            for (const QChar c : line) {
                // A double quote only toggles quoting and is not kept in the cell.
                if (c == QLatin1Char('"'))
                    quoted = !quoted;
                else if (c == separator && !quoted) {
                    out << cell.trimmed();
                    cell.clear();
                } else {
                    cell += c;
                }
            }
            out << cell.trimmed();
        }
        return out;
    }

    // Lower-cases the name and cuts off a bracketed unit: "Frequency (Hz)" becomes "frequency". A
    // bracket at the very start is kept, since only a position above 0 truncates.
    static QString columnName(QString cell)
    {
        cell = cell.trimmed().toLower();
        static const QRegularExpression unitStart(QStringLiteral("[\\(\\[]"));
        const qsizetype unit = cell.indexOf(unitStart);
        if (unit > 0)
            cell.truncate(unit);
        return cell.trimmed();
    }

    // A header row: it names at least a type and a frequency column.
    bool readHeader(const QString &line)
    {
        // The separator is the first of tab, semicolon and comma found anywhere in the line, else
        // blanks. The header is built in a fresh Table and copied over this one only on success,
        // so a failed try changes nothing; a name listed twice keeps its last column.
        Table t;
        t.separator = line.contains(QLatin1Char('\t'))  ? QLatin1Char('\t')
                      : line.contains(QLatin1Char(';')) ? QLatin1Char(';')
                      : line.contains(QLatin1Char(',')) ? QLatin1Char(',')
                                                        : QChar();
        const QStringList names = t.cells(line);
        for (int i = 0; i < names.size(); ++i) {
            const QString n = columnName(names.at(i));
            if (n == QLatin1String("type") || n == QLatin1String("filter type"))
                t.type = i;
            else if (n == QLatin1String("frequency") || n == QLatin1String("freq") || n == QLatin1String("fc")
                     || n == QLatin1String("centre frequency") || n == QLatin1String("center frequency"))
                t.freq = i;
            else if (n == QLatin1String("gain"))
                t.gain = i;
            else if (n == QLatin1String("q"))
                t.q = i;
            else if (n == QLatin1String("bw") || n == QLatin1String("bandwidth") || n == QLatin1String("bw oct"))
                t.bw = i;
            else if (n == QLatin1String("enabled") || n == QLatin1String("on") || n == QLatin1String("active")
                     || n == QLatin1String("state") || n == QLatin1String("status"))
                t.on = i;
        }
        if (t.type < 0 || t.freq < 0)
            return false;
        t.columns = names.size();
        t.active = true;
        *this = t;
        return true;
    }
};

// A table cell as a field: "1 275 Hz" is the value "1 275" in "Hz".
Field cellField(const QStringList &cells, int column)
{
    // An empty or absent cell is not given, so needed() reports it missing. A trailing "Hz",
    // "kHz", "dB" or "oct" is split off regardless of case: "1,5 kHz" gives text "1,5" and unit
    // "kHz", which readFilter later multiplies by 1000.
    Field f;
    if (column < 0 || column >= cells.size() || cells.at(column).isEmpty())
        return f;
    f.given = true;
    QString t = cells.at(column);
    static const QRegularExpression unit(QStringLiteral("\\s*(k?Hz|dB|oct)$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = unit.match(t);
    if (m.hasMatch()) {
        f.unit = m.captured(1);
        t.truncate(m.capturedStart());
    }
    f.text = t.trimmed();
    return f;
}

// The type codes of the filter lines, also for the long names a table may use.
QString typeCode(const QString &cell)
{
    // Upper-cases and removes spaces and hyphens, so "Low-Shelf" and "low shelf" both become "LS";
    // an empty cell becomes "NONE", an empty slot, and any other text comes back in its stripped
    // form.
    QString t = cell.trimmed().toUpper();
    t.remove(QLatin1Char(' '));
    t.remove(QLatin1Char('-'));
    static const struct { const char *name; const char *code; } kNames[] = {
        {"PEAK", "PK"}, {"PEAKING", "PK"}, {"PARAMETRIC", "PK"}, {"PARAMETRICEQ", "PK"}, {"LOWSHELF", "LS"},
        {"HIGHSHELF", "HS"}, {"HIGHPASS", "HP"}, {"LOWPASS", "LP"}, {"NOTCH", "NO"}, {"ALLPASS", "AP"},
        {"BANDPASS", "BP"}, {"", "NONE"}};
    for (const auto &n : kNames)
        if (t == QLatin1String(n.name))
            return QLatin1String(n.code);
    return t;
}

// One pass over the lines. With collecting set it only feeds Evidence and opens blocks, and it
// adds no filters and no messages. With collecting cleared it fills out with filters, blocks and
// their preamps, copied channel names and Unused entries.
class Reader
{
public:
    Contents out;
    // The first pass only gathers the file's numbers; the second reads them
    // by the rule they give.
    bool collecting = true;
    Evidence evidence;
    Table table;

    // The catalogue keeps these texts under the class's own name.
    static QString tr(const char *text) { return QCoreApplication::translate("FilterFile::Reader", text); }

    // unused notes a line that is passed over; refuse marks one that makes parse fail.
    void unused(int line, const QString &reason) { out.unused.append({line, reason, false}); }
    void refuse(int line, const QString &reason) { out.unused.append({line, reason, true}); }

    // A field's number by the file's rule; a refusal of the line naming the
    // field otherwise.
    bool value(int line, const Field &f, const QString &name, double *v)
    {
        if (collecting) {
            evidence.add(line, f.text);
            *v = 1.0;
            return true;
        }
        if (f.text.isEmpty()) {
            refuse(line, tr("the %1 is missing").arg(name));
            return false;
        }
        // readNumber accepts the text only when its marks fit the file's NumberFormat.
        if (readNumber(f.text, out.numbers, v))
            return true;
        const NumberParts p = numberParts(f.text);
        const NumberShape s = numberShape(p);
        // An open mark that the format cannot settle gets a message with both readings: "1,275",
        // with nothing else in the file, shows 1.275 and 1275.
        if (s.valid && !s.open.isNull()) {
            bool ok = false;
            const double asDecimal = plainNumber(p, s.open, &ok);
            const double asGroups = plainNumber(p, QChar(), &ok);
            refuse(line, tr("the %1 `%2` could be %3 or %4: nothing else in the file shows whether %5 is its decimal mark")
                             .arg(name, f.shown(), QString::number(asDecimal, 'g', 10), QString::number(asGroups, 'g', 10),
                                  markName(s.open)));
            return false;
        }
        refuse(line, tr("the %1 `%2` could not be read").arg(name, f.shown()));
        return false;
    }

    // A field whose keyword never appeared is missing; the refusal is made only in the reading
    // pass.
    bool needed(int line, const Field &f, const QString &name, double *v)
    {
        if (!f.given) {
            if (!collecting)
                refuse(line, tr("the %1 is missing").arg(name));
            return false;
        }
        return value(line, f, name, v);
    }

    // Turns one filter line or table row into a Filter. NONE slots are skipped without a message,
    // and a missing on word or type is refused. PK, PEQ and MODAL need a frequency, a gain and a Q
    // or a bandwidth; HP and LP take the Butterworth Q, HPQ and LPQ need one, HP1 and LP1 need
    // only a frequency, and IIR must match a first-order section. Other types are noted as unused.
    void readFilter(int line, const QString &onWord, const QString &typeWord, const Values &v)
    {
        const bool on = same(onWord, "ON") || same(onWord, "TRUE") || same(onWord, "YES") || onWord == QLatin1String("1");
        const bool off = same(onWord, "OFF") || same(onWord, "FALSE") || same(onWord, "NO") || onWord == QLatin1String("0");
        const QString type = typeWord.toUpper();
        if (type == QLatin1String("NONE"))
            return; // an empty slot of a REW export: it holds no filter
        if (!on && !off) {
            if (!collecting)
                refuse(line, tr("a filter line without ON or OFF"));
            return;
        }
        if (type.isEmpty()) {
            if (!collecting)
                refuse(line, tr("a filter line without a type"));
            return;
        }
        const QString frequency = tr("frequency");
        Filter f;
        f.line = line;
        f.on = on;
        // parse gives each Reader one block before its first line, so this index is at least 0.
        f.block = out.blocks.size() - 1;
        if (type == QLatin1String("PK") || type == QLatin1String("PEQ") || type == QLatin1String("MODAL")) {
            f.kind = Kind::Peaking;
            if (!needed(line, v.freq, frequency, &f.freq) || !needed(line, v.gain, tr("gain"), &f.gain))
                return;
            if (v.q.given) {
                if (!value(line, v.q, tr("Q"), &f.q))
                    return;
            } else if (v.bw.given) {
                double octaves = 0.0;
                if (!value(line, v.bw, tr("bandwidth"), &octaves))
                    return;
                if (!(octaves > 0.0)) {
                    refuse(line, tr("the bandwidth `%1` is not above 0").arg(v.bw.shown()));
                    return;
                }
                f.q = qOfOctaves(octaves);
            } else {
                // With neither Q nor BW given, needed() refuses the line for its missing Q.
                needed(line, v.q, tr("Q"), &f.q);
                return;
            }
            f.qGiven = true;
        } else if (type == QLatin1String("HP") || type == QLatin1String("LP") || type == QLatin1String("HPQ")
                   || type == QLatin1String("LPQ")) {
            const bool withQ = type.endsWith(QLatin1Char('Q'));
            if (!needed(line, v.freq, frequency, &f.freq) || (withQ && !needed(line, v.q, tr("Q"), &f.q)))
                return;
            f.kind = type.startsWith(QLatin1Char('H')) ? Kind::HighPass : Kind::LowPass;
            if (!withQ)
                f.q = kButterworthQ;
            f.qGiven = withQ;
        } else if (type == QLatin1String("HP1") || type == QLatin1String("LP1")) {
            if (!needed(line, v.freq, frequency, &f.freq))
                return;
            f.kind = type.startsWith(QLatin1Char('H')) ? Kind::HighPass1 : Kind::LowPass1;
        } else if (type == QLatin1String("IIR")) {
            if (!readFirstOrder(line, v, &f)) {
                if (!collecting)
                    unused(line, tr("IIR coefficients: only a first-order high-pass or low-pass is taken"));
                return;
            }
        } else {
            if (!collecting)
                unused(line, unusedTypeReason(type));
            return;
        }
        // The gathering pass stops here: the numbers are recorded, and the range checks below need
        // real values.
        if (collecting)
            return;
        // Example: "Fc 1,2 kHz" in a file whose decimal mark is the comma reads 1.2 and becomes
        // 1200 Hz.
        if (v.freq.unit.compare(QLatin1String("kHz"), Qt::CaseInsensitive) == 0)
            f.freq *= 1000.0;
        if (!(f.freq > 0.0)) {
            refuse(line, tr("the frequency `%1` is not above 0").arg(v.freq.shown()));
            return;
        }
        // For a PK line given by bandwidth, the message shows the BW text, since no Q was written.
        if (f.qGiven && !(f.q > 0.0)) {
            refuse(line, tr("the Q `%1` is not above 0").arg(v.q.given ? v.q.shown() : v.bw.shown()));
            return;
        }
        // A switched-off peaking band is kept with on false, while a switched-off crossover is not
        // taken.
        if (!on && f.kind != Kind::Peaking) {
            unused(line, tr("crossover filter switched off"));
            return;
        }
        out.filters.append(f);
    }

    // Any type starting with LS or HS, whatever follows, gets the shelf message.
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
    bool readFirstOrder(int line, const Values &v, Filter *f)
    {
        // While collecting, the four coefficients only feed Evidence and false is returned; the
        // caller adds no message in that pass.
        if (collecting) {
            for (const QString &c : v.coefficients)
                evidence.add(line, c);
            return false;
        }
        double order = 0.0;
        // Only "Order 1" with exactly four coefficients is tried.
        if (!v.order.given || !readNumber(v.order.text, out.numbers, &order) || order != 1.0 || v.coefficients.size() != 4)
            return false;
        double c[4];
        for (int i = 0; i < 4; ++i)
            if (!readNumber(v.coefficients.at(i), out.numbers, &c[i]))
                return false;
        if (c[2] == 0.0)
            return false;
        // Dividing through by a0 makes a section written with any nonzero a0 comparable with
        // firstOrderSection's a0 = 1 form.
        const double a0 = c[2];
        const double b0 = c[0] / a0;
        const double b1 = c[1] / a0;
        const double a1 = c[3] / a0;
        // |a1| below 1 also keeps 1 − a1 above 0 for the next line.
        if (!(std::fabs(a1) < 1.0))
            return false;
        // Inverts a1 = (k − 1)/(k + 1), then undoes the prewarp of firstOrderSection. Example: a1
        // = 0 gives k = 1, and atan(1) · rate / π puts the corner at a quarter of kFirstOrderRate.
        const double k = (1.0 + a1) / (1.0 - a1);
        const double corner = std::atan(k) * kFirstOrderRate / kPi;
        // The corner alone cannot tell a high-pass from a low-pass; b0 and b1 do, compared within
        // kCoefficientTolerance, and a section matching neither is not taken.
        for (bool high : {true, false}) {
            const FirstOrder s = firstOrderSection(high, corner);
            if (std::fabs(s.b0 - b0) < kCoefficientTolerance && std::fabs(s.b1 - b1) < kCoefficientTolerance) {
                f->kind = high ? Kind::HighPass1 : Kind::LowPass1;
                f->freq = corner;
                return true;
            }
        }
        return false;
    }

    // One row of REW's table-style export.
    void readRow(int number, const QString &line)
    {
        // Cells are matched to the header's columns by index; cells.value gives an empty string
        // for a column the row lacks.
        const QStringList cells = table.cells(line);
        const QString type = typeCode(cells.value(table.type));
        // A shorter row whose type cell is empty or absent reads as NONE and passes to readFilter,
        // which skips it without a message.
        if (cells.size() != table.columns && !(cells.size() < table.columns && type == QLatin1String("NONE"))) {
            // A numbered row, or one with a filter type, is a filter that
            // cannot be read; other text after the table is only not used.
            static const QStringList kTypes{"PK", "PEQ", "MODAL", "HP", "LP", "HPQ", "LPQ", "HP1", "LP1", "LS", "HS", "NO", "AP", "BP"};
            const bool row = (!cells.value(0).isEmpty() && digitsOnly(cells.value(0))) || kTypes.contains(type) || kTypes.contains(typeCode(cells.value(0)));
            if (!collecting && row)
                refuse(number, tr("a table row with %1 values under %2 columns").arg(cells.size()).arg(table.columns));
            else if (!collecting)
                unused(number, tr("not a filter line"));
            return;
        }
        Values v;
        v.freq = cellField(cells, table.freq);
        v.gain = cellField(cells, table.gain);
        v.q = cellField(cells, table.q);
        v.bw = cellField(cells, table.bw);
        // Without an on column, or with an empty cell, the row counts as ON.
        const QString on = table.on >= 0 ? cells.value(table.on) : QStringLiteral("ON");
        readFilter(number, on.isEmpty() ? QStringLiteral("ON") : on, type, v);
    }

    // Takes a line as blank or # comment, then a Filter line, a table row while a table is active,
    // a table header, and finally a "Name: rest" command.
    void readLine(int number, const QString &raw, bool rew, bool *inHeader)
    {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            if (line.isEmpty())
                table.active = false; // a blank line ends a table
            return;
        }
        static const QRegularExpression filterLine(QStringLiteral("^Filter\\s*\\d*\\s*:(.*)$"),
                                                   QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression command(QStringLiteral("^([A-Za-z][A-Za-z0-9 ]*):(.*)$"));
        // Only the gathering pass records the version number as evidence.
        if (collecting && line.startsWith(QLatin1String("Room EQ V"), Qt::CaseInsensitive))
            evidence.addVersion(number, words(line.mid(9)).value(0));
        const QRegularExpressionMatch f = filterLine.match(line);
        if (f.hasMatch()) {
            *inHeader = false;
            // A Filter line ends any active table. After "Filter N:" come the on word, the type
            // and the keyword values: "ON PK Fc 100 Hz Gain -3 dB Q 1.41".
            table.active = false;
            const QStringList tokens = words(f.captured(1));
            readFilter(number, tokens.value(0), tokens.value(1), valuesOf(tokens, 2));
            return;
        }
        if (table.active) {
            readRow(number, line);
            return;
        }
        // A header ends the leading header part, so unknown lines after it are reported as not
        // used instead of passed over.
        if (table.readHeader(line)) {
            *inHeader = false;
            return;
        }
        const QRegularExpressionMatch c = command.match(line);
        const QString name = c.hasMatch() ? c.captured(1).trimmed() : QString();
        const QString rest = c.hasMatch() ? c.captured(2).trimmed() : QString();
        // The level is read like any filter value, so it also counts as evidence; i starts at -1
        // so that fieldAfter takes the first word.
        if (same(name, "Preamp")) {
            const QStringList t = words(rest);
            int i = -1;
            const Field level = fieldAfter(t, &i);
            double dB = 0.0;
            if (!needed(number, level, tr("preamp level"), &dB))
                return;
            // The current Channel block, or the unnamed one parse adds first.
            Block &b = out.blocks.last();
            b.hasPreamp = true;
            b.preamp += dB; // Equalizer APO adds up the preamps of a block
            return;
        }
        // Each Channel line opens a new block in both passes; later filters and preamps attach to
        // it.
        if (same(name, "Channel")) {
            Block b;
            b.line = number;
            b.channels = words(rest);
            out.blocks.append(b);
            return;
        }
        // What follows only produces messages or copied names, so the gathering pass stops here.
        if (collecting)
            return;
        if (same(name, "Copy")) {
            // "Copy: L2=L R2=0.5*R": the channels left of each "=" are made.
            for (const QString &w : words(rest)) {
                // Example: "L2=L R2=0.5*R" records L2 and R2, each once, compared regardless of
                // case.
                const QString target = w.section(QLatin1Char('='), 0, 0).trimmed();
                if (w.contains(QLatin1Char('=')) && !target.isEmpty() && !out.copied.contains(target, Qt::CaseInsensitive))
                    out.copied << target;
            }
            unused(number, tr("Copy: the unit has no channels made by copying"));
            return;
        }
        if (same(name, "Delay")) {
            unused(number, tr("delay: set it on the channel's strip"));
            return;
        }
        if (same(name, "Include")) {
            unused(number, tr("Include: %1 is not read here; import that file by itself").arg(rest));
            return;
        }
        if (same(name, "GraphicEQ")) {
            unused(number, tr("GraphicEQ: a curve of points, not filters the unit's bands take"));
            return;
        }
        // REW's header: program, date, notes, equaliser and measurement name.
        if (rew && *inHeader)
            return;
        // Any other line is noted as unused, named by its command word when it has one.
        if (!name.isEmpty())
            unused(number, tr("%1: not a filter").arg(name));
        else
            unused(number, tr("not a filter line"));
    }
};

// Decided by the first line that marks a layout: a header line of the Format::Rew kind says yes,
// while a Filter, Preamp or Channel line reached first says no. A file with neither is taken as
// Format::Apo.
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

// Example: a corner at a quarter of kFirstOrderRate gives k = 1, a1 = 0 and b0 = 0.5, with b1 =
// −0.5 for a high-pass and +0.5 for a low-pass.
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

// The size and binary checks come before any splitting, and the layout and NumberFormat are fixed
// before the reading pass, so every line is read by the same rule.
ReadResult parse(const QByteArray &bytes)
{
    ReadResult r;
    // readFile reads one byte beyond kMaxBytes, so a file just over the limit lands here.
    if (bytes.size() > kMaxBytes) {
        r.error = tr("The file is larger than 1 MB: it is not a filter file.");
        return r;
    }
    const QString text = decode(bytes);
    if (binaryText(text)) {
        r.error = tr("The file is not text: it is not a filter file.");
        return r;
    }
    // Split on LF only; a CR left at a line's end is removed by trimmed() in readLine and
    // looksLikeRew.
    const QStringList lines = text.split(QLatin1Char('\n'));
    const Format format = looksLikeRew(lines) ? Format::Rew : Format::Apo;
    // First the file's numbers, then the file read by the rule they give.
    QVector<Unused> conflicts;
    NumberFormat numbers;
    {
        Reader gather;
        gather.out.blocks.append(Block());
        bool inHeader = true;
        for (int i = 0; i < lines.size(); ++i)
            gather.readLine(i + 1, lines.at(i), format == Format::Rew, &inHeader);
        numbers = gather.evidence.decide(&conflicts);
    }
    Reader reader;
    reader.collecting = false;
    reader.out.format = format;
    reader.out.numbers = numbers;
    reader.out.blocks.append(Block());
    bool inHeader = true;
    for (int i = 0; i < lines.size(); ++i)
        reader.readLine(i + 1, lines.at(i), format == Format::Rew, &inHeader);
    r.contents = reader.out;
    // Conflicts from decide() join the reading pass's entries, and all are sorted by line;
    // stable_sort keeps entries of one line in the order they were added.
    r.contents.unused += conflicts;
    std::stable_sort(r.contents.unused.begin(), r.contents.unused.end(),
                     [](const Unused &a, const Unused &b) { return a.line < b.line; });
    QVector<Unused> refusing;
    for (const Unused &u : std::as_const(r.contents.unused))
        if (u.refuses)
            refusing.append(u);
    // Any refusing entry fails the whole parse, and the message cites the first by line; the
    // contents are still returned with the error.
    if (!refusing.isEmpty()) {
        r.error = refusing.size() == 1
                      ? tr("The file cannot be read whole: %1.").arg(describe(refusing.first()))
                      : tr("The file cannot be read whole: %1 lines cannot be read, the first: %2.")
                            .arg(refusing.size())
                            .arg(describe(refusing.first()));
        return r;
    }
    // A file holding only unused lines still reads, but gives nothing to apply, and that fails
    // too.
    if (r.contents.filters.isEmpty()) {
        r.error = tr("The file holds no filter the unit can take.");
        return r;
    }
    r.ok = true;
    return r;
}

// A settled decimal mark must be in format.decimal and a settled group mark in format.groups. An
// open mark is read as decimal only when format.decimal is exactly that mark, as grouping when the
// format lists it, and refused otherwise. Example: with decimal ',' and groups '.', "1.275" reads
// 1275 and "12,5" reads 12.5.
bool readNumber(const QString &text, const NumberFormat &format, double *value)
{
    const NumberParts p = numberParts(text);
    const NumberShape s = numberShape(p);
    if (!s.valid)
        return false;
    QChar decimal = s.decimal;
    if (!s.open.isNull()) {
        if (format.decimal == QString(s.open))
            decimal = s.open;
        else if (!format.groups.contains(s.open))
            return false;
    }
    if (!decimal.isNull() && !format.decimal.contains(decimal))
        return false;
    if (!s.group.isNull() && !format.groups.contains(s.group))
        return false;
    bool ok = false;
    const double v = plainNumber(p, decimal, &ok);
    if (!ok)
        return false;
    *value = v;
    return true;
}

// Open and read failures are reported with the file's error text; otherwise the bytes go to parse
// as they are.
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

// Formats "line N: reason"; describeAll does the same for every entry, in order.
QString describe(const Unused &unused)
{
    return tr("line %1: %2").arg(unused.line).arg(unused.reason);
}

QStringList describeAll(const Contents &contents)
{
    QStringList out;
    for (const Unused &u : contents.unused)
        out << describe(u);
    return out;
}

} // namespace FilterFile
