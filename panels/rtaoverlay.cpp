/*
 * Adds live-analyser controls to an eqwin graph and paints the microphone spectrum beneath its
 * curves. The constructor wires the button, averaging box and peak check box to slots, listens to
 * the DSPDevice session for running, spectrum and connection changes, and gives the graph a
 * painting callback guarded by a QPointer. Each spectrum signal feeds the session's levels, with
 * the time since the previous reading, into the RtaAverager avg. paintSpectrum then draws avg's
 * levels as bars and its peaks as lines on a 0 to 100 scale mapped between the floor and top
 * decibel lines. Hiding the graph or destroying the overlay stops a running analyser.
 */
#include "panels/rtaoverlay.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <cmath>

#include "app/sysmanager.h"
#include "link/dspdevice.h"
#include "panels/eqaxismapper.h"
#include "panels/eqwin.h"
#include "unitdata/micbands.h"
#include "widgets/combobox.h"

namespace {
constexpr int kRtaDesignHeight = 18;
constexpr int kDesignMargin = 2;
constexpr int kRtaFontPixels = 11;
// The graph's floor and top line, where the scale's 0 and 100 sit.
constexpr double kRtaFloorDb = -20.0;
constexpr double kRtaTopDb = 15.0;
constexpr double kFullScale = 100.0;
const QColor kBarColour(0, 190, 255, 60);
const QColor kPeakColour(255, 210, 0, 220);
const QColor kScaleColour(0, 190, 255);
const int kScaleMarks[] = {0, 50, 100};

using Averaging = RtaAverager::Averaging;
// The averaging box's rows follow this order: index 0 is Off, 1 Slow, 2 Fast.
const Averaging kChoices[] = {Averaging::Off, Averaging::Slow, Averaging::Fast};

DSPDevice *session() { return DSPDevice::instance(); }

// Where a level of the 0 … 100 scale sits, in plot coordinates (upward).
double levelY(const AxisMapper &axis, double level)
{
    // Non-finite levels draw at the floor, and all others are clamped to 0 … 100, so no bar can
    // leave the scale.
    const double clamped = std::isfinite(level) ? std::clamp(level, 0.0, kFullScale) : 0.0;
    // Worked: level 50 maps to -20 + 35 × 50 / 100 = -2.5 dB on the graph's axis; level 0 maps to
    // -20 dB and 100 to 15 dB.
    return double(axis.dbToY(kRtaFloorDb + (kRtaTopDb - kRtaFloorDb) * clamped / kFullScale));
}

// The edges of a point's bar: halfway (on the log axis) to its neighbours.
double edgeHz(int point, int side)
{
    // The ratio of the first two points is taken as the ratio between any neighbours, which holds
    // for even log spacing; its square root is half a step. It is computed once, on the first
    // call.
    static const double halfStep = std::sqrt(MicBands::frequency(1) / MicBands::frequency(0));
    const double f = MicBands::frequency(point);
    // A negative side gives the lower edge and any other value the upper edge.
    return side < 0 ? f / halfStep : f * halfStep;
}
} // namespace

