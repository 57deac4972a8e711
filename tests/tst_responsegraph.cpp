// The response graph: its axes, how a curve is broken below -20 dB, and the
// drag and wheel edits that reach the (virtual) unit as packets.
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/datamanager.h"
#include "model/response.h"
#include "unitdata/dspconfig.h"
#include "panels/colorselectwidget.h"
#include "panels/eqaxismapper.h"
#include "panels/eqcurve.h"
#include "panels/eqwin.h"
#include "panels/measurementoverlay.h"
#include "sim/virtualunit.h"
#include "support/unitfixture.h"

namespace {
// The high-pass slot is used as a handle index, a model band index and a packet band number below,
// so drags, wheel steps and readouts on it all address the same crossover.
constexpr int kHp = DataManager::kHighPassBand;

// QApplication::sendEvent delivers synchronously, so the graph's mouse handler has run and any
// packet has been queued by the time this returns; the global position is derived from the widget
// so handlers that read either one agree.
void sendMouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void sendWheel(QWidget *w, const QPoint &pos, int delta)
{
    // The delta goes in the vertical angle delta, where Qt counts 120 per wheel notch; the wheel
    // rows below use 60 for half a notch and 240 for two.
    QWheelEvent event(QPointF(pos), w->mapToGlobal(QPointF(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// The widget position of a frequency and a level on the graph.
QPoint at(const eqwin &g, double frequency, double dB)
{
    // Goes through plot coordinates first, so the point lands where the graph itself would draw
    // that frequency and level, margins included.
    const AxisMapper &a = g.axis();
    return a.toWidget(QPointF(a.frequencyToX(frequency), a.dbToY(dB))).toPoint();
}
}

// Registers the filter type with the meta-type system, which QTest::addColumn and QFETCH need for
// the crossover columns of the curve test.
Q_DECLARE_METATYPE(Response::Filter)

class TestResponseGraph : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void axisAtTheDesignWidth();
    void tinyAndHugeSizes();
    void curveIsEveryFiltersLevelAdded_data();
    void curveIsEveryFiltersLevelAdded();
    void curveBreaksBelowMinus20();
    void highPassCurveStartsWhereItRisesAboveMinus20();
    void drag_data();
    void drag();
    void wheel_data();
    void wheel();
    void selectedChannelCannotBeHidden();
    void crossoverHandlesSitOnTheCurve_data();
    void crossoverHandlesSitOnTheCurve();
    void readoutWhileDragging();
    void notNumbersStayOffTheGraphAndTheWire();
    void keptMeasurementLinesFollowTheTune();
    void descriptionTellsTheTuneAfterADrag();

private:
    // Fixture and graph live across every test function; init reloads a default block before each
    // one, so state left by one test does not leak into the next.
    std::unique_ptr<UnitFixture> fx;
    std::unique_ptr<eqwin> graph;
};

void TestResponseGraph::initTestCase()
{
    fx = std::make_unique<UnitFixture>();
    // The graph is shown and exposed once, and the drag tests rely on its 970 by 200 size for the
    // positions at() returns.
    graph = std::make_unique<eqwin>();
    graph->show();
    QVERIFY(QTest::qWaitForWindowExposed(graph.get()));
    QCOMPARE(graph->size(), QSize(970, 200));
}

void TestResponseGraph::init()
{
    DataManager &m = fx->model();
    // Each test starts in parametric mode with only channel 0 selected and linked, which is why
    // the drags expect packets for channel 0.
    m.setEqType(DataManager::Parametric);
    m.selectChannel(m.channel(0));
    m.setLinkedSet({m.channel(0)});
    DspConfig block;
    makeDefaultConfig(block, 12, 8);
    // The default block takes the virtual unit's model id before it is loaded through the fixture.
    block.setModelId(fx->unit().modelId());
    QVERIFY(fx->load(block));
}

void TestResponseGraph::cleanupTestCase()
{
    // The graph is destroyed before the fixture and the model it reads.
    graph.reset();
    fx.reset();
}

void TestResponseGraph::axisAtTheDesignWidth()
{
    AxisMapper a;
    a.setWidgetSize(970, 200);
    // Pins the layout at the design size: 20 Hz lands 9 units in, 24 kHz about 883 units in,
    // inside a plot width of 892.4.
    QVERIFY(std::fabs(a.plotWidth() - 892.4f) < 0.01f);
    QCOMPARE(a.frequencyToX(20), 9.0f);
    QVERIFY(std::fabs(a.frequencyToX(24000) - 883.3f) < 0.5f);
    // Beyond the axis ends a frequency sits on them.
    QCOMPARE(a.frequencyToX(1), a.frequencyToX(2));
    // Frequencies above 24 kHz clamp to the right end, just as 1 Hz and 2 Hz share the left end.
    QCOMPARE(a.frequencyToX(96000), a.frequencyToX(24000));
    QVERIFY(std::fabs(a.xToFrequency(a.frequencyToX(1000)) - 1000.0f) < 0.5f);
    // +15 dB at the top of the plotted area, -20 dB at its bottom.
    QVERIFY(std::fabs(a.zeroLine() - a.dbToY(15) - 20.0f) < 0.01f);
    // 35 dB spans the 160 units between these two checks. toPlot truncates 100.5 to 100 and
    // measures y upward from the zero line.
    QVERIFY(std::fabs(a.zeroLine() - a.dbToY(-20) - 180.0f) < 0.01f);
    QCOMPARE(a.toPlot(QPointF(a.leftMargin() + 100.5, a.zeroLine() - 10.5)), QPoint(100, 10));
}

void TestResponseGraph::tinyAndHugeSizes()
{
    // Each size is too small to plot: the mapper reports itself unusable, yet every conversion
    // stays finite and no columns are built, so nothing downstream divides by a zero width.
    for (const QSize s : {QSize(0, 0), QSize(1, 1), QSize(10, 30), QSize(970, 0)}) {
        AxisMapper a;
        a.setWidgetSize(s.width(), s.height());
        QVERIFY(!a.isUsable());
        QVERIFY(std::isfinite(a.frequencyToX(1000)));
        QVERIFY(std::isfinite(a.xToFrequency(5)));
        QVERIFY(std::isfinite(a.yToDb(5)));
        ResponseColumns columns;
        columns.build(a);
        QCOMPARE(columns.count, 0);
    }
    AxisMapper wide;
    // 2^23 pixels asks for millions of columns; the build caps them at kMaxColumns and spaces them
    // more than a pixel apart.
    wide.setWidgetSize(1 << 23, 200);
    ResponseColumns columns;
    columns.build(wide);
    QCOMPARE(columns.count, ResponseColumns::kMaxColumns);
    QVERIFY(columns.columnStep > 1.0f);

    // The widget itself at a minimised size paints nothing and survives.
    eqwin small;
    for (const QSize s : {QSize(0, 0), QSize(3, 2), QSize(40, 12)}) {
        small.setFixedSize(s);
        small.show();
        QCoreApplication::processEvents();
        small.grab();
        // After a recompute at a tiny size the curve never holds more points than the widest size
        // tried has pixels.
        small.recomputeAll();
        QVERIFY(small.curve(0)->points().size() <= 40);
    }
}

void TestResponseGraph::curveBreaksBelowMinus20()
{
    const double floor = -45;
    QVector<QPointF> points;
    // Traced against the floor of -45: -50 and -60 break the line after 0 and -10, -100 breaks it
    // after 5 and 6, -45 itself is kept because only values below the floor break, and the
    // trailing -46 starts no run.
    const double ys[] = {0, -10, -50, -60, 5, 6, -100, 3, -45, 4, -46};
    for (int i = 0; i < int(std::size(ys)); ++i)
        points.append(QPointF(i, ys[i]));
    const QVector<QVector<QPointF>> runs = curveRuns(points, floor);
    QCOMPARE(runs.size(), 3);
    QCOMPARE(runs[0], (QVector<QPointF>{{0, 0}, {1, -10}}));
    QCOMPARE(runs[1], (QVector<QPointF>{{4, 5}, {5, 6}}));
    QCOMPARE(runs[2], (QVector<QPointF>{{7, 3}, {8, -45}, {9, 4}}));
    // An empty input gives no runs, not one empty run.
    QVERIFY(curveRuns({}, floor).isEmpty());
}

// The curve multiplies its filters' power gains and takes one logarithm per
// column; where that product leaves double precision (absurd gains, a corner
// far beyond any frequency) each filter's own level counts. Either way each
// column is the sum of the filters' levels, as the model gives them.
void TestResponseGraph::curveIsEveryFiltersLevelAdded_data()
{
    using Response::Filter;
    QTest::addColumn<QVector<Filter>>("bands");
    QTest::addColumn<Filter>("highPass");
    QTest::addColumn<Filter>("lowPass");
    const Filter off;
    // The first field acts as the band's enable; crossovers put their slope count there and choose
    // their type through crossoverQ.
    auto band = [](double freq, double gain, double q) { return Filter {1.0, freq, gain, q}; };
    auto crossover = [](int slope, double freq, int type) { return Filter {double(slope), freq, 0.0, crossoverQ(type)}; };
    const QVector<Filter> some {band(63, 6, 2), band(400, -9.5, 4), band(2500, 3, 0.7), band(12000, -12, 9)};
    QVector<Filter> allCut;
    for (int i = 0; i < DataManager::kBandCount; ++i)
        allCut.append(band(20.0 * std::pow(1000.0, i / 30.0), -12.0, 1.0));

    QTest::newRow("bands, Butterworth crossovers") << some << crossover(2, 80, 0) << crossover(4, 8000, 0);
    QTest::newRow("bands, Bessel crossovers") << some << crossover(3, 120, 1) << crossover(8, 5000, 1);
    QTest::newRow("steep Linkwitz-Riley far from the corners") << some << crossover(8, 15000, 2) << crossover(8, 30, 2);
    QTest::newRow("every band cut, steep crossovers") << allCut << crossover(8, 2000, 2) << crossover(8, 2100, 0);
    // A 400 dB boost is a power gain of 10^40 per band, enough to push the product of gains out of
    // range at some columns.
    QTest::newRow("a band of 400 dB") << QVector<Filter> {band(1000, 400, 1)} << off << off;
    QTest::newRow("a corner far beyond any frequency") << some << crossover(8, 1e30, 0) << crossover(6, 1e-30, 1);
    QTest::newRow("nothing on") << QVector<Filter> {} << off << off;
}

void TestResponseGraph::curveIsEveryFiltersLevelAdded()
{
    QFETCH(QVector<Response::Filter>, bands);
    QFETCH(Response::Filter, highPass);
    QFETCH(Response::Filter, lowPass);
    AxisMapper axis;
    axis.setWidgetSize(970, 200);
    ResponseColumns columns;
    columns.build(axis);
    // Value-initialised, so every slot a row does not fill holds the same filter as the "off"
    // value used in the data rows.
    Response::ChannelFilters filters {};
    for (int i = 0; i < bands.size(); ++i)
        filters[size_t(i)] = bands.at(i);
    filters[Response::kHighPassSlot] = highPass;
    filters[Response::kLowPassSlot] = lowPass;

    ChannelCurve curve(0, Qt::white);
    for (int slot = 0; slot < Response::kSlotCount; ++slot)
        curve.setFilter(slot, filters[size_t(slot)], columns, axis);
    curve.sum(columns);
    QCOMPARE(curve.points().size(), columns.count);
    for (int i = 0; i < columns.count; ++i) {
        // The expected pixel offset is the model's summed level scaled by pixels per dB and
        // clamped to ±100000; the curve may truncate, so truncation of it within one pixel passes.
        const double want = std::clamp(Response::channelDb(filters, double(columns.frequency[i])) * columns.pixelsPerDb,
                                       -100000.0, 100000.0);
        const double got = curve.points().at(i).y();
        QVERIFY2(std::isfinite(got) && std::fabs(got - std::trunc(want)) <= 1.0,
                 qPrintable(QStringLiteral("column %1 (%2 Hz): %3 px, want %4")
                                .arg(i).arg(double(columns.frequency[i])).arg(got).arg(want)));
    }
}

void TestResponseGraph::highPassCurveStartsWhereItRisesAboveMinus20()
{
    // A 24 dB Butterworth high-pass at 1 kHz is at -20 dB where (fc/f)^8 = 99.
    DataManager &m = fx->model();
    m.setBandFreq(kHp, 1000);
    m.setBandEnable(kHp, 4);
    QCoreApplication::processEvents();
    graph->grab();
    const ChannelCurve *c = graph->curve(0);
    const AxisMapper &a = graph->axis();
    const QVector<QVector<QPointF>> runs = curveRuns(c->points(), a.dbToY(-20));
    QCOMPARE(runs.size(), 1);
    // A fourth-order Butterworth has power gain 1/(1+(fc/f)^8); -20 dB means 1/100, so (fc/f)^8 =
    // 99 and f = 1000/99^(1/8), about 563 Hz. Everything below it is dropped, leaving a single
    // run.
    const double crossing = 1000.0 / std::pow(99.0, 1.0 / 8.0);
    QVERIFY2(std::fabs(runs[0].first().x() - a.frequencyToX(crossing)) <= 2.0,
             qPrintable(QStringLiteral("run starts at %1, want %2").arg(runs[0].first().x()).arg(a.frequencyToX(crossing))));
    // The response, not the slot count, sets the level: -3 dB at the corner.
    const int corner = int(a.frequencyToX(1000));
    // Points are indexed by column, so the 1 kHz column's point must sit at the -3 dB level of a
    // Butterworth corner.
    QVERIFY(std::fabs(c->points()[corner].y() - a.dbToY(-3)) <= 2.0);
}

void TestResponseGraph::drag_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("slot");
    QTest::addColumn<double>("toFreq");
    QTest::addColumn<double>("toDb");
    QTest::addColumn<quint32>("cmd");
    QTest::addColumn<double>("freq");
    QTest::addColumn<double>("gain");

    const int peq = DataManager::Parametric;
    const int geq = DataManager::Graphic;
    QTest::newRow("PEQ band moves in frequency and gain") << peq << 17 << 2000.0 << 6.0 << quint32(CMD_SET_EQ_BAND) << 2000.0 << 6.0;
    // A drag to 14.5 dB is clamped, and the packet carries the 12 dB the model accepted.
    QTest::newRow("PEQ gain is limited to +12 dB") << peq << 17 << 1000.0 << 14.5 << quint32(CMD_SET_EQ_BAND) << 1000.0 << 12.0;
    // In graphic mode the band's frequency stays at 1000 Hz even when dragged toward 2 kHz; only
    // the gain follows the pointer.
    QTest::newRow("GEQ band only changes gain") << geq << 17 << 2000.0 << -5.0 << quint32(CMD_SET_EQ_BAND) << 1000.0 << -5.0;
    // The high-pass still moves in frequency in graphic mode; its packet's gain field reads -3
    // whatever level the pointer ends at.
    QTest::newRow("GEQ crossover still moves") << geq << kHp << 100.0 << 0.0 << quint32(CMD_SET_HIGH_PASS) << 100.0 << -3.0;
}

void TestResponseGraph::drag()
{
    QFETCH(int, mode);
    QFETCH(int, slot);
    QFETCH(double, toFreq);
    QFETCH(double, toDb);
    QFETCH(quint32, cmd);
    QFETCH(double, freq);
    QFETCH(double, gain);

    DataManager &m = fx->model();
    // Clear of the 20 Hz band's handle, which would be hit first.
    m.setBandFreq(kHp, 45);
    // A second-order high-pass at 45 Hz moves its handle away from the 20 Hz band so the press
    // picks the intended slot.
    m.setBandEnable(kHp, 2);
    m.setEqType(mode);
    QCoreApplication::processEvents();
    // Drops packets caused by the setup so that only those from the drag are counted.
    fx->clear();

    const QPoint from = graph->handlePosition(slot);
    sendMouse(graph.get(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(graph->dragIndex(), slot);
    sendMouse(graph.get(), QEvent::MouseMove, at(*graph, toFreq, toDb), Qt::NoButton, Qt::LeftButton);
    sendMouse(graph.get(), QEvent::MouseButtonRelease, at(*graph, toFreq, toDb), Qt::LeftButton, Qt::NoButton);

    const QList<UnitFixture::BandPacket> sent = fx->sentBands();
    // Press, move and release together produce exactly one packet, so a drag is not streamed to
    // the unit point by point.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].cmd, CmdCode(cmd));
    QCOMPARE(sent[0].channel, 0);
    QCOMPARE(sent[0].band, slot);
    // Frequency within 1 percent, so 20 Hz either side for a 2 kHz target; gain within a quarter
    // dB.
    QVERIFY2(std::fabs(sent[0].freq - freq) <= freq * 0.01, qPrintable(QString::number(sent[0].freq)));
    QVERIFY2(std::fabs(sent[0].gain - gain) <= 0.25, qPrintable(QString::number(sent[0].gain)));
    QVERIFY(std::isfinite(sent[0].q));
    // The handle follows what the model now holds.
    QVERIFY((graph->handlePosition(slot) - at(*graph, m.bandFreq(0, slot), m.bandGain(0, slot))).manhattanLength() <= 2);
}

void TestResponseGraph::wheel_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("delta");
    QTest::addColumn<double>("expected");

    // For the high-pass the wheel steps the slope value: up lowers it (4 to 3), and the rows show
    // where each direction stops.
    QTest::newRow("up from 24dB gives 18dB") << kHp << 4.0 << 120 << 3.0;
    QTest::newRow("up at 6dB stays") << kHp << 1.0 << 120 << 1.0;
    QTest::newRow("down at 24dB stays") << kHp << 4.0 << -120 << 4.0;
    QTest::newRow("down from 48dB gives 24dB") << kHp << 8.0 << -120 << 4.0;
    QTest::newRow("half a notch does nothing") << kHp << 3.0 << 60 << 3.0;
    // For a band one notch moves Q by 0.1: 5.8 becomes 5.9, two notches down give 5.6, and three
    // down from 0.8 stop at 0.7 instead of 0.5.
    QTest::newRow("band Q up a notch") << 17 << 5.8 << 120 << 5.9;
    QTest::newRow("band Q down two notches") << 17 << 5.8 << -240 << 5.6;
    QTest::newRow("band Q stops at the model's minimum") << 17 << 0.8 << -360 << 0.7;
}

void TestResponseGraph::wheel()
{
    QFETCH(int, slot);
    QFETCH(double, start);
    QFETCH(int, delta);
    QFETCH(double, expected);

    DataManager &m = fx->model();
    if (slot == kHp) {
        m.setBandFreq(kHp, 45);
        m.setBandEnable(kHp, start);
    } else {
        m.setBandQ(slot, start);
    }
    QCoreApplication::processEvents();
    fx->clear();

    const QPoint handle = graph->handlePosition(slot);
    // Press and release select the handle without moving it; the wheel then acts on that selected
    // handle, which the dragIndex check confirms.
    sendMouse(graph.get(), QEvent::MouseButtonPress, handle, Qt::LeftButton, Qt::LeftButton);
    sendMouse(graph.get(), QEvent::MouseButtonRelease, handle, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(graph->dragIndex(), slot);
    sendWheel(graph.get(), handle, delta);

    const double now = slot == kHp ? m.bandEnable(0, slot) : m.bandQ(0, slot);
    QVERIFY2(std::fabs(now - expected) < 1e-4, qPrintable(QString::number(now)));
    const QList<UnitFixture::BandPacket> sent = fx->sentBands();
    // An unchanged value must send nothing, so a wheel at a limit or half a notch stays off the
    // wire.
    if (std::fabs(expected - start) < 1e-9) {
        QVERIFY(sent.isEmpty());
    } else {
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].band, slot);
        const double written = slot == kHp ? sent[0].enable : sent[0].q;
        QVERIFY(std::fabs(written - expected) < 1e-4);
    }
}

void TestResponseGraph::selectedChannelCannotBeHidden()
{
    DataManager &m = fx->model();
    ColorSelectWidget colours;
    // The colour buttons drive curve visibility through this connection as the window would wire
    // them.
    QObject::connect(&colours, &ColorSelectWidget::btnCLicked, graph.get(), &eqwin::setChnVisable);
    m.selectChannel(m.channel(1));
    m.setLinkedSet({m.channel(3), m.channel(1)});
    QVERIFY(colours.button(1)->isChecked());
    QVERIFY(colours.button(3)->isChecked());
    QVERIFY(!colours.button(0)->isChecked());

    // The selected channel's button refuses to uncheck and its curve stays drawn; an unselected
    // channel toggles on and off.
    colours.button(1)->click();
    QVERIFY(colours.button(1)->isChecked());
    QVERIFY(graph->isCurveDrawn(1));

    colours.button(5)->click();
    QVERIFY(graph->isChnVisible(5));
    colours.button(5)->click();
    QVERIFY(!graph->isChnVisible(5));
    QVERIFY(!graph->isCurveDrawn(5));
    // Button names count channels from one, so index 3 is CH4.
    QCOMPARE(colours.button(3)->accessibleName(), QStringLiteral("CH4 curve"));
}

void TestResponseGraph::notNumbersStayOffTheGraphAndTheWire()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    DspConfig block = fx->unit().config();
    EqBand bad = block.band(2, 5);
    // Channel 2 gets a NaN gain and infinite Q on band 5, a NaN frequency on band 9, and a NaN Q
    // on a fourth-order low-pass, all loaded as if read from the unit.
    bad.gain = nan;
    bad.q = inf;
    block.setBand(2, 5, bad);
    EqBand badFreq = block.band(2, 9);
    badFreq.freq = nan;
    badFreq.gain = 4;
    block.setBand(2, 9, badFreq);
    EqBand lowPass = block.band(2, DataManager::kLowPassBand);
    lowPass.enable = 4;
    lowPass.q = nan;
    block.setBand(2, DataManager::kLowPassBand, lowPass);
    QVERIFY(fx->load(block));

    DataManager &m = fx->model();
    m.selectChannel(m.channel(2));
    graph->grab();
    // Every drawn point stays finite despite the bad values.
    for (const QPointF &p : graph->curve(2)->points())
        QVERIFY(std::isfinite(p.y()));

    const QPoint handle = graph->handlePosition(5);
    sendMouse(graph.get(), QEvent::MouseButtonPress, handle, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(graph->dragIndex(), 5);
    // Dragging and wheeling the damaged band must still only ever send finite frequency, gain and
    // Q.
    sendMouse(graph.get(), QEvent::MouseMove, at(*graph, 300, 3), Qt::NoButton, Qt::LeftButton);
    sendWheel(graph.get(), at(*graph, 300, 3), 120);
    for (const UnitFixture::BandPacket &p : fx->sentBands()) {
        QVERIFY(std::isfinite(p.freq));
        QVERIFY(std::isfinite(p.gain));
        QVERIFY(std::isfinite(p.q));
    }
}

void TestResponseGraph::crossoverHandlesSitOnTheCurve_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("slope");
    // The data rows give the band's frequency and gain in the config, which the test writes as
    // band index 9.
    QTest::addColumn<double>("bandGain"); // band 10, moved to 100 Hz, boosted by this much
    QTest::addColumn<double>("expectedDb");

    // Alone, a crossover handle shows the filter's own level at its corner.
    QTest::newRow("Linkwitz-Riley 24 dB: -6 dB") << kHp << 2 << 4 << 0.0 << -6.02;
    QTest::newRow("Linkwitz-Riley 12 dB low-pass: -6 dB") << int(DataManager::kLowPassBand) << 2 << 2 << 0.0 << -6.02;
    QTest::newRow("Butterworth 24 dB: -3 dB") << kHp << 0 << 4 << 0.0 << -3.01;
    QTest::newRow("Butterworth 6 dB: -3 dB") << kHp << 0 << 1 << 0.0 << -3.01;
    QTest::newRow("Bessel 18 dB: its own corner level") << kHp << 1 << 3 << 0.0
                                                         << Response::crossoverDb(true, Response::Bessel, 3, 100, 100);
    // With a band boosting at the corner the handle stays on the curve.
    QTest::newRow("Linkwitz-Riley with a +6 dB band there") << kHp << 2 << 4 << 6.0 << 0.0;
}

void TestResponseGraph::crossoverHandlesSitOnTheCurve()
{
    QFETCH(int, slot);
    QFETCH(int, type);
    QFETCH(int, slope);
    QFETCH(double, bandGain);
    QFETCH(double, expectedDb);

    DspConfig block;
    makeDefaultConfig(block, 12, 8);
    block.setModelId(fx->unit().modelId());
    const bool high = slot == kHp;
    // The crossover type is encoded in Q as a base plus one step per type; the rows use 0 for
    // Butterworth, 1 for Bessel and 2 for Linkwitz-Riley.
    const float q = float(DspLayout::kCrossoverBaseQ + type * DspLayout::kCrossoverTypeStep);
    block.setBand(0, slot, {float(slope), 100.0f, 0.0f, q, high ? DspLayout::kKindHighPass : DspLayout::kKindLowPass});
    EqBand band = block.band(0, 9);
    band.freq = 100.0f;
    band.gain = float(bandGain);
    band.q = 0.7f;
    block.setBand(0, 9, band);
    QVERIFY(fx->load(block));
    QCoreApplication::processEvents();
    // repaint runs synchronously, so the handle rectangles reflect the block just loaded.
    graph->repaint();

    const ChannelCurve *c = graph->curve(0);
    QVERIFY(c && c->hasHandle(slot));
    const double handleDb = graph->axis().yToDb(c->handleRect(slot).center().y());
    QVERIFY2(std::fabs(handleDb - expectedDb) <= 0.5, qPrintable(QString::number(handleDb)));
    // On the drawn curve: the point of the handle's column is within a pixel or two.
    const int column = int(c->handleRect(slot).center().x());
    QVERIFY(column >= 0 && column < c->points().size());
    QVERIFY2(std::fabs(c->points().at(column).y() - c->handleRect(slot).center().y()) <= 2.0,
             qPrintable(QStringLiteral("curve %1, handle %2").arg(c->points().at(column).y()).arg(c->handleRect(slot).center().y())));
}

void TestResponseGraph::readoutWhileDragging()
{
    DataManager &m = fx->model();
    m.setBandFreq(17, 1988);
    m.setBandGain(17, 4.5);
    m.setBandQ(17, 2.0);
    QCoreApplication::processEvents();
    // Slot 17 is shown as Band 18, with whole hertz, a signed gain to one decimal and Q to one
    // decimal.
    QCOMPARE(graph->readoutText(17), QStringLiteral("Band 18: 1988 Hz, +4.5 dB, Q 2.0"));
    m.setBandFreq(kHp, 45);
    m.setBandEnable(kHp, 4);
    m.setBandQ(kHp, DspLayout::kCrossoverBaseQ + 2 * DspLayout::kCrossoverTypeStep);
    // Q of base plus two steps reads as LINKWITZ and a slope value of 4 as 24 dB/oct.
    QCOMPARE(graph->readoutText(kHp), QStringLiteral("High-pass: 45 Hz, LINKWITZ, 24 dB/oct"));

    // Shown from the press on a handle to the release, following the drag.
    const QPoint from = graph->handlePosition(17);
    QCOMPARE(graph->readoutSlot(), -1);
    sendMouse(graph.get(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(graph->readoutSlot(), 17);
    sendMouse(graph.get(), QEvent::MouseMove, at(*graph, 3150, -2.0), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(graph->readoutSlot(), 17);
    // Only the leading "31" is checked because the frequency comes back from a pixel position near
    // 3150 Hz.
    QVERIFY2(graph->readoutText(17).startsWith(QStringLiteral("Band 18: 31")), qPrintable(graph->readoutText(17)));
    const QImage during = graph->grab().toImage();
    sendMouse(graph.get(), QEvent::MouseButtonRelease, at(*graph, 3150, -2.0), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(graph->readoutSlot(), -1);
    // After the release the readout is gone, so the grabbed image differs from the one taken
    // mid-drag.
    QVERIFY(graph->grab().toImage() != during);
    // A press beside every handle shows nothing.
    sendMouse(graph.get(), QEvent::MouseButtonPress, at(*graph, 60, 12.0), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(graph->readoutSlot(), -1);
    sendMouse(graph.get(), QEvent::MouseButtonRelease, at(*graph, 60, 12.0), Qt::LeftButton, Qt::NoButton);
}

// The overlay keeps its lines in pictures between paints: a changed volume,
// a replaced measurement, and the same while the analyser's layer is live,
// must each move the sum's line on the next paint. The sum of CH1 alone is
// its prediction; the right axis tops at the loudest line, rounded up to 5 dB.
void TestResponseGraph::keptMeasurementLinesFollowTheTune()
{
    DataManager &m = fx->model();
    m.setChannelVolume(0, 0.0, true);
    QTemporaryDir dir;
    auto file = [&dir](const char *name, const QByteArray &db) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        const QByteArray text = "20 " + db + " 0\n1000 " + db + " 0\n20000 " + db + " 0\n";
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() ? path : QString();
    };
    // Whether the sum's sea green crosses 1 kHz at a level of the right axis.
    auto sumAt = [this](double level, double axisTop) {
        const QImage image = graph->grab().toImage();
        // The right axis's top is drawn level with +15 dB on the left, so a level L sits at 15 -
        // (top - L) on the left axis: 74 dB under an 80 dB top lands at +9 dB. Five rows are
        // scanned for the sum's colour.
        const QPoint p = at(*graph, 1000.0, 15.0 - (axisTop - level));
        for (int y = p.y() - 2; y <= p.y() + 2; ++y) {
            const QColor c = image.pixelColor(p.x(), y);
            if (c.red() < 60 && c.green() > 150 && c.blue() > 120 && c.blue() < 200)
                return true;
        }
        return false;
    };
    MeasurementSet &set = graph->measurementOverlay()->set();
    QVERIFY(set.loadMeasurement(0, file("a.txt", "80")));
    // An 80 dB file at 0 dB volume gives an 80 dB sum, and 80 is already a multiple of 5.
    QVERIFY(sumAt(80.0, 80.0));
    m.setChannelVolume(0, -6.0, true);
    QCoreApplication::processEvents();
    // Volume -6 dB moves the sum to 74 while the measurement line keeps the top at 80.
    QVERIFY(sumAt(74.0, 80.0));
    QVERIFY(!sumAt(80.0, 80.0));
    QVERIFY(set.loadMeasurement(0, file("b.txt", "86")));
    // The 86 dB file at -6 dB volume gives 80, and the top rounds up from 86 to 90.
    QVERIFY(sumAt(80.0, 90.0));

    graph->setUnderlayLive(true);
    QVERIFY(sumAt(80.0, 90.0));
    m.setChannelVolume(0, -12.0, true);
    QCoreApplication::processEvents();
    QVERIFY(sumAt(74.0, 90.0));
    QVERIFY(!sumAt(80.0, 90.0));
    graph->setUnderlayLive(false);
    // The shared graph keeps its measurement set, so the measurement and volume are put back for
    // the tests that follow.
    set.removeMeasurement(0);
    m.setChannelVolume(0, 0.0, true);
}

// The accessible description words the sum's levels. A drag may leave it
// behind while the button is down, but after the release it tells the tune
// the drag left.
void TestResponseGraph::descriptionTellsTheTuneAfterADrag()
{
    DataManager &m = fx->model();
    m.setChannelVolume(0, 0.0, true);
    m.setBandFreq(17, 1000);
    m.setBandGain(17, 3.0);
    m.setBandQ(17, 2.0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("flat.txt"));
    QFile f(path);
    // A flat 80 dB measurement on channel 0 gives the description a sum to word.
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write("20 80 0\n1000 80 0\n20000 80 0\n") > 0);
    f.close();
    MeasurementSet &set = graph->measurementOverlay()->set();
    QVERIFY(set.loadMeasurement(0, path));
    QCoreApplication::processEvents();
    const QString before = graph->accessibleDescription();
    // At rest, the graph's description is exactly what the measurement set describes.
    QCOMPARE(before, set.describe());

    const QPoint handle = graph->handlePosition(17);
    sendMouse(graph.get(), QEvent::MouseButtonPress, handle, Qt::LeftButton, Qt::LeftButton);
    // Two moves, to +6 and then +9 dB, before the release; the description may lag between them,
    // but not after it.
    sendMouse(graph.get(), QEvent::MouseMove, at(*graph, 1000, 6.0), Qt::NoButton, Qt::LeftButton);
    sendMouse(graph.get(), QEvent::MouseMove, at(*graph, 1000, 9.0), Qt::NoButton, Qt::LeftButton);
    sendMouse(graph.get(), QEvent::MouseButtonRelease, at(*graph, 1000, 9.0), Qt::LeftButton, Qt::NoButton);
    QVERIFY(m.bandGain(0, 17) > 8.0);
    QVERIFY(graph->accessibleDescription() != before);
    // After the release the description again matches the set's description, which now reflects
    // the gain above 8 dB.
    QCOMPARE(graph->accessibleDescription(), set.describe());
    set.removeMeasurement(0);
}

QTEST_MAIN(TestResponseGraph)
#include "tst_responsegraph.moc"
