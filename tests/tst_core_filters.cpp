// Filter texts of REW and Equalizer APO: what the reader takes from real-
// looking files, what an import does to a channel, the export read back, the
// crossover cascades against the drawn response, and the graphic EQ fit.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

#include "link/dspdevice.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/filterexport.h"
#include "model/filterfile.h"
#include "model/filterimport.h"
#include "model/geqfit.h"
#include "model/outputchannel.h"
#include "model/response.h"
#include "unitdata/dspconfig.h"

using FilterFile::Kind;

namespace {

// Each test function (and each data row) gets a fresh set of these three objects. Members are
// built in declaration order, so the session exists before the model that takes its address, and
// the model is destroyed first.
struct Rig
{
    DevManager registry;
    DSPDevice session;
    DataManager model{&session};
};

// One filter as "P on 100 -3 1.41" (kind letter: P peaking, H/L high/low-pass,
// h/l first-order).
QString filterText(const FilterFile::Filter &f)
{
    // The final branch takes every remaining kind, so any kind other than the four named above
    // prints as 'l'.
    const char kind = f.kind == Kind::Peaking ? 'P' : f.kind == Kind::HighPass ? 'H' : f.kind == Kind::LowPass ? 'L'
                      : f.kind == Kind::HighPass1                               ? 'h'
                                                                                : 'l';
    // The multi-argument arg() fills %3 to %5 in one call and the int fills %6. 'g' drops trailing
    // zeros: a peaking filter that is on, at 7515 Hz, -9.7 dB, Q 1.00, block 0, gives "P 7515 -9.7
    // 1 b0". An off filter adds " off" right after the letter.
    return QStringLiteral("%1%2 %3 %4 %5 b%6")
        .arg(QLatin1Char(kind))
        .arg(f.on ? QString() : QStringLiteral(" off"))
        .arg(QString::number(f.freq, 'g', 6), QString::number(f.gain, 'g', 4), QString::number(f.q, 'g', 4))
        .arg(f.block);
}

// Holds a header, notes and filter slots from the 10th line on. Slot 3 gives a bandwidth in
// octaves and a comma decimal, slot 4 is a Modal line with a trailing T60 field, and slots 5 and 7
// are None. readsFiles expects only the LS slot, the text's 15th line, to be reported.
const char kRewExport[] =
    "Filter Settings file\n"
    "\n"
    "Room EQ V5.20.13\n"
    "Dated: 12-Mar-2024 21:14:07\n"
    "\n"
    "Notes:door woofer left\n"
    "\n"
    "Equaliser: Generic\n"
    "FL woofer 1m MLS\n"
    "Filter  1: ON  PK       Fc    7515 Hz  Gain  -9.7 dB  Q  1.00\n"
    "Filter  2: OFF PK       Fc     120 Hz  Gain   3.0 dB  Q  4.00\n"
    "Filter  3: ON  PEQ      Fc   1250 Hz  Gain  -4,7 dB  BW Oct 0.167\n"
    "Filter  4: ON  Modal    Fc    47.5 Hz  Gain  -8.0 dB  Q  12.0  T60 target 300 ms\n"
    "Filter  5: ON  None\n"
    "Filter  6: ON  LS       Fc     100 Hz  Gain   4.0 dB\n"
    "Filter  7: ON  None\n";

// CRLF line endings, a Preamp and a Device line, and two Channel blocks whose filters carry blocks
// 1 and 2. It mixes numbered and bare "Filter:" lines, a kHz value with a comma decimal, and
// shelf, notch and delay lines. readsFiles expects the 3rd, 7th, 8th, 11th and 12th lines to be
// reported.
const char kApoConfig[] =
    "# door speakers, two channels\r\n"
    "Preamp: -6.5 dB\r\n"
    "Device: Speakers\r\n"
    "Channel: 1\r\n"
    "Filter 1: ON PK Fc 63 Hz Gain -5 dB Q 2\r\n"
    "Filter: ON HPQ Fc 80 Hz Q 0.5\r\n"
    "Filter 3: ON LSC 12dB Fc 200 Hz Gain 3 dB\r\n"
    "Delay: 1.5 ms\r\n"
    "Channel: 2\r\n"
    "Filter: ON PK Fc 2,5 kHz Gain 2 dB Q 3\r\n"
    "Filter: ON HS Fc 8000 Hz Gain -2 dB\r\n"
    "Filter: ON NO Fc 300 Hz\r\n"
    "Filter: ON LP Fc 4000 Hz\r\n";

// Returns the text as UTF-16 after the FF FE byte-order mark. size() counts UTF-16 code units, so
// size() * 2 is the byte count of the appended data.
QByteArray utf16(const char *text)
{
    const QString s = QString::fromUtf8(text);
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
    return out;
}

// The analogue magnitude (dB) of a cascade of sections at f.
double sectionsDb(bool highPass, const QVector<Response::Section> &sections, double corner, double f)
{
    // Adding the dB values of the sections is the same as multiplying their magnitudes, so the sum
    // is the magnitude of the whole cascade.
    double sum = 0.0;
    for (const Response::Section &s : sections) {
        // Each section sits at the corner shifted by its scale, divided for a high-pass and
        // multiplied for a low-pass.
        const double at = highPass ? corner / s.scale : corner * s.scale;
        // x is the frequency normalised so that a high-pass is evaluated as the low-pass
        // prototype: x < 1 is the passband for a low-pass and x > 1 for a high-pass.
        const double x = highPass ? at / f : f / at;
        // At x = 1 a first-order section gives -3.01 dB and a second-order one gives 20·log10(Q).
        // For example Q 0.7071 gives -3.01 dB and Q 0.5 gives -6.02 dB.
        if (s.order == 1)
            sum += -10.0 * std::log10(1.0 + x * x);
        else
            sum += -10.0 * std::log10((1.0 - x * x) * (1.0 - x * x) + x * x / (s.q * s.q));
    }
    return sum;
}

// A reference for the fit: coordinate descent of the same objective, each
// gain by golden-section search within the range, until nothing moves.
QVector<double> referenceFit(const QVector<GeqFit::Band> &bands, const QVector<double> &grid, const QVector<double> &target)
{
    // part[k][i] holds band k's dB at grid point i for its current gain, and sum[i] holds the
    // total over all bands. Both start at zero because every gain starts at 0 dB.
    const int n = bands.size();
    QVector<double> gains(n, 0.0);
    QVector<QVector<double>> part(n, QVector<double>(grid.size(), 0.0));
    QVector<double> sum(grid.size(), 0.0);
    // A zero gain returns 0 dB without building a biquad, matching the zeros that part starts
    // with.
    auto bandAt = [&](int k, double g, int i) {
        return g == 0.0 ? 0.0
                        : Response::biquadDb(Response::peakingBiquad(bands[k].freq, g, bands[k].q),
                                             Response::sampleRate(bands[k].freq), grid[i]);
    };
    // At most 60 sweeps. Each sweep optimises the bands one at a time, holding the others fixed,
    // and the loop stops early once no gain moves by 1e-3 dB or more.
    for (int sweep = 0; sweep < 60; ++sweep) {
        double moved = 0.0;
        for (int k = 0; k < n; ++k) {
            auto cost = [&](double g) {
                double c = 0.0;
                for (int i = 0; i < grid.size(); ++i) {
                    // Swaps band k's current contribution for its contribution at trial gain g, so
                    // the cost is the squared error of the whole sum with only that band changed.
                    const double e = sum[i] - part[k][i] + bandAt(k, g, i) - target[i];
                    c += e * e;
                }
                return c;
            };
            // Golden-section search over the gain range. a and b sit at about 38% and 62% of the
            // interval. Each step keeps the side with the lower cost and reuses one evaluation,
            // shrinking the interval by 0.618.
            double lo = -18.0, hi = 12.0;
            const double r = (std::sqrt(5.0) - 1.0) / 2.0;
            double a = hi - r * (hi - lo), b = lo + r * (hi - lo);
            double ca = cost(a), cb = cost(b);
            // From 30 dB wide down to 1e-4 takes about 27 steps, since 0.618^27 · 30 ≈ 7e-5.
            while (hi - lo > 1e-4) {
                if (ca < cb) {
                    hi = b; b = a; cb = ca; a = hi - r * (hi - lo); ca = cost(a);
                } else {
                    lo = a; a = b; ca = cb; b = lo + r * (hi - lo); cb = cost(b);
                }
            }
            // The search narrows towards an edge but never reaches it, so both limits are tried
            // too. A band whose best gain lies beyond the range then sits exactly on -18 or 12.
            double g = (lo + hi) / 2.0;
            for (double edge : {-18.0, 12.0})
                if (cost(edge) < cost(g))
                    g = edge;
            // Records the largest change of any band in this sweep, which the stop test below
            // compares against 1e-3.
            moved = std::max(moved, std::fabs(g - gains[k]));
            gains[k] = g;
            // Adds the difference to sum instead of recomputing it, which keeps sum equal to the
            // total of all parts after every band.
            for (int i = 0; i < grid.size(); ++i) {
                const double v = bandAt(k, g, i);
                sum[i] += v - part[k][i];
                part[k][i] = v;
            }
        }
        if (moved < 1e-3)
            break;
    }
    return gains;
}

// The root-mean-square difference in dB between the bands' summed response at the given gains and
// the target, over every grid point.
double rmsError(const QVector<GeqFit::Band> &bands, const QVector<double> &gains, const QVector<double> &grid,
                const QVector<double> &target)
{
    double s = 0.0;
    for (int i = 0; i < grid.size(); ++i) {
        const double e = GeqFit::bandsDb(bands, gains, grid[i]) - target[i];
        s += e * e;
    }
    return std::sqrt(s / grid.size());
}

} // namespace