RtaOverlay::RtaOverlay(eqwin *graph)
    : QFrame(graph)
    , graph(graph)
{
    setObjectName(QStringLiteral("rtaControls"));
    button = new QPushButton(this);
    button->setCheckable(true);
    button->setObjectName(QStringLiteral("rtaButton"));
    averaging = new ComboBox(this);
    averaging->setObjectName(QStringLiteral("rtaAveraging"));
    // Items are added empty; retranslate fills in their texts, so a language change rewrites them
    // in place.
    for (int i = 0; i < int(std::size(kChoices)); ++i)
        averaging->addItem(QString());
    peak = new QCheckBox(this);
    peak->setObjectName(QStringLiteral("rtaPeakHold"));
    // Light on the graph's dark ground, as the graph's own labels.
    peak->setStyleSheet(QStringLiteral("QCheckBox { color: white; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(button);
    row->addWidget(averaging);
    row->addWidget(peak);
    retranslate();

    connect(button, &QPushButton::clicked, this, &RtaOverlay::doButtonClicked);
    connect(averaging, qOverload<int>(&QComboBox::currentIndexChanged), this, &RtaOverlay::doAveraging);
    connect(peak, &QCheckBox::toggled, this, &RtaOverlay::doPeakHold);
    if (DSPDevice *s = session()) {
        connect(s, &DSPDevice::analyserRunningChanged, this, &RtaOverlay::doRunningChanged);
        connect(s, &DSPDevice::micSpectrumChanged, this, &RtaOverlay::doSpectrum);
        connect(s, &DSPDevice::connectStateChanged, this, &RtaOverlay::doConnectState);
    }
    if (SysManager *manager = SysManager::instance())
        connect(manager, &SysManager::windowRatioChanged, this, &RtaOverlay::resizeContents);
    // The filter watches the graph's hide and resize events; see eventFilter.
    graph->installEventFilter(this);
    // The overlay is the graph's child and goes with it: by then the graph
    // is half gone, so the overlay never reaches back into it on its way out.
    graph->setUnderlay([self = QPointer<RtaOverlay>(this)](QPainter &p, const AxisMapper &axis) {
        if (self)
            self->paintSpectrum(p, axis);
    });
    resizeContents();
    // Sets the button's enabled state from the current connection before any signal arrives.
    doConnectState();
}

RtaOverlay::~RtaOverlay()
{
    // Only a running analyser is stopped, so destroying an overlay that never started one sends
    // nothing to the session.
    if (isRunning())
        session()->stopAnalyser();
}

bool RtaOverlay::isRunning() const
{
    return session() && session()->isAnalyserRunning();
}

void RtaOverlay::retranslate()
{
    button->setText(tr("RTA"));
    button->setAccessibleName(tr("RTA"));
    button->setToolTip(tr("Live analyser: starts or stops reading the unit's microphone. Its spectrum is drawn "
                          "as bars on their own scale of 0 to 100 (right edge). The unit does not say which "
                          "frequencies its 64 points stand for: they are taken as spaced evenly on a log scale "
                          "from 20 Hz to 20 kHz."));
    const QString names[] = {tr("No averaging"), tr("Slow"), tr("Fast")};
    for (int i = 0; i < int(std::size(kChoices)); ++i)
        averaging->setItemText(i, names[i]);
    averaging->setAccessibleName(tr("Averaging"));
    averaging->setToolTip(tr("Averaging of the analyser: none, slow (1 s) or fast (125 ms)"));
    peak->setText(tr("Peak hold"));
    peak->setAccessibleName(tr("Peak hold"));
    peak->setToolTip(tr("Keep the highest level each point has shown"));
}

void RtaOverlay::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}

void RtaOverlay::resizeContents()
{
    QFont f = SysManager::baseFont();
    f.setPixelSize(std::max(1, SysManager::scaledFont(kRtaFontPixels)));
    for (QWidget *w : {static_cast<QWidget *>(button), static_cast<QWidget *>(averaging), static_cast<QWidget *>(peak)}) {
        w->setFont(f);
        w->setFixedHeight(std::max(1, SysManager::scaledHeight(kRtaDesignHeight)));
    }
    adjustSize();
    place();
}

void RtaOverlay::place()
{
    const int margin = SysManager::scaledWidth(kDesignMargin);
    // The strip's right edge sits one margin in from the graph's right edge, and its top one
    // margin down.
    move(graph->width() - width() - margin, margin);
}

bool RtaOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == graph) {
        // A graph nobody sees needs no readings.
        if (event->type() == QEvent::Hide && isRunning())
            session()->stopAnalyser();
        else if (event->type() == QEvent::Resize)
            place();
    }
    // Events are passed on, never consumed, so the graph still handles them.
    return QFrame::eventFilter(watched, event);
}

void RtaOverlay::doButtonClicked(bool on)
{
    DSPDevice *s = session();
    if (!s)
        return;
    if (!on) {
        s->stopAnalyser();
        return;
    }
    // The button unticks itself if the graph is hidden or the session refuses to start;
    // doRunningChanged confirms a successful start.
    if (!graph->isVisible() || !s->startAnalyser())
        button->setChecked(false);
}

void RtaOverlay::doRunningChanged(bool running)
{
    button->setChecked(running);
    // Resetting avg and the timer on every start or stop means a new run never mixes with old
    // readings or begins with a long first interval.
    avg.reset();
    avg.setPeakHold(peak->isChecked());
    sinceLast.invalidate();
    graph->setUnderlayLive(running);
}

