/*
 * Provides the auto tune dialog: a row of choices (align, junctions and EQ steps, target shape,
 * boost limit), a graph, a text report and Apply and Cancel. Every change of a choice reruns
 * preview, which builds an AutoTune input from the data manager and the measurement set, plans the
 * tune and keeps the plan in current; the graph, the curve list, the summary and the Apply
 * button's state all come from that one plan. Apply writes that same stored plan through the data
 * manager, so what is applied is what was last previewed. AutoTuneCurves only draws the series it
 * is given on a log-frequency grid 40 dB tall.
 */
#include "panels/autotunedialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cmath>

#include "model/configmanger.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/measurementset.h"
#include "model/scenechooser.h"
#include "widgets/dialog.h"
#include "widgets/look.h"

namespace {
// The dialog's design size, the graph's fixed frequency span from 20 Hz to 20 kHz and its level
// span.
constexpr int kAutoTuneWidth = 860;
constexpr int kAutoTuneHeight = 640;
constexpr int kAutoTuneFontPixels = 12;
constexpr double kAutoTuneFromHz = 20.0;
constexpr double kAutoTuneToHz = 20000.0;
constexpr double kAutoTuneSpanDb = 40.0;
// Indices of the three target combo items; the order must match the addItems call in the
// constructor.
enum AutoTuneTarget { CarTargetItem, FlatTargetItem, FileTargetItem };

int autoTuneOutputs()
{
    // The planned outputs are the unit's output count, capped at the channels a measurement set
    // holds; without a registry, the set's count is used.
    return DevManager::instance() ? std::min(DevManager::instance()->outputCount(), int(MeasurementSet::kChannels))
                                  : int(MeasurementSet::kChannels);
}
} // namespace

AutoTuneCurves::AutoTuneCurves(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(tr("Auto tune preview graph"));
    setMinimumHeight(Look::scaledHeight(220));
}

void AutoTuneCurves::setCurves(const QVector<double> &g, const QVector<double> &b, const QVector<double> &a,
                               const QVector<double> &t)
{
    // The four series run parallel to the frequency grid g; with an empty grid the frame is drawn
    // at -20…+20 dB and no curves.
    grid = g;
    before = b;
    after = a;
    target = t;
    setAccessibleDescription(tr("Before (thin), after (bold) and the target (dashed), 20 Hz to 20 kHz"));
    update();
}