// Checks the filter-file reader, the import plan and its application to the model, the export read
// back, the crossover cascades and the graphic EQ fit, each against a fresh Rig.
class TestFilters : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls this before every test function and every data row, so no test sees another's
    // edits.
    void init();
    void cleanup();

    void readsFiles_data();
    void readsFiles();
    void refusesFiles_data();
    void refusesFiles();
    void refusalListsEveryLine();
    void readNumberByTheFileRule_data();
    void readNumberByTheFileRule();

    void peqImportFillsBandsInFileOrder();
    void importLimitsAndReports();
    void importIsOneEditAndPlanErrorsChangeNothing();
    void preampOnlyWhenAsked();
    void crossoverLines_data();
    void crossoverLines();
    void crossoverOnlyWhenAsked_data();
    void crossoverOnlyWhenAsked();
    void allMapsChannelBlocks_data();
    void allMapsChannelBlocks();
    void linkedChannelGetsItAlone();

    void cascadesDrawTheCrossover();
    void exportReadsBackIntoAnotherChannel_data();
    void exportReadsBackIntoAnotherChannel();
    void exportFileIsWrittenWhole();

    void geqFitMatchesReference_data();
    void geqFitMatchesReference();
    void geqImportKeepsFrequenciesAndReportsError();

private:
    // Owned here; init creates it and cleanup destroys it.
    std::unique_ptr<Rig> rig;
    // Parses the text and plans an import into the given channel. A refused parse only logs a
    // warning and still plans from whatever contents the reader returned, so the plan's own checks
    // decide what the test sees.
    FilterImport::Plan planFor(const QByteArray &text, int channel, FilterImport::Options options = {})
    {
        const FilterFile::ReadResult r = FilterFile::parse(text);
        if (!r.ok)
            qWarning("refused: %s", qPrintable(r.error));
        return FilterImport::plan(r.contents, rig->model, channel, options);
    }
};

void TestFilters::init()
{
    rig = std::make_unique<Rig>();
}

void TestFilters::cleanup()
{
    rig.reset();
}

