/*
 * Builds the auto delay window: a frameless top-level frame with a numbered button and a distance
 * spin box for each output channel, split over two rows, plus reset and start buttons and a note.
 * Distances are read only when start is pressed; they go to the data manager as one vector indexed
 * by channel, and the channels it returns as unmeasured are listed in a note that grows the
 * window. Reset clears the model's delays before zeroing the edits and converters. The window
 * places itself over the main window once, at construction, and a left press inside the black
 * title band starts a drag that lasts until any button is released.
 */
#include "panels/autodelaypanel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/sysmanager.h"
#include "model/datamanager.h"
#include "model/delayunitconver.h"
#include "model/devmanager.h"
#include "panels/mainpanel.h"
#include "panels/mainwindow.h"
#include "widgets/doublespinbox.h"

namespace {
// These are design sizes, passed through SysManager's scaling before use; the title band height is
// also the height of the area that accepts drags.
constexpr int kTitleBandHeight = 20;
constexpr int kDelayCloseWidth = 21;
constexpr int kDelayCloseHeight = 14;
constexpr int kFunctionWidth = 52;
constexpr int kFunctionHeight = 18;
constexpr int kChannelWidth = 21;
constexpr int kDelayRowHeight = 18;
constexpr int kSpinWidth = 55;
constexpr double kDistanceStep = 0.34;
const QColor kBackground(78, 52, 46);
}

