#pragma once

// Reads the filter texts measurement programs exchange: Room EQ Wizard's
// filter-settings export and Equalizer APO's configuration. Both share the
// filter line ("Filter  1: ON  PK  Fc 7515 Hz  Gain -9.7 dB  Q 1.00"); REW
// also writes a table (a header row naming the columns, then one row per
// filter). Which one a text is comes from its content. Every line that is
// not used is kept with its number and the reason.
//
// Numbers are read as the file's own locale writes them: the whole file
// decides which mark is the decimal mark and which groups thousands (a
// comma, a dot, a space, a no-break space or an apostrophe), from numbers
// only one reading fits ("2,50", "1.275,5", "1 275", REW's "Room EQ V5,01").
// A number that the file's evidence leaves open ("1.000" in a file with no
// other decimal) is not guessed: the file is refused, naming the line. A
// filter line of a type the unit takes whose values cannot be read refuses
// the whole file too, so that nothing of a half-read file reaches a unit.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace FilterFile {

// Files larger than this are not filter texts.
constexpr qint64 kMaxBytes = 1024 * 1024;

enum class Format { Rew, Apo };

enum class Kind {
    Peaking,
    HighPass,       // second-order; q is 0.7071 for a plain HP
    LowPass,
    HighPass1,      // first-order, written as a first-order IIR section
    LowPass1,
};

struct Filter
{
    int line = 0;           // 1-based
    Kind kind = Kind::Peaking;
    bool on = true;
    double freq = 0.0;      // Hz
    double gain = 0.0;      // dB
    double q = 0.0;
    bool qGiven = false;    // HPQ/LPQ (and a peaking filter's Q or BW)
    int block = 0;          // index into Contents::blocks
};

// A "Channel:" block of an APO file; block 0 is what comes before the first
// one (and the whole of a REW file), named by no channel.
struct Block
{
    int line = 0;
    QStringList channels;   // as written: "1", "L", "SUB", "all"
    bool hasPreamp = false;
    double preamp = 0.0;    // dB
};

struct Unused
{
    int line = 0;
    QString reason;
    bool refuses = false;   // a line that cannot be read: the file is refused
};

// How the file writes its numbers.
struct NumberFormat
{
    // '.' or ','; both when the file writes each and groups with neither
    // (a hand-edited file), no mark when it writes no decimal at all.
    QString decimal;
    QString groups;         // the marks that group thousands in this file
};

struct Contents
{
    Format format = Format::Apo;
    NumberFormat numbers;
    QVector<Block> blocks;
    QVector<Filter> filters;
    QVector<Unused> unused; // in line order
    // Channels Equalizer APO makes with "Copy: L2=L": names no unit has.
    QStringList copied;
};

struct ReadResult
{
    bool ok = false;
    QString error;          // one line, when the text is refused
    // Also on a refusal, as far as the text was read: every line not used,
    // those that refuse it among them.
    Contents contents;
};

// Refuses (ok false, one message) a binary text, one over kMaxBytes, one
// with a filter line that cannot be read, one whose numbers can be read in
// two ways and one with no usable filter.
ReadResult parse(const QByteArray &bytes);
ReadResult readFile(const QString &path);

// The number `text` as the format reads it; false for a text that is no
// number in that format (or one that the format leaves open).
bool readNumber(const QString &text, const NumberFormat &format, double *value);

// "line 9: low shelf: the unit's bands are peaking filters"
QString describe(const Unused &unused);
// Every unused line of the contents, described, in line order.
QStringList describeAll(const Contents &contents);

// The coefficients of the first-order section a file carries as an IIR line,
// and the corner they came from, at the rate they are written for.
constexpr double kFirstOrderRate = 48000.0;
struct FirstOrder
{
    double b0 = 1.0, b1 = 0.0, a0 = 1.0, a1 = 0.0;
};
FirstOrder firstOrderSection(bool highPass, double corner);

} // namespace FilterFile