// Columns: the raw bytes, whether the reader classes the text as a REW file, the filters in file
// order as filterText strings, and the 1-based numbers of the lines reported as not used.
void TestFilters::readsFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("rew");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QList<int>>("unusedLines");

    // BW Oct 0.167 is Q 8.651; None slots take nothing; the LS line is reported.
    QTest::newRow("REW export") << QByteArray(kRewExport) << true
                                << QStringList{"P 7515 -9.7 1 b0", "P off 120 3 4 b0", "P 1250 -4.7 8.634 b0",
                                               "P 47.5 -8 12 b0"}
                                << QList<int>{15};
    // Filters before the first Channel line would carry b0; here they carry b1 and b2 from the two
    // Channel lines. An HPQ keeps its Q, an LP without one gets 0.7071, and "2,5 kHz" becomes
    // 2500.
    QTest::newRow("APO with blocks") << QByteArray(kApoConfig) << false
                                     << QStringList{"P 63 -5 2 b1", "H 80 0 0.5 b1", "P 2500 2 3 b2", "L 4000 0 0.7071 b2"}
                                     << QList<int>{3, 7, 8, 11, 12};
    // The same text decoded from UTF-16 must yield exactly what the 8-bit version does.
    QTest::newRow("APO saved as UTF-16") << utf16(kApoConfig) << false
                                         << QStringList{"P 63 -5 2 b1", "H 80 0 0.5 b1", "P 2500 2 3 b2", "L 4000 0 0.7071 b2"}
                                         << QList<int>{3, 7, 8, 11, 12};
    // A lone filter line in REW syntax without the header is not classed as a REW file.
    QTest::newRow("REW file without header, one line") << QByteArray("Filter 1: ON PK Fc 100 Hz Gain 2 dB Q 1\n") << false
                                                       << QStringList{"P 100 2 1 b0"} << QList<int>{};
    // An unknown filter type and a line that is not a filter are both reported, while the readable
    // filter after them is still taken.
    QTest::newRow("unknown type and other lines reported")
        << QByteArray("Filter: ON XYZ Fc 100 Hz\n"
                      "garbage\n"
                      "Filter: ON PK Fc 200 Hz Gain -1 dB Q 0.5\n")
        << false << QStringList{"P 200 -1 0.5 b0"} << QList<int>{1, 2};
    // Include and GraphicEQ lines are reported as not used; the reader neither follows the include
    // nor reads the graphic curve.
    QTest::newRow("APO Include and GraphicEQ lines reported")
        << QByteArray("Include: autoeq.txt\nGraphicEQ: 20 -3; 40 -2\nFilter: ON PK Fc 200 Hz Gain -1 dB Q 0.5\n") << false
        << QStringList{"P 200 -1 0.5 b0"} << QList<int>{1, 2};
    // Numbers as the file's locale writes them.
    QTest::newRow("German REW: comma decimals, dot thousands")
        << QByteArray("Filter Settings file\n\nRoom EQ V5,01\nDated: 12.03.2024 21:14:07\n\nNotes:T\xc3\xbcr links\n\n"
                      "Equaliser: Generic\nT\xc3\xbcr links 1m\n"
                      "Filter  1: ON  PK       Fc   1.000 Hz  Gain  -3,0 dB  Q  2,50\n"
                      "Filter  2: ON  PK       Fc   63,5 Hz  Gain  -6,5 dB  Q  4,00\n"
                      "Filter  3: ON  LP       Fc   8.000 Hz\n"
                      "Filter  4: ON  PK       Fc   12.500 Hz  Gain  2,0 dB  Q  1,000\n")
        << true << QStringList{"P 1000 -3 2.5 b0", "P 63.5 -6.5 4 b0", "L 8000 0 0.7071 b0", "P 12500 2 1 b0"} << QList<int>{};
    // The comma in the version line is the only cue that a comma is the decimal mark, so "1.000"
    // is read as 1000. refusesFiles shows the same "1.000" refused when no cue exists.
    QTest::newRow("German REW: only the version tells")
        << QByteArray("Room EQ V5,01\nFilter  1: ON  PK  Fc 1.000 Hz  Gain -3 dB  Q 2\n") << true
        << QStringList{"P 1000 -3 2 b0"} << QList<int>{};
    // A no-break space and a plain space both group thousands here, the comma is the decimal mark,
    // and so "Q 1,000" is 1.
    QTest::newRow("Norwegian: no-break space and space thousands")
        << QByteArray("Filter  1: ON  PK  Fc 1\xc2\xa0""275 Hz  Gain -4,5 dB  Q 3,0\n"
                      "Filter  2: ON  PK  Fc 2 500 Hz  Gain 1 dB  Q 2\n"
                      "Filter  3: ON  PK  Fc 12 500,5 Hz  Gain 1 dB  Q 2\n"
                      "Filter  4: ON  PK  Fc 63 Hz  Gain -2 dB  Q 1,000\n")
        << false << QStringList{"P 1275 -4.5 3 b0", "P 2500 1 2 b0", "P 12500.5 1 2 b0", "P 63 -2 1 b0"} << QList<int>{};
    // An ASCII apostrophe and a right single quote both group thousands. A dot after a group mark
    // can only be the decimal, so "Q 1.000" reads 1.
    QTest::newRow("Swiss: apostrophe thousands, dot decimals")
        << QByteArray("Filter: ON PK Fc 1'275.5 Hz Gain -3 dB Q 1.000\nFilter: ON PK Fc 10\xe2\x80\x99""000 Hz Gain 2 dB Q 2\n")
        << false << QStringList{"P 1275.5 -3 1 b0", "P 10000 2 2 b0"} << QList<int>{};
    // The dot in "-3.0" makes the dot the decimal mark, so the comma in "1,275" groups thousands.
    QTest::newRow("English: comma thousands")
        << QByteArray("Filter: ON PK Fc 1,275 Hz Gain -3.0 dB Q 2.00\n") << false << QStringList{"P 1275 -3 2 b0"}
        << QList<int>{};
    // The header row names the columns, and "False" under Enabled gives an off filter. The LS row,
    // the text's 10th line, is reported, while the None row with empty cells is neither taken nor
    // reported.
    QTest::newRow("REW table, tabs")
        << QByteArray("Filter Settings file\n\nRoom EQ V5.31.1\nDated: 12-Mar-2024 21:14:07\n\nEqualiser: Generic\n"
                      "Number\tEnabled\tControl\tType\tFrequency (Hz)\tGain (dB)\tQ\n"
                      "1\tTrue\tAuto\tPK\t63.5\t-6.0\t4.000\n"
                      "2\tFalse\tManual\tPK\t1,275.0\t3.0\t1.000\n"
                      "3\tTrue\tAuto\tLS\t100.0\t3.0\t0.707\n"
                      "4\tTrue\tAuto\tNone\t\t\t\n")
        << true << QStringList{"P 63.5 -6 4 b0", "P off 1275 3 1 b0"} << QList<int>{10};
    // Space-separated cells. The comma in the version line makes "1.000" 1000, and the LS row on
    // the 4th line is reported.
    QTest::newRow("REW table, German, blanks")
        << QByteArray("Room EQ V5,31\nNumber Enabled Type Frequency Gain Q\n"
                      "1 True PK 1.000 -3,0 2,50\n2 True LS 100 3 0,7\n")
        << true << QStringList{"P 1000 -3 2.5 b0"} << QList<int>{4};
    // A table without the REW header is not classed as REW, and free text after the table is
    // reported.
    QTest::newRow("REW table, text after it") << QByteArray("Type\tFrequency\tGain\tQ\nPK\t100\t-3\t2\nmade by hand\n") << false
                                              << QStringList{"P 100 -3 2 b0"} << QList<int>{3};
    // Semicolons separate cells, and a cell may carry its unit, with kHz scaled to Hz.
    QTest::newRow("REW table, semicolons, units in cells")
        << QByteArray("Type;Frequency;Gain;Q\nPK;2,5 kHz;-3 dB;2\n")
        << false << QStringList{"P 2500 -3 2 b0"} << QList<int>{};
    // The reader turns the coefficient list into a first-order high-pass at 80 Hz, printed with
    // zero gain and Q.
    QTest::newRow("first-order IIR as the export writes it")
        << QByteArray("Filter: ON IIR Order 1 Coefficients 0.994791237659 -0.994791237659 1 -0.989582475319\n") << false
        << QStringList{"h 80 0 0 b0"} << QList<int>{};
}

// Beyond the filters it checks the REW classification and that every reported line carries a
// non-empty reason.
void TestFilters::readsFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, rew);
    QFETCH(QStringList, filters);
    QFETCH(QList<int>, unusedLines);
    const FilterFile::ReadResult r = FilterFile::parse(text);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.contents.format == FilterFile::Format::Rew, rew);
    QStringList got;
    for (const FilterFile::Filter &f : r.contents.filters)
        got << filterText(f);
    QCOMPARE(got, filters);
    QList<int> lines;
    for (const FilterFile::Unused &u : r.contents.unused) {
        lines << u.line;
        QVERIFY(!u.reason.isEmpty());
    }
    QCOMPARE(lines, unusedLines);
}

// The error column is a substring that the refusal text must contain.
void TestFilters::refusesFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    // One valid filter line followed by kMaxBytes + 1 spaces, so the size limit alone causes the
    // refusal.
    QByteArray huge(FilterFile::kMaxBytes + 1, ' ');
    huge.prepend("Filter: ON PK Fc 100 Hz Gain 2 dB Q 1\n");
    // A valid line followed by 64 NUL bytes, refused as not text even though it holds a readable
    // filter.
    QByteArray binary("Filter: ON PK Fc 100 Hz Gain 2 dB Q 1\n");
    binary.append(QByteArray(64, '\0'));
    QTest::newRow("empty") << QByteArray() << "no filter";
    QTest::newRow("only shelves and comments")
        << QByteArray("# tone\nFilter: ON LS Fc 100 Hz Gain 3 dB\nFilter: ON HSC 6dB Fc 9000 Hz Gain 2 dB\n") << "no filter";
    QTest::newRow("only empty slots") << QByteArray("Filter Settings file\nFilter  1: ON  None\n") << "no filter";
    QTest::newRow("binary") << binary << "not text";
    // With nothing else in the file to tell the decimal mark, a dot followed by three digits is
    // refused rather than guessed.
    QTest::newRow("a dot that could be either")
        << QByteArray("Filter: ON PK Fc 1.000 Hz Gain -3 dB Q 2\n")
        << "line 1: the frequency `1.000 Hz` could be 1 or 1000: nothing else in the file shows whether a dot is its decimal mark";
    QTest::newRow("comma decimal and comma thousands")
        << QByteArray("Filter: ON PK Fc 1,275.5 Hz Gain -3 dB Q 2\nFilter: ON PK Fc 100 Hz Gain -3,5 dB Q 2\n")
        << "line 2: `1,275.5` on line 1 groups thousands with a comma, and `-3,5` on line 2 writes it as the decimal mark";
    // A blank inside a number is accepted only when it separates groups of three digits.
    QTest::newRow("blank in a number that groups nothing")
        << QByteArray("Filter: ON PK Fc 100 Hz Gain -3 dB Q 2\nFilter: ON PK Fc 1 27 Hz Gain -3 dB Q 2\n")
        << "line 2: the frequency `1 27 Hz` could not be read";
    QTest::newRow("gain glued to its unit")
        << QByteArray("Filter: ON PK Fc 100 Hz Gain -3dB Q 2\n") << "line 1: the gain `-3dB` could not be read";
    // A table row needs a value under every header column.
    QTest::newRow("table row short of a column")
        << QByteArray("Type\tFrequency\tGain\tQ\nPK\t100\t-3\n") << "line 2: a table row with 3 values under 4 columns";
    QTest::newRow("over 1 MB") << huge << "1 MB";
}

