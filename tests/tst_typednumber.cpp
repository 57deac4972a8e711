// How typed text is read as a number and limited: the forms a person types
// that the value fields' table does not reach.
#include <QTest>
#include <cmath>

#include "widgets/typednumber.h"

// Each _data slot fills a table of rows, and QTest runs every row through the slot of the same
// name without the suffix; rangeText has no table and checks three fixed cases.
class TestTypedNumber : public QObject
{
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void limit_data();
    void limit();
    void rangeText();
};

void TestTypedNumber::read_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("kilo");
    QTest::addColumn<double>("expected"); // NaN: not a number

    // NaN in the expected column marks a row where read must return an empty optional; read()
    // tests it with isnan because NaN never compares equal to anything.
    const double no = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("plus sign") << "+3" << false << 3.0;
    QTest::newRow("minus sign U+2212") << QString(QChar(0x2212)) + "3.5" << false << -3.5;
    QTest::newRow("leading mark") << ".5" << false << 0.5;
    QTest::newRow("trailing mark") << "5." << false << 5.0;
    QTest::newRow("comma is the decimal mark") << "1,25" << false << 1.25;
    QTest::newRow("a blank inside the number") << "1 000" << false << no;
    QTest::newRow("a sign alone") << "-" << false << no;
    QTest::newRow("a mark alone") << "," << false << no;
    QTest::newRow("two marks") << "1,000.5" << false << no;
    QTest::newRow("hexadecimal") << "0x10" << false << no;
    // A run of 400 nines is larger than any double can hold, so the row expects no value at all
    // rather than an infinity.
    QTest::newRow("more digits than a double holds") << QString(400, QLatin1Char('9')) << false << no;
    QTest::newRow("unit without case") << "-3 DB" << false << -3.0;
    QTest::newRow("unit alone") << "dB" << false << no;
    QTest::newRow("another unit") << "3 ms" << false << no;
    QTest::newRow("kilo not taken") << "2k" << false << no;
    // With kilo allowed, the k takes the place of the decimal mark: "2k53" reads as 2.53 times
    // 1000, which is 2530.
    QTest::newRow("digits after the mark are decimals") << "2k53" << true << 2530.0;
    QTest::newRow("negative kilo") << "-1k5" << true << -1500.0;
    // A k before any digit makes the digits whole thousands: "K5" is 5 times 1000; an uppercase K
    // is taken like a lowercase one.
    QTest::newRow("mark first: thousands") << "K5" << true << 5000.0;
    QTest::newRow("kilo with a blank") << "2.5 k" << true << 2500.0;
    QTest::newRow("kilohertz") << "2.5kHz" << true << 2500.0;
    QTest::newRow("sign after the mark") << "2k-5" << true << no;
    QTest::newRow("kilo alone") << "k" << true << no;
}

void TestTypedNumber::read()
{
    QFETCH(QString, text);
    QFETCH(bool, kilo);
    QFETCH(double, expected);

    // Every row passes dB and Hz as the accepted units, so "3 ms" is refused while "-3 DB" and
    // "2.5kHz" are read, with letter case ignored.
    const std::optional<double> got = TypedNumber::read(text, kilo, {QStringLiteral("dB"), QStringLiteral("Hz")});
    if (std::isnan(expected)) {
        // When text that should fail is read anyway, the failure message shows the number it
        // produced.
        QVERIFY2(!got, qPrintable(QString::number(got.value_or(0))));
    } else {
        QVERIFY(got);
        QCOMPARE(*got, expected);
    }
}

void TestTypedNumber::limit_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");

    // Every row is clamped to -40 through 6 before rounding to the given decimals: -10.5 at 0
    // decimals goes away from zero to -11, and -2.54 at 1 decimal becomes -2.5.
    QTest::newRow("above") << 7.0 << 1 << 6.0;
    QTest::newRow("below") << -41.0 << 1 << -40.0;
    QTest::newRow("half away from zero") << -10.5 << 0 << -11.0;
    QTest::newRow("tenths") << -2.54 << 1 << -2.5;
    QTest::newRow("no negative zero") << -0.4 << 0 << 0.0;
}

void TestTypedNumber::limit()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(double, expected);

    const double got = TypedNumber::limit(value, -40.0, 6.0, decimals);
    QCOMPARE(got, expected);
    // QCOMPARE alone would accept -0.0, since it equals 0.0, so the sign bit is checked: -0.4
    // rounded to 0 decimals must come out as +0.
    QVERIFY(!std::signbit(got) || got != 0.0);
}

void TestTypedNumber::rangeText()
{
    const QString minus(QChar(0x2212));
    const QString dots = QStringLiteral(" ") + QChar(0x2026) + QStringLiteral(" ");
    // The low end uses U+2212 as its minus and the high end an explicit plus, with a spaced
    // ellipsis between; zero takes no sign, 133.8 at 2 decimals keeps no trailing zero, and an
    // empty unit adds no trailing space.
    QCOMPARE(TypedNumber::rangeText(-40, 6, 1, QStringLiteral("dB")), minus + "40" + dots + "+6 dB");
    QCOMPARE(TypedNumber::rangeText(0, 133.8, 2, QStringLiteral("inch")), "0" + dots + "133.8 inch");
    QCOMPARE(TypedNumber::rangeText(0.7, 9, 1, QString()), "0.7" + dots + "9");
}

QTEST_GUILESS_MAIN(TestTypedNumber)
#include "tst_typednumber.moc"