void AutoTuneCurves::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The margins leave room for the dB labels on the left and the frequency labels below.
    const QRectF r = QRectF(rect()).adjusted(36, 8, -8, -20);
    p.fillRect(rect(), QColor(24, 26, 30));
    // The level range: centred on the target's mean over the metric range.
    double centre = 0.0;
    int n = 0;
    for (int i = 0; i < grid.size() && i < target.size(); ++i)
        if (grid[i] >= AutoTune::kMetricFromHz && grid[i] <= AutoTune::kMetricToHz && std::isfinite(target[i])) {
            centre += target[i];
            ++n;
        }
    // Rounding the mean to whole dB keeps the axis labels whole: a target mean of 2.6 dB gives
    // centre 3, so the plot spans -17 to 23 dB with grid lines at -17, -7, 3, 13 and 23. With no
    // target point in range the centre is 0.
    centre = n ? std::round(centre / n) : 0.0;
    const double top = centre + kAutoTuneSpanDb / 2.0, bottom = centre - kAutoTuneSpanDb / 2.0;
    auto xOf = [&](double f) {
        // Log scale: 20 Hz maps to the left edge, 20 kHz to the right, and about 632 Hz, their
        // geometric mean, to the middle.
        return r.left() + r.width() * std::log(f / kAutoTuneFromHz) / std::log(kAutoTuneToHz / kAutoTuneFromHz);
    };
    // Levels outside the span are clamped to the top or bottom edge rather than drawn off the
    // plot.
    auto yOf = [&](double db) { return r.top() + r.height() * (top - std::clamp(db, bottom, top)) / (top - bottom); };
    p.setPen(QColor(70, 74, 82));
    p.setFont(QFont(p.font().family(), 8));
    for (double f : {20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0}) {
        p.drawLine(QPointF(xOf(f), r.top()), QPointF(xOf(f), r.bottom()));
        p.drawText(QPointF(xOf(f) - 10, r.bottom() + 14), f >= 1000.0 ? QStringLiteral("%1k").arg(f / 1000.0) : QString::number(f));
    }
    // The small epsilon lets the top line be drawn despite rounding in the repeated additions.
    for (double db = bottom; db <= top + 1e-9; db += 10.0) {
        p.drawLine(QPointF(r.left(), yOf(db)), QPointF(r.right(), yOf(db)));
        p.drawText(QPointF(2, yOf(db) + 4), QString::number(db, 'f', 0));
    }
    auto draw = [&](const QVector<double> &curve, const QPen &pen) {
        QPainterPath path;
        bool started = false;
        for (int i = 0; i < grid.size() && i < curve.size(); ++i) {
            // Non-finite points and levels at or below -200 dB break the line; the next valid
            // point starts a new subpath instead of joining across the gap.
            if (!std::isfinite(curve[i]) || curve[i] <= -200.0) {
                started = false;
                continue;
            }
            const QPointF pt(xOf(grid[i]), yOf(curve[i]));
            if (started)
                path.lineTo(pt);
            else
                path.moveTo(pt);
            started = true;
        }
        p.strokePath(path, pen);
    };
    QPen targetPen(QColor(200, 200, 120), 1.2, Qt::DashLine);
    // Drawn in this order so the bold after curve lies on top of the before curve and the target.
    draw(target, targetPen);
    draw(before, QPen(QColor(150, 150, 160), 1.0));
    draw(after, QPen(QColor(80, 190, 255), 2.2));
}