// readFile on a path that cannot be opened must also fail; this is checked again on every row.
void TestFilters::refusesFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const FilterFile::ReadResult r = FilterFile::parse(text);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(error), qPrintable(r.error));
    QVERIFY(!FilterFile::readFile(QStringLiteral("/nonexistent/filters.txt")).ok);
}

void TestFilters::refusalListsEveryLine()
{
    // A file with readable filters and unreadable ones is refused whole; the
    // refusal names each line and its field, as an import names lines not used.
    const QByteArray text("Filter: ON PK Fc x Hz Gain 2 dB Q 1\n"
                          "Filter: ON PK Fc 100 Hz Gain 2 dB\n"
                          "Filter: PK Fc 100 Hz Gain 2 dB Q 1\n"
                          "Filter: ON PK Fc 0 Hz Gain 2 dB Q 1\n"
                          "Filter: ON LS Fc 100 Hz Gain 2 dB\n"
                          "Filter: ON PK Fc 200 Hz Gain -1 dB Q 0.5\n"
                          "Filter: ON HPQ Fc 80 Hz Q\n");
    const FilterFile::ReadResult r = FilterFile::parse(text);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QStringLiteral("5 lines cannot be read, the first: line 1: the frequency `x Hz` could not be read")),
             qPrintable(r.error));
    const QStringList want{"line 1: the frequency `x Hz` could not be read", "line 2: the Q is missing",
                           "line 3: a filter line without ON or OFF", "line 4: the frequency `0 Hz` is not above 0",
                           "line 5: low shelf: the unit's bands are peaking filters", "line 7: the Q is missing"};
    QCOMPARE(FilterFile::describeAll(r.contents), want);
}

// decimal lists the characters accepted as the decimal mark (".," either, empty none known);
// groups lists the accepted thousands marks.
void TestFilters::readNumberByTheFileRule_data()
{
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("groups");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value"); // NaN: not a number in that format
    // NaN marks a row that must be refused. It is compared through std::isnan because NaN never
    // equals itself.
    const double no = std::nan("");
    QTest::newRow("dot decimal") << "." << "," << "1.000" << 1.0;
    QTest::newRow("dot decimal, comma thousands") << "." << "," << "1,000" << 1000.0;
    QTest::newRow("comma decimal, dot thousands") << "," << "." << "1.000" << 1000.0;
    QTest::newRow("comma decimal") << "," << "." << "-2,50" << -2.5;
    // With either mark possible, a dot before three digits could be a group mark and is refused,
    // while "2,5", with a single digit after the comma, can only be a decimal.
    QTest::newRow("both decimals: open dot") << ".," << "" << "1.000" << no;
    QTest::newRow("both decimals: plain") << ".," << "" << "2,5" << 2.5;
    QTest::newRow("no decimal known") << "" << " " << "1.000" << no;
    // A space is taken as a group mark only before exactly three digits, so "12 34" is refused.
    QTest::newRow("space not grouped in threes") << "," << " " << "12 34" << no;
    QTest::newRow("group mark the file does not use") << "." << "," << "1'000" << no;
    QTest::newRow("comma decimal refuses dot decimal") << "," << "." << "2.5" << no;
    QTest::newRow("exponent") << "." << "," << "1.5e-3" << 0.0015;
    // The text uses the Unicode minus sign and a no-break space as the group mark, and both are
    // read.
    QTest::newRow("minus sign") << "," << "\u00a0" << "\u2212" "1\u00a0" "000,5" << -1000.5;
    QTest::newRow("leading zero is a decimal") << "," << "." << "0,125" << 0.125;
    QTest::newRow("two marks") << "," << "." << "1.2.3,4" << no;
}

void TestFilters::readNumberByTheFileRule()
{
    QFETCH(QString, decimal);
    QFETCH(QString, groups);
    QFETCH(QString, text);
    QFETCH(double, value);
    double v = 0.0;
    // v is written only on success. QCOMPARE compares doubles fuzzily, so 0.0015 from "1.5e-3"
    // passes despite rounding.
    const bool ok = FilterFile::readNumber(text, {decimal, groups}, &v);
    QCOMPARE(ok, !std::isnan(value));
    if (ok)
        QCOMPARE(v, value);
}

// Imports the REW export into channel 1 (CH2) and checks that its four peaking filters fill bands
// 0 to 3 in file order.
void TestFilters::peqImportFillsBandsInFileOrder()
{
    DataManager &m = rig->model;
    m.setBandGain(20, 5.0); // something the import must flatten
    const FilterImport::Plan p = planFor(kRewExport, 1);
    QVERIFY2(p.ok, qPrintable(p.error));
    // Stored so that the crossover can be checked as untouched after the import.
    const int hpBefore = m.bandFreq(1, DataManager::kHighPassBand);
    QVERIFY(m.applyFilterImport(p));
    struct Want { bool on; int freq; double gain; double q; };
    // Band 1 keeps its values but is off. Band 2 has a Q derived from 0.167 octaves. The Modal
    // filter at 47.5 Hz, Q 12, lands as 48 Hz, Q 9.0.
    const Want want[] = {{true, 7515, -9.7, 1.0}, {false, 120, 3.0, 4.0}, {true, 1250, -4.7, 8.634}, {true, 48, -8.0, 9.0}};
    for (int b = 0; b < 4; ++b) {
        QCOMPARE(m.bandEnable(1, b) != 0.0, want[b].on);
        QCOMPARE(m.bandFreq(1, b), want[b].freq);
        QVERIFY(std::fabs(m.bandGain(1, b) - want[b].gain) < 1e-4);
        QVERIFY2(std::fabs(m.bandQ(1, b) - want[b].q) < 1e-3, qPrintable(QString::number(m.bandQ(1, b))));
    }
    // Every band past the file's four must equal the same band in a default configuration, so the
    // import resets bands the file does not fill.
    DspConfig defaults;
    makeDefaultConfig(defaults, 12, 8);
    for (int b = 4; b < DataManager::kBandCount; ++b)
        QCOMPARE(rig->session.config().band(1, b), defaults.band(1, b));
    // A REW export carries no crossover: the channel's stay as they were.
    QCOMPARE(m.bandFreq(1, DataManager::kHighPassBand), hpBefore);
    // Other channels are not touched.
    QCOMPARE(m.bandGain(0, 0), 0.0);
}