void RtaOverlay::doSpectrum()
{
    // Readings the session makes for another reason are not this display's.
    if (!isRunning())
        return;
    // The first reading after a reset counts as 0 ms; each later one counts the milliseconds since
    // the previous one, because restart both reads and resets the timer.
    const double elapsed = sinceLast.isValid() ? double(sinceLast.restart()) : 0.0;
    // Starting the timer here makes the first spectrum the reference point for the second.
    if (!sinceLast.isValid())
        sinceLast.start();
    avg.add(session()->micLevels(), elapsed);
    // The bars alone: the curves over them are kept.
    graph->updateUnderlay();
}

void RtaOverlay::doConnectState()
{
    // Disabled when there is no session or no connection; a running analyser is not stopped here.
    button->setEnabled(session() && session()->isConnected());
}

void RtaOverlay::doAveraging(int index)
{
    // Index -1, sent when the box is cleared, and any other out-of-range index is ignored.
    if (index >= 0 && index < int(std::size(kChoices)))
        avg.setAveraging(kChoices[index]);
}

void RtaOverlay::doPeakHold(bool on)
{
    avg.setPeakHold(on);
    // Redraws at once so held marks appear or vanish without waiting for the next reading.
    graph->updateUnderlay();
}

void RtaOverlay::paintSpectrum(QPainter &p, const AxisMapper &axis) const
{
    // Nothing is drawn before the first reading or while the axis cannot map values.
    if (!isRunning() || avg.isEmpty() || !axis.isUsable())
        return;
    const QVector<double> &levels = avg.levels();
    const QVector<double> &peaks = avg.peaks();
    p.save();
    // The origin moves to the plot's left edge on the zero line and y is flipped, so levelY's
    // upward values can be used as they are.
    p.translate(double(axis.leftMargin()), double(axis.zeroLine()));
    p.scale(1.0, -1.0);
    const double floorY = levelY(axis, 0.0);
    const double topY = levelY(axis, kFullScale);
    // Clips to the band from floor to top line across the plot width, so edge bars are cut at the
    // plot sides.
    p.setClipRect(QRectF(0.0, floorY, double(axis.plotWidth()), topY - floorY));
    p.setPen(Qt::NoPen);
    p.setBrush(kBarColour);
    // At most MicBands::kPointCount bars are drawn, even if the averager holds more levels.
    const int count = std::min(int(levels.size()), MicBands::kPointCount);
    for (int i = 0; i < count; ++i) {
        const double left = double(axis.frequencyToX(edgeHz(i, -1)));
        const double right = double(axis.frequencyToX(edgeHz(i, +1)));
        // A hair of space between bars keeps them apart.
        p.drawRect(QRectF(left + 0.5, floorY, std::max(0.5, right - left - 1.0), levelY(axis, levels[i]) - floorY));
    }
    // Peaks are drawn only when they match the levels one for one, and they use the same count as
    // the bars.
    if (peaks.size() == levels.size()) {
        p.setPen(QPen(kPeakColour, 2.0));
        for (int i = 0; i < count; ++i) {
            const double y = levelY(axis, peaks[i]);
            p.drawLine(QPointF(double(axis.frequencyToX(edgeHz(i, -1))) + 0.5, y),
                       QPointF(double(axis.frequencyToX(edgeHz(i, +1))) - 0.5, y));
        }
    }
    p.restore();

    // The scale's own marks, right of the plotted area.
    p.save();
    p.setPen(kScaleColour);
    const QFontMetrics metrics(p.font());
    // Labels sit 3 pixels right of the plot. After restore the painter is in widget coordinates
    // again, so y is the zero line minus the upward offset.
    const double x = double(axis.leftMargin() + axis.plotWidth()) + 3.0;
    for (int mark : kScaleMarks) {
        const double y = double(axis.zeroLine()) - levelY(axis, mark);
        const QString text = QString::number(mark);
        // Adding half the ascent roughly centres each number on its level.
        p.drawText(QPointF(x, y + metrics.ascent() / 2.0), text);
    }
    p.restore();
}
