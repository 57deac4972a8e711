#pragma once

// Reads the filter texts measurement programs exchange: Room EQ Wizard's
// filter-settings export and Equalizer APO's configuration. Both share the
// filter line ("Filter  1: ON  PK  Fc 7515 Hz  Gain -9.7 dB  Q 1.00"); which
// one a text is comes from its content. Read line by line and tolerant of
// what real files hold (decimal commas, OFF, empty slots, comments); every
// line that is not used is kept with its number and the reason.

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
};

struct Contents
{
    Format format = Format::Apo;
    QVector<Block> blocks;
    QVector<Filter> filters;
    QVector<Unused> unused;
};

struct ReadResult
{
    bool ok = false;
    QString error;          // one line, when the text is refused
    Contents contents;
};

// Refuses (ok false, one message) a binary text, one over kMaxBytes and one
// with no usable filter.
ReadResult parse(const QByteArray &bytes);
ReadResult readFile(const QString &path);

// "line 9: low shelf: the unit's bands are peaking filters"
QString describe(const Unused &unused);

// The coefficients of the first-order section a file carries as an IIR line,
// and the corner they came from, at the rate they are written for.
constexpr double kFirstOrderRate = 48000.0;
struct FirstOrder
{
    double b0 = 1.0, b1 = 0.0, a0 = 1.0, a1 = 0.0;
};
FirstOrder firstOrderSection(bool highPass, double corner);

} // namespace FilterFile