// The first filter is beyond the range in frequency, gain and Q, and 32 more follow, making 33
// peaking filters against the 31 bands the report names.
void TestFilters::importLimitsAndReports()
{
    QByteArray text;
    text += "Filter: ON PK Fc 25000 Hz Gain 20 dB Q 0.3\n";
    for (int i = 0; i < 32; ++i)
        text += "Filter: ON PK Fc 1000 Hz Gain -1 dB Q 2\n";
    const FilterImport::Plan p = planFor(text, 0);
    QVERIFY(p.ok);
    const QString report = p.report.join(QLatin1Char('\n'));
    QVERIFY2(report.contains(QStringLiteral("line 1: frequency 25000 Hz limited to 20000 Hz")), qPrintable(report));
    QVERIFY(report.contains(QStringLiteral("line 1: gain 20 dB limited to 12 dB")));
    // The plan clamps the values and reports each clamp: 25000 → 20000 Hz, 20 → 12 dB, Q 0.3 →
    // 0.7.
    QVERIFY(report.contains(QStringLiteral("line 1: Q 0.3 limited to 0.7")));
    // 33 peaking filters: lines 32 and 33 do not fit.
    QVERIFY(report.contains(QStringLiteral("line 32: more than 31")));
    QVERIFY(report.contains(QStringLiteral("line 33: more than 31")));
    QVERIFY(!report.contains(QStringLiteral("line 31:")));
    // The clamped first filter lands in band 0, and the 31st filter in band 30, which is the last
    // band taken.
    QVERIFY(rig->model.applyFilterImport(p));
    QCOMPARE(rig->model.bandFreq(0, 0), 20000);
    QCOMPARE(rig->model.bandGain(0, 0), 12.0);
    QCOMPARE(rig->model.bandGain(0, 30), -1.0);

    // The unit sets whole hertz: a fraction is reported where it is lost.
    const FilterImport::Plan notch = planFor("Filter: ON PK Fc 27.6 Hz Gain -6 dB Q 9\nFilter: ON PK Fc 63.0 Hz Gain -6 dB Q 9\n"
                                             "Filter: ON LP Fc 80.4 Hz\n", 1);
    QVERIFY(notch.ok);
    const QString said = notch.report.join(QLatin1Char('\n'));
    QVERIFY2(said.contains(QStringLiteral("CH2 line 1: frequency 27.6 Hz set as 28 Hz: the unit sets whole hertz")), qPrintable(said));
    QVERIFY(!said.contains(QStringLiteral("line 2:")));
    QVERIFY(said.contains(QStringLiteral("CH2 line 3: low-pass frequency 80.4 Hz set as 80 Hz")));
}

// A refused plan must leave the configuration bytes unchanged and start no edit; an accepted plan
// for two channels must make one edit, not one per channel.
void TestFilters::importIsOneEditAndPlanErrorsChangeNothing()
{
    DataManager &m = rig->model;
    QSignalSpy started(&m, &DataManager::editStarted);
    QSignalSpy finished(&m, &DataManager::editFinished);
    const QByteArray before = rig->session.config().bytes();
    // Blocks for channels 1 and 2 only: importing into channel 5 is refused.
    FilterImport::Plan p = planFor(kApoConfig, 4);
    QVERIFY(!p.ok);
    QVERIFY(!p.error.isEmpty());
    QVERIFY(!m.applyFilterImport(p));
    QCOMPARE(rig->session.config().bytes(), before);
    QCOMPARE(started.count(), 0);

    p = planFor(kApoConfig, FilterImport::kAllChannels);
    QVERIFY(m.applyFilterImport(p));
    QCOMPARE(started.count(), 1);
    QCOMPARE(finished.count(), 1);
}

// The file's preamp is reported but not applied unless Options::preamp is set, and then it is
// limited to -40 dB.
void TestFilters::preampOnlyWhenAsked()
{
    DataManager &m = rig->model;
    const double volume = m.channelVolume(0);
    FilterImport::Plan p = planFor(kApoConfig, 0);
    QVERIFY(p.report.join(QLatin1Char('\n')).contains(QStringLiteral("preamp -6.5 dB not taken")));
    m.applyFilterImport(p);
    QCOMPARE(m.channelVolume(0), volume);
    FilterImport::Options o;
    o.preamp = true;
    p = planFor(kApoConfig, 0, o);
    m.applyFilterImport(p);
    QCOMPARE(m.channelVolume(0), -6.5);
    p = planFor("Preamp: -60 dB\nFilter: ON PK Fc 100 Hz Gain 2 dB Q 1\n", 0, o);
    QVERIFY(p.report.join(QLatin1Char('\n')).contains(QStringLiteral("limited to -40 dB")));
}

// Slot 31 is the high-pass and slot 32 the low-pass. slope is the slot's enable value as an int, 2
// for 12 dB and 4 for 24 dB, and type is what crossoverDisplayType reads from the slot's Q.
void TestFilters::crossoverLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("slope");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("freq");
    QTest::addColumn<QString>("reported");
    QTest::newRow("HP is a 12 dB Butterworth") << QByteArray("Filter: ON HP Fc 80 Hz\n") << 31 << 2 << 0 << 80 << QString();
    QTest::newRow("LP is a 12 dB Butterworth") << QByteArray("Filter: ON LP Fc 3000 Hz\n") << 32 << 2 << 0 << 3000 << QString();
    QTest::newRow("HPQ 0.5 is Linkwitz-Riley") << QByteArray("Filter: ON HPQ Fc 80 Hz Q 0.5\n") << 31 << 2 << 2 << 80 << QString();
    QTest::newRow("HPQ 0.9 is nearest Butterworth, reported")
        << QByteArray("Filter: ON HPQ Fc 80 Hz Q 0.9\n") << 31 << 2 << 0 << 80 << "Q 0.9 taken as the nearest";
    // The file's section is exactly the unit's 12 dB Bessel, whose corner (-3 dB) lies above the section's frequency.
    QTest::newRow("HPQ 0.5774 is the Bessel it is") << QByteArray("Filter: ON HPQ Fc 100 Hz Q 0.5774\n") << 31 << 2 << 1 << 127
                                                     << "is a Bessel crossover with its corner at 127 Hz";
    QTest::newRow("LPQ 0.6 is nearest Bessel, within 0.05")
        << QByteArray("Filter: ON LPQ Fc 500 Hz Q 0.6\n") << 32 << 2 << 1 << 500 << QString();
    QTest::newRow("two LPQ 0.7071 are a 24 dB Linkwitz-Riley")
        << QByteArray("Filter: ON LPQ Fc 500 Hz Q 0.7071\nFilter: ON LPQ Fc 500 Hz Q 0.7071\n") << 32 << 4 << 2 << 500 << QString();
    // Neither HPQ section, alone or together, forms a crossover type, so the high-pass slot stays
    // off at 20 Hz and the report says so.
    QTest::newRow("sections of no type are not imported")
        << QByteArray("Filter: ON PK Fc 100 Hz Gain 1 dB Q 1\nFilter: ON HPQ Fc 80 Hz Q 0.7071\nFilter: ON HPQ Fc 200 Hz Q 3\n")
        << 31 << 0 << 0 << 20 << "sections that make none";
}

void TestFilters::crossoverLines()
{
    QFETCH(QByteArray, text);
    QFETCH(int, slot);
    QFETCH(int, slope);
    QFETCH(int, type);
    QFETCH(int, freq);
    QFETCH(QString, reported);
    const FilterImport::Plan p = planFor(text, 2);
    QVERIFY(p.ok);
    QVERIFY(rig->model.applyFilterImport(p));
    const DataManager &m = rig->model;
    QCOMPARE(int(m.bandEnable(2, slot)), slope);
    QCOMPARE(Response::crossoverDisplayType(m.bandQ(2, slot)), type);
    QCOMPARE(m.bandFreq(2, slot), freq);
    const QString report = p.report.join(QLatin1Char('\n'));
    // An empty reported column requires that the report mention no Q at all.
    QVERIFY2(reported.isEmpty() ? !report.contains(QStringLiteral("Q ")) : report.contains(reported), qPrintable(report));
}