AutoTuneBox::AutoTuneBox(MeasurementSet &set, QWidget *parent)
    : DialogContent(parent)
    , set(set)
{
    // Each step box starts checked and reruns the preview when toggled, so the plan always matches
    // the boxes.
    auto makeCheck = [this](const QString &text, const QString &tip) {
        auto *box = new QCheckBox(text, this);
        box->setChecked(true);
        box->setAccessibleName(text);
        box->setToolTip(tip);
        Look::styleLightText(box, kAutoTuneFontPixels);
        connect(box, &QCheckBox::toggled, this, [this] { preview(); });
        return box;
    };
    align = makeCheck(tr("Align"), tr("Delays so that every driver arrives with the latest one, from the measured phase"));
    junctions = makeCheck(tr("Junctions"),
                          tr("For each crossover pair: polarity and a fine delay within 1 ms for the flattest sum; the "
                             "crossover may move within 1/3 octave"));
    eq = makeCheck(tr("EQ to the target"),
                   tr("The unit's bands fitted to the target, per channel and on each side's sum (31 bands, -18…+12 dB, Q 0.7…9)"));

    target = new QComboBox(this);
    target->addItems({tr("Car target"), tr("Flat target"), tr("Target file…")});
    target->setAccessibleName(tr("Target"));
    target->setToolTip(tr("The shape the tune follows. Car: +6 dB below 40 Hz down to 0 dB at 120 Hz, then -1 dB per "
                          "octave above 1 kHz; it must cover 100 Hz to 10 kHz"));
    // activated fires only on a user's choice, so the setCurrentIndex calls below do not rerun
    // this handler.
    connect(target, &QComboBox::activated, this, [this](int index) {
        if (index == FileTargetItem) {
            ConfigManger *c = ConfigManger::instance();
            SceneChooser *chooser = c ? c->sceneChooser() : nullptr;
            const QString path = chooser ? chooser->chooseFilterFile(tr("Load Target"), false) : QString();
            if (path.isEmpty()) {
                // A cancelled file dialog goes back to the file item if a file was loaded before,
                // otherwise to the car target, and leaves the plan untouched.
                target->setCurrentIndex(targetFile.isEmpty() ? CarTargetItem : FileTargetItem);
                return;
            }
            targetFile = path;
            // The item shows the loaded file's name; choosing the file item again asks for a new
            // file rather than reusing this one.
            target->setItemText(FileTargetItem, QFileInfo(path).fileName());
        }
        preview();
    });

    boost = new QDoubleSpinBox(this);
    boost->setRange(0.0, AutoTune::kGainMaxDb);
    boost->setSingleStep(0.5);
    boost->setDecimals(1);
    boost->setSuffix(tr(" dB"));
    boost->setValue(AutoTune::kDefaultBoostMaxDb);
    boost->setAccessibleName(tr("Boost limit"));
    boost->setToolTip(tr("The largest boost the EQ may give, 0…12 dB"));
    // editingFinished, not valueChanged, so a plan is made once per finished edit instead of per
    // step or keystroke.
    connect(boost, &QDoubleSpinBox::editingFinished, this, [this] { preview(); });

    auto *boostLabel = new QLabel(tr("Boost limit"), this);
    for (QWidget *w : std::initializer_list<QWidget *>{target, boost, boostLabel})
        Look::styleLightText(w, kAutoTuneFontPixels);
    auto *choices = new QHBoxLayout;
    choices->addWidget(align);
    choices->addWidget(junctions);
    choices->addWidget(eq);
    choices->addStretch();
    choices->addWidget(target);
    choices->addWidget(boostLabel);
    choices->addWidget(boost);

    curveChoice = new QComboBox(this);
    curveChoice->setAccessibleName(tr("Curve shown"));
    curveChoice->setToolTip(tr("The sum of a side or one channel, before and after the tune"));
    Look::styleLightText(curveChoice, kAutoTuneFontPixels);
    connect(curveChoice, &QComboBox::activated, this, [this](int index) { showCurve(index); });
    summary = new QLabel(this);
    summary->setAccessibleName(tr("Auto tune numbers"));
    Look::styleLightText(summary, kAutoTuneFontPixels);
    auto *curveRow = new QHBoxLayout;
    curveRow->addWidget(curveChoice);
    curveRow->addWidget(summary, 1);

    curves = new AutoTuneCurves(this);
    numbers = new QPlainTextEdit(this);
    numbers->setReadOnly(true);
    numbers->setAccessibleName(tr("Auto tune report"));
    numbers->setToolTip(tr("What the tune sets, per channel, junction and side, and what it left alone"));
    Look::styleLightText(numbers, kAutoTuneFontPixels);

    applyButton = new QPushButton(tr("Apply"), this);
    applyButton->setAccessibleName(tr("Apply the tune"));
    applyButton->setToolTip(tr("Keep a backup, then write the tune as one step (Undo takes it back)"));
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setAccessibleName(tr("Cancel"));
    cancel->setToolTip(tr("Close without writing anything"));
    for (QPushButton *b : {applyButton, cancel}) {
        Look::styleLightText(b, kAutoTuneFontPixels);
        b->setFixedSize(Look::scaledWidth(90), Look::scaledHeight(25));
    }
    connect(applyButton, &QPushButton::clicked, this, [this] {
        // The dialog closes with code 0 only when the write succeeds; on failure it stays open.
        if (apply())
            emit closeRequest(0);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { emit closeRequest(1); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(applyButton);
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto *column = new QVBoxLayout(this);
    column->addLayout(choices);
    column->addLayout(curveRow);
    column->addWidget(curves, 3);
    column->addWidget(numbers, 2);
    column->addLayout(buttons);
    // The first preview fills the graph and the report before the dialog is shown.
    preview();
}

QSize AutoTuneBox::designSize() const
{
    return QSize(kAutoTuneWidth, kAutoTuneHeight);
}

void AutoTuneBox::preview()
{
    const DataManager *m = DataManager::instance();
    if (!m)
        return;
    AutoTune::Input in = AutoTune::inputFrom(*m, autoTuneOutputs());
    for (int ch = 0; ch < in.measurements.size(); ++ch)
        if (const Measurement::Curve *c = set.measurement(ch))
            in.measurements[ch] = *c;
    // The checked boxes combine into the step flags; with all three unchecked the flags are 0.
    in.steps = (align->isChecked() ? AutoTune::Align : 0) | (junctions->isChecked() ? AutoTune::Junctions : 0)
             | (eq->isChecked() ? AutoTune::Eq : 0);
    in.boostMaxDb = boost->value();
    // For the car target in.target is left as inputFrom set it; an unreadable target file gives an
    // empty curve, which plan is left to judge.
    if (target->currentIndex() == FlatTargetItem) {
        in.target = Measurement::flatTarget();
    } else if (target->currentIndex() == FileTargetItem && !targetFile.isEmpty()) {
        const Measurement::ReadResult read = Measurement::readFile(targetFile);
        in.target = read.ok ? read.curve : Measurement::Curve();
    }
    // The plan is kept in current, since showCurve and apply both read it later.
    current = AutoTune::plan(in);
    numbers->setPlainText(AutoTune::describe(current).join(QLatin1Char('\n')));
    // Apply is enabled only for an accepted plan that changes at least one channel.
    applyButton->setEnabled(current.ok && !current.changedChannels().isEmpty());
    curveChoice->clear();
    // A refused plan shows its error, empties the graph and leaves the curve list empty, so
    // showCurve has nothing to pick.
    if (!current.ok) {
        summary->setText(tr("Refused: %1").arg(current.error));
        curves->setCurves({}, {}, {}, {});
        return;
    }
    // The curve list holds every side's sum first, then every channel; showCurve relies on this
    // order.
    for (const AutoTune::SideReport &s : current.sides)
        curveChoice->addItem(tr("Sum %1").arg(s.name));
    for (const AutoTune::ChannelReport &r : current.channels)
        curveChoice->addItem(QStringLiteral("CH%1 \u00b7 %2").arg(r.channel + 1).arg(m->channelName(r.channel)));
    summary->setText(tr("RMS error to the target (100 Hz–10 kHz): %1 → %2 dB · worst junction dip: %3 → %4 dB")
                         .arg(QString::number(current.rmsBeforeDb, 'f', 2), QString::number(current.rmsAfterDb, 'f', 2),
                              QString::number(current.dipBeforeDb, 'f', 1), QString::number(current.dipAfterDb, 'f', 1)));
    // Shows the first entry: the first side's sum, or the first channel when there are no sides.
    showCurve(0);
}

void AutoTuneBox::showCurve(int index)
{
    if (!current.ok)
        return;
    if (index >= 0 && index < current.sides.size()) {
        const AutoTune::SideReport &s = current.sides.at(index);
        curves->setCurves(current.grid, s.dbBefore, s.dbAfter, current.targetDb);
        return;
    }
    // Indices past the sides address channels: with 2 sides, index 3 shows the second channel
    // report. An index past both does nothing.
    index -= current.sides.size();
    if (index >= 0 && index < current.channels.size()) {
        const AutoTune::ChannelReport &r = current.channels.at(index);
        curves->setCurves(current.grid, r.dbBefore, r.dbAfter, current.targetDb);
    }
}

bool AutoTuneBox::apply()
{
    DataManager *m = DataManager::instance();
    // Writes the stored plan, not a fresh one, so it matches what the preview showed; false
    // without a model or with a refused plan.
    return m && current.ok && m->applyAutoTune(current);
}

void AutoTuneBox::open(MeasurementSet &set)
{
    auto *box = new AutoTuneBox(set);
    Dialog dialog(box, tr("Auto tune"));
    // The dialog is a local object, so it must not delete itself on close; exec blocks until it is
    // closed.
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.exec();
}