AutoDelayPanel::AutoDelayPanel(QWidget *parent)
    : QFrame(parent, Qt::FramelessWindowHint | Qt::Window)
{
    // The panel is deleted when closed, so a pointer to it must not be used after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("AutoDelay"));
    setAccessibleName(QStringLiteral("Auto delay calculator"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::All, QPalette::Window, kBackground);
    setPalette(palette);
    setAutoFillBackground(true);

    titleLabel = new QLabel(tr("AutoDelay"), this);
    closeBtn = new QPushButton(this);
    closeBtn->setObjectName(QStringLiteral("CloseButton"));
    closeBtn->setCursor(Qt::PointingHandCursor);
    closeBtn->setAccessibleName(QStringLiteral("Auto delay close"));
    resetBtn = new QPushButton(tr("reset"), this);
    resetBtn->setObjectName(QStringLiteral("functionBytton"));
    resetBtn->setAccessibleName(QStringLiteral("Auto delay reset"));
    calcBtn = new QPushButton(tr("start"), this);
    calcBtn->setObjectName(QStringLiteral("functionBytton"));
    calcBtn->setAccessibleName(QStringLiteral("Auto delay start"));
    noteLabel = new QLabel(tr("Enter the measure distance(cm) for each \r\n speaker to the listener's position"), this);
    noteLabel->setAlignment(Qt::AlignCenter);
    // After "start": the channels given no distance, whose delays were left alone.
    measuredLabel = new QLabel(this);
    measuredLabel->setObjectName(QStringLiteral("notMeasuredNote"));
    measuredLabel->setAlignment(Qt::AlignCenter);
    measuredLabel->setWordWrap(true);
    measuredLabel->hide();

    const DevManager *registry = DevManager::instance();
    // Without a device registry the panel falls back to 12 channels.
    const int outputs = registry ? registry->outputCount() : 12;
    for (int ch = 0; ch < outputs; ++ch) {
        auto *button = new QPushButton(QString::number(ch + 1), this);
        button->setObjectName(QStringLiteral("autoDelayBtn"));
        button->setAccessibleName(QStringLiteral("Auto delay CH%1").arg(ch + 1));
        button->setFocusPolicy(Qt::NoFocus);
        // The spin box carries its channel index, which doCalcBtnClicked uses to place its value
        // in the distance vector, so that index must equal its position ch.
        auto *edit = new DoubleSpinBox(ch, this);
        edit->setObjectName(QStringLiteral("autoDelaySpin"));
        edit->setDecimals(2);
        edit->setSingleStep(kDistanceStep);
        // A distance is capped at kMaxDistanceCm; the edit starts at 0, which start treats as no
        // distance given.
        edit->setRange(0.0, kMaxDistanceCm);
        edit->setValue(0.0);
        edit->setKiloFormat(false);
        edit->setTypedUnit(QStringLiteral("cm"));
        edit->setAccessibleName(QStringLiteral("Auto delay distance CH%1").arg(ch + 1));
        connect(edit, &QDoubleSpinBox::valueChanged, this, &AutoDelayPanel::doSpinValueChanged);
        channelBtns.append(button);
        spinBoxes.append(edit);
    }

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(6, 4, 6, 0);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(titleLabel);
    titleRow->addStretch(1);
    titleRow->addWidget(closeBtn);
    box->addLayout(titleRow);
    box->addSpacing(5);
    // Channels are split into two rows at outputs / 2: with 12 outputs the rows hold 1–6 and 7–12;
    // with an odd count such as 7 the second row takes the extra one (3 and 4).
    const int half = outputs / 2;
    for (int part = 0; part < 2; ++part) {
        auto *row = new QHBoxLayout;
        const int first = part == 0 ? 0 : half;
        const int last = part == 0 ? half : outputs;
        for (int ch = first; ch < last; ++ch) {
            auto *pair = new QHBoxLayout;
            pair->setSpacing(0);
            pair->addWidget(channelBtns.at(ch));
            pair->addWidget(spinBoxes.at(ch));
            row->addLayout(pair);
        }
        row->addStretch(1);
        box->addLayout(row);
    }
    auto *functionRow = new QHBoxLayout;
    functionRow->addStretch(1);
    functionRow->addWidget(resetBtn);
    functionRow->addWidget(calcBtn);
    functionRow->addStretch(1);
    box->addLayout(functionRow);
    box->addWidget(noteLabel);
    box->addWidget(measuredLabel);

    closeBtn->setFixedSize(SysManager::scaledWidth(kDelayCloseWidth), SysManager::scaledHeight(kDelayCloseHeight));
    for (QPushButton *button : {resetBtn, calcBtn}) {
        button->setFixedSize(SysManager::scaledWidth(kFunctionWidth), SysManager::scaledHeight(kFunctionHeight));
        button->setCursor(Qt::PointingHandCursor);
    }
    for (QPushButton *button : qAsConst(channelBtns))
        button->setFixedSize(SysManager::scaledWidth(kChannelWidth), SysManager::scaledHeight(kDelayRowHeight));
    for (DoubleSpinBox *edit : qAsConst(spinBoxes))
        edit->setFixedSize(SysManager::scaledWidth(kSpinWidth), SysManager::scaledHeight(kDelayRowHeight));

    connect(calcBtn, &QPushButton::clicked, this, &AutoDelayPanel::doCalcBtnClicked);
    connect(resetBtn, &QPushButton::clicked, this, &AutoDelayPanel::doResetBtnClicked);
    connect(closeBtn, &QPushButton::clicked, this, &AutoDelayPanel::doCloseBtnClicked);

    // bandWidth is taken from this first size, so the draggable band keeps that width even when
    // the not-measured note later grows the panel.
    adjustSize();
    bandWidth = width();
    // Over the main window, where the user looked when he asked for it.
    const MainPanel *mainPanel = MainPanel::instance();
    const QWidget *over = mainPanel && mainPanel->mainWindow && mainPanel->mainWindow->isVisible()
        ? static_cast<const QWidget *>(mainPanel->mainWindow) : nullptr;
    // Without a visible main window the panel centres on the primary screen's free area; with no
    // screen either, the area is an empty rectangle.
    QRect area = over ? over->frameGeometry()
                      : (QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect());
    QRect frame(QPoint(), size());
    frame.moveCenter(area.center());
    // Clamping at 0 keeps the top-left corner, and so the title band, from landing above or left
    // of the origin when the area is smaller than the panel.
    move(qMax(0, frame.x()), qMax(0, frame.y()));
}

double AutoDelayPanel::msOfCentimetres(double cm)
{
    return DataManager::msOfCentimetres(cm);
}

void AutoDelayPanel::doCalcBtnClicked()
{
    DataManager *model = DataManager::instance();
    if (!model)
        return;
    // Every slot starts at 0, the no-distance value; an edit whose index falls outside the vector
    // is skipped rather than written.
    QVector<double> distances(spinBoxes.size(), 0.0);
    for (const DoubleSpinBox *edit : qAsConst(spinBoxes)) {
        if (edit->index() >= 0 && edit->index() < distances.size())
            distances[edit->index()] = edit->value();
    }
    // The model returns the channels it left unchanged; an empty list hides the note.
    showNotMeasured(model->setDelaysFromDistances(distances));
}

void AutoDelayPanel::showNotMeasured(const QList<int> &channels)
{
    if (channels.isEmpty()) {
        measuredLabel->clear();
        measuredLabel->hide();
        // Shrinks the panel back once the note is hidden.
        adjustSize();
        return;
    }
    QStringList names;
    for (int ch : channels)
        names << QStringLiteral("CH%1").arg(ch + 1);
    measuredLabel->setText(tr("Not measured, delay left as it was: %1").arg(names.join(QStringLiteral(", "))));
    measuredLabel->show();
    // The panel grows by the note's lines instead of squeezing the rows.
    adjustSize();
}

void AutoDelayPanel::doResetBtnClicked()
{
    // The model is cleared first; without one, only the panel's own edits and converters are
    // reset.
    if (DataManager *model = DataManager::instance())
        model->clearDelays();
    showNotMeasured({});
    for (DoubleSpinBox *edit : qAsConst(spinBoxes)) {
        // Blocking keeps the zeroing from emitting valueChanged for each edit.
        const QSignalBlocker blocker(edit);
        edit->setValue(0.0);
    }
    // Each delay converter is set to the delay of a zero distance and switched back to showing
    // milliseconds.
    for (delayUnitConver *converter : delayConverters()) {
        converter->setMs(msOfCentimetres(0.0));
        converter->setUnit(delayUnitConver::Milliseconds);
    }
}

void AutoDelayPanel::doCloseBtnClicked()
{
    close();
}

void AutoDelayPanel::doSpinValueChanged(double)
{
    // Distances only count when "start" is pressed.
}

QRect AutoDelayPanel::titleBand() const
{
    return QRect(0, 0, bandWidth, SysManager::scaledHeight(kTitleBandHeight));
}

void AutoDelayPanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && titleBand().contains(event->position().toPoint())) {
        dragging = true;
        // The offset from the cursor to the frame's corner is kept so the window follows the
        // cursor without jumping to it.
        dragOffset = frameGeometry().topLeft() - event->globalPosition().toPoint();
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void AutoDelayPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging) {
        move(event->globalPosition().toPoint() + dragOffset);
        event->accept();
        return;
    }
    QFrame::mouseMoveEvent(event);
}

void AutoDelayPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // A release of any button ends a drag.
    dragging = false;
    QFrame::mouseReleaseEvent(event);
}

void AutoDelayPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // Painted after the frame so the black band covers the background; it spans the current width,
    // which may be wider than the band that accepts drags.
    painter.fillRect(QRect(0, 0, width(), titleBand().height()), Qt::black);
}