void TestFilters::crossoverOnlyWhenAsked_data()
{
    QTest::addColumn<int>("speaker");      // CH2's speaker type
    QTest::addColumn<int>("slope");        // CH2's high-pass before: slope index, 0 off
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("ask");          // 0 nothing, 1 all crossovers, 2 this one kept, 3 this one chosen
    QTest::addColumn<int>("freqAfter");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reported");
    // One peaking filter and a 12 dB Butterworth high-pass at 55 Hz on its 2nd line.
    const QByteArray hp55("Filter: ON PK Fc 100 Hz Gain -3 dB Q 2\nFilter: ON HP Fc 55 Hz\n");
    // FR TW with a 3.5 kHz LR24 high-pass.
    QTest::newRow("kept unless asked") << 4 << 4 << hp55 << 0 << 3500 << "CH2 high-pass: LR24 3.5 kHz \u2192 BW12 55 Hz"
                                       << "CH2 line 2: high-pass BW12 55 Hz not taken: the channel keeps its LR24 3.5 kHz";
    QTest::newRow("replaced when asked") << 4 << 4 << hp55 << 1 << 55 << "CH2 high-pass: LR24 3.5 kHz \u2192 BW12 55 Hz"
                                         << "CH2 line 2: high-pass BW12 55 Hz replaces LR24 3.5 kHz";
    QTest::newRow("one box cleared overrides asking for all")
        << 4 << 4 << hp55 << 2 << 3500 << "CH2 high-pass: LR24 3.5 kHz \u2192 BW12 55 Hz" << "not taken";
    QTest::newRow("tweeter without high-pass: not below its protective default")
        << 4 << 0 << hp55 << 0 << 3500 << "CH2 high-pass: off \u2192 BW12 55 Hz"
        << "CH2 line 2: high-pass BW12 55 Hz not taken: below the tweeter's protective 5000 Hz";
    QTest::newRow("tweeter without high-pass: below when chosen")
        << 4 << 0 << hp55 << 3 << 55 << "CH2 high-pass: off \u2192 BW12 55 Hz" << "set (the channel had none)";
    QTest::newRow("tweeter without high-pass: above its default is set")
        << 4 << 0 << QByteArray("Filter: ON PK Fc 100 Hz Gain -3 dB Q 2\nFilter: ON HPQ Fc 6 kHz Q 0.5\n") << 0 << 6000
        << "CH2 high-pass: off \u2192 LR12 6 kHz" << "CH2 line 2: high-pass LR12 6 kHz set (the channel had none)";
    QTest::newRow("woofer without high-pass takes it") << 8 << 0 << hp55 << 0 << 55 << "CH2 high-pass: off \u2192 BW12 55 Hz"
                                                       << "set (the channel had none)";
}

void TestFilters::crossoverOnlyWhenAsked()
{
    QFETCH(int, speaker);
    QFETCH(int, slope);
    QFETCH(QByteArray, text);
    QFETCH(int, ask);
    QFETCH(int, freqAfter);
    QFETCH(QString, change);
    QFETCH(QString, reported);
    DataManager &m = rig->model;
    m.setSpeakerType(1, speaker);
    // Sets CH2's high-pass to 3500 Hz with Q kCrossoverBaseQ + 2 steps, the step index for
    // Linkwitz-Riley, and the given slope index; slope 0 leaves it off.
    rig->session.writeBandFull(1, DataManager::kHighPassBand, 3500, -3.0,
                               DataManager::kCrossoverBaseQ + 2 * DataManager::kCrossoverTypeStep, slope);
    FilterImport::Options o;
    // ask 2 sets the option for all crossovers but clears this one in crossoverChoice, and the
    // choice wins. ask 3 chooses this one without the global option.
    o.crossovers = ask == 1 || ask == 2;
    if (ask >= 2)
        o.crossoverChoice.insert(FilterImport::crossoverKey(1, true), ask == 3);
    const FilterImport::Plan p = planFor(text, 1, o);
    QVERIFY2(p.ok, qPrintable(p.error));
    // The plan lists the one crossover change whether or not it is taken. The peaking filter is
    // always applied, so band 0 ends at -3 dB in every row.
    QCOMPARE(p.crossovers.size(), 1);
    QCOMPARE(p.crossovers.first().text(), change);
    const QString report = p.report.join(QLatin1Char('\n'));
    QVERIFY2(report.contains(reported), qPrintable(report));
    QVERIFY(m.applyFilterImport(p));
    QCOMPARE(m.bandFreq(1, DataManager::kHighPassBand), freqAfter);
    QCOMPARE(m.bandGain(1, 0), -3.0);
}

// channels holds the 0-based channels the plan writes, in ascending order; an empty list means the
// plan is refused.
void TestFilters::allMapsChannelBlocks_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("channel");      // -1: all
    QTest::addColumn<QString>("map");      // "L=7,R=2" (1-based, 0 none)
    QTest::addColumn<QString>("block");
    QTest::addColumn<QList<int>>("channels"); // empty: refused
    QTest::addColumn<QString>("says");
    const QByteArray apo = "Channel: SUB\nFilter: ON PK Fc 40 Hz Gain -6 dB Q 4\n"
                           "Channel: L\nFilter: ON PK Fc 400 Hz Gain -2 dB Q 1\n"
                           "Channel: 13\nFilter: ON PK Fc 500 Hz Gain -2 dB Q 1\n"
                           "Channel: 3 4\nFilter: ON PK Fc 900 Hz Gain 1 dB Q 2\n";
    // "Copy:" creates L2 and R2 from L and R. The unit has no channels by those names, so their
    // block goes nowhere unless the map names it.
    const QByteArray stereo = "Copy: L2=L R2=R\n"
                              "Channel: L\nFilter: ON PK Fc 400 Hz Gain -2 dB Q 1\n"
                              "Channel: R\nFilter: ON PK Fc 410 Hz Gain -2 dB Q 1\n"
                              "Channel: L2 R2\nFilter: ON PK Fc 80 Hz Gain 3 dB Q 1\n";
    // CH5 SUB1, CH7 FL WF, CH8 FL TW, CH2 FR TW: L fits two channels, R one.
    QTest::newRow("two L speakers: refused, naming blocks and candidates")
        << apo << -1 << "" << "" << QList<int>{}
        << "Channel: L (line 3) fits CH7, CH8. Say where each goes, as in --map L=7";
    // L=7 sends L to index 6. "3 4" lands in indices 2 and 3, SUB in index 4, and block 13 is
    // reported because the unit has no such channel.
    QTest::newRow("map decides") << apo << -1 << "L=7" << "" << QList<int>{2, 3, 4, 6} << "line 5: Channel 13: the unit has no channel 13";
    QTest::newRow("map sends a block nowhere") << apo << -1 << "L=none" << "" << QList<int>{2, 3, 4} << "it is set to go nowhere";
    QTest::newRow("map of a block the file lacks") << apo << -1 << "FL=1" << "" << QList<int>{}
                                                   << "The map names FL, but no Channel: line with filters does";
    QTest::newRow("Copy: channels go nowhere") << stereo << -1 << "L=7" << "" << QList<int>{1, 6}
                                               << "line 6: Channel L2: L2 is made by Copy:, and the unit has no such channel: not imported";
    // L2=1 sends that block to index 0, while R2, absent from the map, is still reported and
    // skipped.
    QTest::newRow("Copy: channels only by the map") << stereo << -1 << "L=7,L2=1" << "" << QList<int>{0, 1, 6} << "Channel R2";
    QTest::newRow("one block into one channel") << stereo << 3 << "" << "R" << QList<int>{3} << "";
    QTest::newRow("block of a wrong side is reported") << stereo << 1 << "" << "L" << QList<int>{1}
                                                       << "line 2: Channel L goes into CH2, whose speaker type is FR TW";
    QTest::newRow("block the file lacks") << stereo << 1 << "" << "C" << QList<int>{} << "no Channel: C block; its blocks: L, R, L2, R2";
    QTest::newRow("one channel of a file with blocks")
        << stereo << 0 << "" << "" << QList<int>{} << "holds filters for L, R, L2, R2 and none named for CH1: pick one with --block";
    QTest::newRow("a lone L block into a right tweeter")
        << QByteArray("Channel: L\nFilter: ON PK Fc 400 Hz Gain -2 dB Q 1\n") << 1 << "" << "" << QList<int>{1}
        << "line 1: Channel L goes into CH2, whose speaker type is FR TW";
}

// The speaker types make SUB fit CH5 only, L fit both CH7 and CH8, and CH2 a right tweeter.
void TestFilters::allMapsChannelBlocks()
{
    QFETCH(QByteArray, text);
    QFETCH(int, channel);
    QFETCH(QString, map);
    QFETCH(QString, block);
    QFETCH(QList<int>, channels);
    QFETCH(QString, says);
    DataManager &m = rig->model;
    m.setSpeakerType(1, 4); // FR TW
    m.setSpeakerType(4, 17); // SUB1 on CH5 only
    m.setSpeakerType(6, 7);  // FL WF on CH7
    m.setSpeakerType(7, 3);  // and FL TW on CH8: "L" is ambiguous
    FilterImport::Options o;
    // Turns "L=7,R=2" into map entries with 0-based channels, and "none" into -1.
    for (const QString &pair : map.split(QLatin1Char(','), Qt::SkipEmptyParts))
        o.map.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1) == QLatin1String("none")
                                                               ? -1 : pair.section(QLatin1Char('='), 1).toInt() - 1);
    o.block = block;
    const QByteArray before = rig->session.config().bytes();
    const FilterImport::Plan p = planFor(text, channel, o);
    // The expected text may appear in the error or in the report, so both are searched.
    const QString all = p.error + QLatin1Char('\n') + p.report.join(QLatin1Char('\n'));
    QVERIFY2(all.contains(says), qPrintable(all));
    QList<int> got;
    for (const FilterImport::ChannelPlan &cp : p.channels)
        got << cp.channel;
    QCOMPARE(got, channels);
    // A refused plan must fail to apply and leave the configuration bytes unchanged.
    QCOMPARE(p.ok, !channels.isEmpty());
    if (!p.ok) {
        QVERIFY(!m.applyFilterImport(p));
        QCOMPARE(rig->session.config().bytes(), before);
    }
}

void TestFilters::linkedChannelGetsItAlone()
{
    DataManager &m = rig->model;
    // Links CH1 and CH2; an import into CH1 must not spread to CH2 through the link.
    m.setLinkedSet({m.channel(0), m.channel(1)});
    const FilterImport::Plan p = planFor("Filter: ON PK Fc 100 Hz Gain -4 dB Q 1\n", 0);
    QVERIFY(p.report.join(QLatin1Char('\n')).contains(QStringLiteral("CH1 is linked with CH2: the filters go to CH1 only")));
    QVERIFY(m.applyFilterImport(p));
    QCOMPARE(m.bandGain(0, 0), -4.0);
    QCOMPARE(m.bandGain(1, 0), 0.0);
}

void TestFilters::cascadesDrawTheCrossover()
{
    // For each of the three types and every order up to kMaxCrossoverOrder, the section orders
    // must add up to the order, and the drawn curve must equal the cascade at 60 log-spaced points
    // around a 1 kHz corner.
    for (int type = 0; type < 3; ++type) {
        for (int order = 1; order <= Response::kMaxCrossoverOrder; ++order) {
            const QVector<Response::Section> s = Response::crossoverSections(type, order);
            int total = 0;
            for (const Response::Section &x : s)
                total += x.order;
            QCOMPARE(total, order);
            for (bool high : {true, false}) {
                for (double f : Response::logFrequencies(20.0, 20000.0, 60)) {
                    const double drawn = Response::crossoverDb(high, type, order, 1000.0, f);
                    const double cascade = sectionsDb(high, s, 1000.0, f);
                    // The tolerance is relative, 1e-6 of the value, with 1e-6 dB as its floor near
                    // 0 dB.
                    QVERIFY2(std::fabs(drawn - cascade) < 1e-6 * std::max(1.0, std::fabs(drawn)),
                             qPrintable(QStringLiteral("type %1 order %2 %3 at %4 Hz: %5 vs %6")
                                            .arg(type).arg(order).arg(high ? "high" : "low").arg(f).arg(drawn).arg(cascade)));
                }
            }
        }
    }
}

void TestFilters::exportReadsBackIntoAnotherChannel_data()
{
    QTest::addColumn<bool>("rew");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("slope");
    for (int type = 0; type < 3; ++type) {
        for (int slope = 1; slope <= 8; ++slope) {
            // Every type and slope 1 to 8 for APO; REW rows exist only for slopes 3 and 4.
            QTest::addRow("APO type %d slope %d", type, slope) << false << type << slope;
            if (slope == 3 || slope == 4)
                QTest::addRow("REW type %d slope %d", type, slope) << true << type << slope;
        }
    }
}

void TestFilters::exportReadsBackIntoAnotherChannel()
{
    QFETCH(bool, rew);
    QFETCH(int, type);
    QFETCH(int, slope);
    DataManager &m = rig->model;
    DSPDevice &s = rig->session;
    // A 0 dB band and a switched-off one before the last that shapes the
    // sound: written, so that the bands keep their numbers.
    s.writeBand(0, 0, 63, -5.5, 2.5, true);
    s.writeBand(0, 1, 1800, 0.0, 7.25, true);
    s.writeBand(0, 2, 5000, 4.0, 1.0, true);
    s.writeBandEnable(0, 2, 0.0);
    s.writeBand(0, 3, 9000, 3.2, 3.0, true);
    const double xoQ = DataManager::kCrossoverBaseQ + DataManager::kCrossoverTypeStep * type;
    s.writeBandFull(0, DataManager::kHighPassBand, 70, -3.0, xoQ, slope);
    // The low-pass takes 9 - slope, so slope 1 pairs with 8 and slope 8 with 1, covering every
    // order on both sides.
    s.writeBandFull(0, DataManager::kLowPassBand, 6300, -3.0, xoQ, 9 - slope);
    const QByteArray text = rew ? FilterExport::rewText(m, 0, QStringLiteral("VANTOR"), QDateTime::currentDateTime())
                                : FilterExport::apoText(m, {0}, QStringLiteral("VANTOR"), QDateTime::currentDateTime());
    const FilterFile::ReadResult r = FilterFile::parse(text);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY2(r.contents.unused.isEmpty(), qPrintable(FilterFile::describe(r.contents.unused.value(0))));
    // Plans into channel 5 (CH6) with default options, which holds none of channel 0's filters.
    const FilterImport::Plan p = FilterImport::plan(r.contents, m, 5, {});
    // Nothing limited or skipped; a lone Bessel section is named with the corner it gives.
    QStringList report = p.report;
    // Only Bessel corner lines and "set (the channel had none)" lines may remain; any clamp or
    // skip fails the row and prints the exported text.
    report.removeIf([](const QString &line) {
        return line.contains(QStringLiteral("is a Bessel crossover")) || line.contains(QStringLiteral("set (the channel had none)"));
    });
    QVERIFY2(report.isEmpty(), qPrintable(report.join(QLatin1Char('\n')) + QLatin1Char('\n') + QString::fromUtf8(text)));
    QVERIFY(m.applyFilterImport(p));
    for (int b = 0; b < 4; ++b) {
        QCOMPARE(m.bandEnable(5, b), m.bandEnable(0, b));
        QCOMPARE(m.bandFreq(5, b), m.bandFreq(0, b));
        QCOMPARE(m.bandGain(5, b), m.bandGain(0, b));
        QVERIFY(std::fabs(m.bandQ(5, b) - m.bandQ(0, b)) < 1e-4);
    }
    QCOMPARE(m.bandGain(5, 4), 0.0);
    for (int slot : {DataManager::kHighPassBand, DataManager::kLowPassBand}) {
        QCOMPARE(m.bandEnable(5, slot), m.bandEnable(0, slot));
        // First-order filters are one and the same for every type, as are
        // Linkwitz-Riley of odd orders and Butterworth: the response tells.
        const int order = int(m.bandEnable(0, slot));
        // Above first order, and for Linkwitz-Riley only at even orders, the read-back Q must show
        // the same type. In the other cases the response, checked below, is the test.
        if (order > 1 && !(type == Response::LinkwitzRiley && order % 2))
            QCOMPARE(Response::crossoverDisplayType(m.bandQ(5, slot)), type);
        // The frequency may move by 1 Hz, because a crossover frequency may come back shifted by
        // rounding to whole hertz.
        QVERIFY(std::abs(m.bandFreq(5, slot) - m.bandFreq(0, slot)) <= 1);
    }
    const Response::ChannelFilters a = Response::channelFilters(m, 0);
    const Response::ChannelFilters b = Response::channelFilters(m, 5);
    // The two channels' whole responses must agree within 0.05 dB at 100 points from 20 Hz to 20
    // kHz.
    for (double f : Response::logFrequencies(20.0, 20000.0, 100))
        QVERIFY(std::fabs(Response::channelDb(a, f) - Response::channelDb(b, f)) < 0.05);
}

void TestFilters::exportFileIsWrittenWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tune.txt"));
    QString why;
    QVERIFY(FilterExport::writeText(path, "old\n", &why));
    // Writing into a directory that does not exist must fail and fill in the reason.
    QVERIFY(!FilterExport::writeText(dir.filePath(QStringLiteral("missing/tune.txt")), "x", &why));
    QVERIFY(!why.isEmpty());
    const QByteArray text = FilterExport::apoText(rig->model, {0, 1}, QStringLiteral("VANTOR"), QDateTime::currentDateTime());
    // Overwrites the earlier file; reading it back must give exactly the exported bytes.
    QVERIFY(FilterExport::writeText(path, text, &why));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), text);
    QVERIFY(text.startsWith("# Corvinta DSP Link, VANTOR, "));
    // The export numbers channels from 1, so channels 0 and 1 appear as "Channel: 1" and "Channel:
    // 2".
    QVERIFY(text.contains("Channel: 1\n") && text.contains("Channel: 2\n"));
}

// Two targets on GeqFit's grid: a sum of three peaking responses, and a curve that no gain within
// -18 to 12 dB can reach.
void TestFilters::geqFitMatchesReference_data()
{
    QTest::addColumn<QVector<double>>("target");
    const QVector<double> grid = GeqFit::grid();
    QVector<double> rew;
    QVector<double> beyond;
    for (double f : grid) {
        // A measured room: a modal peak cut, a broad dip filled, a bright top tamed.
        double a = 0.0;
        a += Response::biquadDb(Response::peakingBiquad(55, -9.0, 4.0), 48000, f);
        a += Response::biquadDb(Response::peakingBiquad(900, 4.0, 0.8), 48000, f);
        a += Response::biquadDb(Response::peakingBiquad(7000, -3.0, 1.5), 192000, f);
        rew << a;
        // Beyond the range: a 30 dB notch and a 20 dB shelf-like rise.
        const double lf = std::log10(f);
        // A -30 dB notch, Gaussian in log frequency, centred at 150 Hz with a width of 0.08
        // decades, plus a 20 dB logistic rise centred at 10^3.8 ≈ 6310 Hz.
        beyond << -30.0 * std::exp(-std::pow((lf - std::log10(150.0)) / 0.08, 2)) + 20.0 / (1.0 + std::exp(-(lf - 3.8) * 8));
    }
    QTest::newRow("REW-like peaking filters") << rew;
    QTest::newRow("curve beyond the gain range") << beyond;
}

void TestFilters::geqFitMatchesReference()
{
    QFETCH(QVector<double>, target);
    QVector<GeqFit::Band> bands;
    // The bands take channel 0's frequencies and Qs from a fresh model, one per band up to
    // kBandCount.
    for (int b = 0; b < DataManager::kBandCount; ++b)
        bands.append({double(rig->model.bandFreq(0, b)), rig->model.bandQ(0, b)});
    const QVector<double> grid = GeqFit::grid();
    const GeqFit::Result fit = GeqFit::fit(bands, grid, target, -18.0, 12.0);
    const QVector<double> ref = referenceFit(bands, grid, target);
    const double refRms = rmsError(bands, ref, grid, target);
    for (double g : fit.gains)
        QVERIFY(g >= -18.0 && g <= 12.0);
    // The fit must keep every gain in range, come within 0.01 dB of the coordinate-descent
    // reference, and report an RMS equal to the one recomputed from its gains.
    QVERIFY2(fit.rms <= refRms + 0.01, qPrintable(QStringLiteral("fit %1 dB, reference %2 dB").arg(fit.rms).arg(refRms)));
    QVERIFY(std::fabs(fit.rms - rmsError(bands, fit.gains, grid, target)) < 1e-9);
    // Each gain set to the curve at its centre is worse: the bands overlap.
    QVector<double> centre;
    // For each band, finds the grid point nearest to its frequency on a log scale and takes the
    // target there, clamped to the range.
    for (const GeqFit::Band &b : bands) {
        int nearest = 0;
        for (int i = 0; i < grid.size(); ++i)
            if (std::fabs(std::log(grid[i] / b.freq)) < std::fabs(std::log(grid[nearest] / b.freq)))
                nearest = i;
        centre << std::clamp(target[nearest], -18.0, 12.0);
    }
    QVERIFY(fit.rms < rmsError(bands, centre, grid, target));
}

void TestFilters::geqImportKeepsFrequenciesAndReportsError()
{
    DataManager &m = rig->model;
    // Channel 3's band 7 is set to 95 Hz, Q 3. The graphic import must keep that frequency and Q
    // and fit only the gains.
    rig->session.writeBand(3, 7, 95, 0.0, 3.0, true);
    FilterImport::Options o;
    o.graphic = true;
    const FilterImport::Plan p = planFor(kRewExport, 3, o);
    QVERIFY(p.ok);
    QCOMPARE(p.channels.size(), 1);
    QVERIFY(p.channels.first().fitted);
    QVERIFY(p.summary.join(QLatin1Char('\n')).contains(QStringLiteral("RMS error")));
    QVERIFY(m.applyFilterImport(p));
    QCOMPARE(m.bandFreq(3, 7), 95);
    QCOMPARE(m.bandQ(3, 7), 3.0);
    // At least one of the first three bands must carry a fitted gain.
    QVERIFY(m.bandGain(3, 0) != 0.0 || m.bandGain(3, 1) != 0.0 || m.bandGain(3, 2) != 0.0);
}

// Runs the test object under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestFilters)
#include "tst_core_filters.moc"
