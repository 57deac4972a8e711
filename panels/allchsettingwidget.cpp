/*
 * Builds the row of channel strips in a horizontally scrolling area, with the main volume knob,
 * main mute and strip lock on its left and the source selector on its right. Each output channel
 * gets one CHSettingWidget, and its channel button joins an exclusive group under the channel's
 * index. Selection and link choices go to DataManager, and DataManager's selection changes and
 * loads come back here to move the buttons and refresh the display. The design-pixel constants are
 * scaled through SysManager in resizeContents, which also runs when the unit changes.
 */
#include "panels/allchsettingwidget.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "app/edithistory.h"
#include "app/sysmanager.h"
#include "link/dspdevice.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/outputchannel.h"
#include "panels/chsettingwidget.h"
#include "panels/sourselwidget.h"
#include "widgets/combobox.h"
#include "widgets/doublespinbox.h"
#include "widgets/knob.h"
#include "widgets/lockveil.h"

namespace {
// Design sizes in pixels, before SysManager scaling.
constexpr int kAllStripWidth = 1000;
// The strips and their scroll bar fill it; the graph starts right below.
constexpr int kAllStripHeight = 280;
constexpr int kScrollX = 98;
constexpr int kScrollWidth = 820;
constexpr int kScrollBarHeight = 15;
constexpr int kStripsHeight = 262;
constexpr int kStripGap = 2;
constexpr int kLabelWidth = 96;
constexpr int kLabelHeight = 20;
constexpr int kLabelPixels = 13;
constexpr int kMainLabelY = 25;
constexpr int kMainKnobY = 45;
constexpr int kLabelX = -5;
constexpr int kMuteSize = 25;
constexpr int kLockWidth = 25;
constexpr int kLockHeight = 28;
constexpr int kSourceGap = 4;
constexpr int kLabelLeft = 3;

// A label with white text, set through its palette.
QLabel *whiteLabel(QWidget *parent, Qt::Alignment alignment)
{
    auto *label = new QLabel(parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setAlignment(alignment);
    return label;
}
}

AllCHSettingWidget::AllCHSettingWidget(QWidget *parent)
    : QFrame(parent)
{
    chButtons = new QButtonGroup(this);
    chButtons->setExclusive(true);

    scroll = new QScrollArea(this);
    scroll->setAccessibleName(QStringLiteral("Channel strips"));
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background-color: transparent;}"));
    scroll->viewport()->setStyleSheet(QStringLiteral("background-color: transparent;"));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(false);
    stripsWidget = new QWidget;
    stripsRow = new QHBoxLayout(stripsWidget);
    stripsRow->setContentsMargins(0, 0, 0, 0);

    DataManager *model = DataManager::instance();
    const DevManager *registry = DevManager::instance();
    // Without a registry twelve strips are built; the loop stops at the first channel the model
    // lacks, so chWidgets may hold fewer.
    const int outputs = registry ? registry->outputCount() : 12;
    for (int ch = 0; ch < outputs; ++ch) {
        OutputChannel *channel = model ? model->channel(ch) : nullptr;
        if (!channel)
            break;
        auto *strip = new CHSettingWidget(channel, stripsWidget);
        stripsRow->addWidget(strip);
        // The button id is the channel index, which doChBtnGroupClicked and
        // doDataManagerSelectCHChanged rely on.
        chButtons->addButton(strip->channelButton(), ch);
        chWidgets.append(strip);
    }
    scroll->setWidget(stripsWidget);

    mainVolLabel = whiteLabel(this, Qt::AlignCenter);
    outputLabel = whiteLabel(this, Qt::AlignRight | Qt::AlignVCenter);
    inputLabel = whiteLabel(this, Qt::AlignRight | Qt::AlignVCenter);

    mainMuteBtn = new QPushButton(this);
    mainMuteBtn->setObjectName(QStringLiteral("mainMuteBtn"));
    mainMuteBtn->setCheckable(true);
    mainMuteBtn->setCursor(Qt::PointingHandCursor);
    mainMuteBtn->setAccessibleName(QStringLiteral("Main mute"));
    mainLockBtn = new QPushButton(this);
    mainLockBtn->setObjectName(QStringLiteral("mainLockBtn"));
    mainLockBtn->setCheckable(true);
    mainLockBtn->setCursor(Qt::PointingHandCursor);
    mainLockBtn->setAccessibleName(QStringLiteral("Lock channel strips"));
    mainVolKnob = new Knob(this);
    // A drag of the knob is one undo step however slowly it moves.
    connect(mainVolKnob, &Knob::gestureStarted, this, [] {
        if (EditHistory *history = EditHistory::instance())
            history->beginHeldGesture();
    });
    connect(mainVolKnob, &Knob::gestureEnded, this, [] {
        if (EditHistory *history = EditHistory::instance())
            history->endHeldGesture();
    });
    mainVolKnob->setRange(DataManager::kMainVolumeMin, DataManager::kMainVolumeMax);
    // The unit holds the main volume in whole dB: the knob shows and steps
    // through whole dB too, so it never shows a value the unit does not hold.
    mainVolKnob->setSingleStep(1.0);
    mainVolKnob->setDecimals(0);
    {
        // Blocked so that the starting value is not written to the model as a change.
        const QSignalBlocker blocker(mainVolKnob);
        mainVolKnob->setValue(0.0);
    }
    // A double-click returns the knob to what a factory reset leaves.
    if (const DSPDevice *session = DSPDevice::instance())
        mainVolKnob->setDefaultValue(session->defaultConfig().mainVolume());
    new LockVeil(mainVolKnob);
    mainVolKnob->setAccessibleName(QStringLiteral("Main volume knob"));
    mainVolKnob->spinBox()->setAccessibleName(QStringLiteral("Main volume"));

    sourceWidget = new SourSelWidget(this);

    // Labels get their text before resizeContents positions them.
    retranslate();
    resizeContents();

    for (CHSettingWidget *strip : qAsConst(chWidgets)) {
        connect(strip, &CHSettingWidget::linkChanged, this, &AllCHSettingWidget::doLinkChanged);
    }
    connect(chButtons, &QButtonGroup::idClicked, this, &AllCHSettingWidget::doChBtnGroupClicked);
    connect(mainMuteBtn, &QPushButton::clicked, this, &AllCHSettingWidget::mainVolMuteClicked);
    connect(mainVolKnob, &Knob::valueChanged, this, &AllCHSettingWidget::mainVolChanged);
    connect(mainLockBtn, &QPushButton::clicked, this, &AllCHSettingWidget::lockClicked);
    if (model) {
        connect(model, &DataManager::selectedChannelChanged, this,
                &AllCHSettingWidget::doDataManagerSelectCHChanged);
        connect(model, &DataManager::dspParamLoaded, this, &AllCHSettingWidget::syncDisplay);
        // A channel that is already selected gets its strip scrolled into view and its button
        // checked.
        if (model->selectedChannel())
            doDataManagerSelectCHChanged(model->selectedChannel());
    }
    if (DevManager *devices = DevManager::instance())
        connect(devices, &DevManager::DspDevChanged, this, &AllCHSettingWidget::doDevChanged);
    if (!chWidgets.isEmpty())
        connect(chWidgets.first(), &CHSettingWidget::layoutRequest, this, &AllCHSettingWidget::doLayoutChanged);
    // Hides the strips beyond the unit's outputs and resizes to match.
    doDevChanged();
    // Without a unit no load comes to show the model's values (its main
    // output starts muted): they are shown from the start.
    syncDisplay();
}

void AllCHSettingWidget::resizeContents()
{
    setFixedSize(SysManager::scaledWidth(kAllStripWidth), SysManager::scaledHeight(kAllStripHeight));
    scroll->setFixedSize(SysManager::scaledWidth(kScrollWidth), SysManager::scaledHeight(kAllStripHeight));
    scroll->move(SysManager::scaledWidth(kScrollX), 0);
    scroll->horizontalScrollBar()->setFixedHeight(SysManager::scaledHeight(kScrollBarHeight));

    int stripWidth = 0;
    int shown = 0;
    for (CHSettingWidget *strip : qAsConst(chWidgets)) {
        strip->resizeContents();
        // The width of the last strip is taken for all of them.
        stripWidth = strip->width();
        if (!strip->isHidden())
            ++shown;
    }
    const int gap = SysManager::scaledWidth(kStripGap);
    stripsRow->setSpacing(gap);
    stripsWidget->setFixedHeight(SysManager::scaledHeight(kStripsHeight));
    // The row is never narrower than the scroll area; 12 shown strips 80 wide with a gap of 2 give
    // 984 pixels, more than 820, so the bar scrolls.
    stripsWidget->setFixedWidth(std::max(scroll->width(), shown * (stripWidth + gap)));

    QFont font = SysManager::baseFont();
    font.setPixelSize(std::max(1, SysManager::scaledFont(kLabelPixels)));
    for (QLabel *label : {mainVolLabel, outputLabel, inputLabel}) {
        label->resize(SysManager::scaledWidth(kLabelWidth), SysManager::scaledHeight(kLabelHeight));
        label->setFont(font);
    }
    mainVolLabel->move(kLabelLeft, SysManager::scaledHeight(kMainLabelY));
    // The main knob takes a strip's volume knob size, or 90 by 90 when there are no strips.
    const QSize knob = chWidgets.isEmpty() ? QSize(90, 90) : chWidgets.first()->volumeKnob()->size();
    mainVolKnob->resize(knob);
    mainVolKnob->move((mainVolLabel->width() - knob.width()) / 2 + kLabelLeft, SysManager::scaledHeight(kMainKnobY));
    mainMuteBtn->resize(SysManager::scaledWidth(kMuteSize), SysManager::scaledHeight(kMuteSize));
    mainMuteBtn->setIconSize(mainMuteBtn->size());
    // The mute button is centred in the column left of the scroll area, right below the knob.
    mainMuteBtn->move((SysManager::scaledWidth(kScrollX) - mainMuteBtn->width()) / 2,
                      mainVolKnob->y() + mainVolKnob->height());
    mainLockBtn->resize(SysManager::scaledWidth(kLockWidth), SysManager::scaledHeight(kLockHeight));
    mainLockBtn->setIconSize(mainLockBtn->size());
    sourceWidget->resizeContents();
    sourceWidget->move(scroll->x() + scroll->width() + SysManager::scaledWidth(kSourceGap), 0);
    // The labels and the lock follow the first strip's rows: lay the strips
    // out now, not at the next layout pass, so that none of them is left
    // where the old size had it (the lock could end up below the panel).
    stripsRow->activate();
    for (CHSettingWidget *strip : qAsConst(chWidgets)) {
        if (QLayout *own = strip->layout())
            own->activate();
    }
    moveLabel();
    // A new size must not scroll the selected channel's strip away.
    if (const DataManager *model = DataManager::instance(); model && model->selectedChannel())
        showStrip(model->selectedChannel()->index());
}

void AllCHSettingWidget::moveLabel()
{
    // With no strips there is nothing to align to.
    if (chWidgets.isEmpty())
        return;
    const CHSettingWidget *first = chWidgets.first();
    const QWidget *typeBox = first->speakerTypeBox();
    const int typeY = typeBox->mapTo(this, QPoint(0, 0)).y();
    const int frameY = first->inputFrame()->mapTo(this, QPoint(0, 0)).y();
    // Output label centred on the first strip's speaker type box and input label on its input
    // frame, both in this widget's coordinates; the lock goes below the input label, in the mute's
    // column.
    outputLabel->move(kLabelX, typeY + (typeBox->height() - outputLabel->height()) / 2);
    inputLabel->move(kLabelX, frameY + (first->inputFrame()->height() - inputLabel->height()) / 2);
    mainLockBtn->move(mainMuteBtn->x(), inputLabel->y() + inputLabel->height());
}

void AllCHSettingWidget::doLayoutChanged()
{
    moveLabel();
}

QList<OutputChannel *> AllCHSettingWidget::linkCheckedChannels() const
{
    QList<OutputChannel *> list;
    for (const CHSettingWidget *strip : chWidgets) {
        // Hidden strips, those beyond the unit's outputs, are left out even when checked.
        if (strip->isLinkChecked() && !strip->isHidden())
            list.append(strip->channel());
    }
    return list;
}

void AllCHSettingWidget::doLinkChanged()
{
    DataManager *model = DataManager::instance();
    if (!model)
        return;
    QList<OutputChannel *> list = linkCheckedChannels();
    // The output stage follows the links whichever channel is selected.
    QList<int> channels;
    for (const OutputChannel *c : qAsConst(list))
        channels.append(c->index());
    // Every checked channel goes to the output stage.
    model->setLinkedChannels(channels);
    // The editing set is the linked group only when the selected channel belongs to it; otherwise
    // only the checked strip's channel is edited.
    if (!list.contains(model->selectedChannel()))
        list.clear();
    if (list.isEmpty()) {
        if (OutputChannel *checked = model->channel(chButtons->checkedId()))
            list.append(checked);
    }
    model->setLinkedSet(list);
}

void AllCHSettingWidget::doChBtnGroupClicked(int id)
{
    DataManager *model = DataManager::instance();
    if (!model)
        return;
    OutputChannel *channel = model->channel(id);
    if (!channel || channel == model->selectedChannel())
        return;
    // Set before selectChannel, so that when the selection signal comes back the channel is
    // already recorded and the buttons are left alone.
    lastSelected = channel;
    model->selectChannel(channel);
    const QList<OutputChannel *> list = linkCheckedChannels();
    // A channel in the linked group brings the group along as the editing set; a channel outside
    // it leaves the set as selectChannel made it.
    if (list.contains(channel))
        model->setLinkedSet(list);
}

void AllCHSettingWidget::doDataManagerSelectCHChanged(OutputChannel *channel)
{
    if (!channel)
        return;
    // A channel chosen on the car or the graph may lie scrolled out of the row.
    showStrip(channel->index());
    // A selection this widget made itself already has its button checked.
    if (channel == lastSelected)
        return;
    if (QAbstractButton *button = chButtons->button(channel->index())) {
        // The button is checked without emitting the group's signals.
        const QSignalBlocker blocker(chButtons);
        button->setChecked(true);
    }
    lastSelected = channel;
}

void AllCHSettingWidget::showStrip(int channel)
{
    // value() gives null for an index past the strips, so an unknown channel does nothing.
    CHSettingWidget *strip = chWidgets.value(channel);
    if (strip && !strip->isHidden())
        scroll->ensureWidgetVisible(strip, 0, 0);
}

void AllCHSettingWidget::doEqChannelChanged()
{
    const DataManager *model = DataManager::instance();
    if (!model)
        return;
    const QList<OutputChannel *> linked = model->linkedSet();
    // Mirrors the model's linked set in the strips' link boxes.
    for (CHSettingWidget *strip : qAsConst(chWidgets))
        strip->setLinkChecked(linked.contains(strip->channel()));
}

void AllCHSettingWidget::writeMainVolume(double value)
{
    DataManager *model = DataManager::instance();
    if (!model || !std::isfinite(value))
        return;
    // Truncated toward zero, so 12.7 gives 12 and -12.7 gives -12; values that are out of the
    // model's range or not finite are dropped.
    const double whole = std::trunc(value);
    if (whole < DataManager::kMainVolumeMin || whole > DataManager::kMainVolumeMax)
        return;
    // Volume and mute are written together, and the flag passed means sound on, that is, not
    // muted.
    model->setMainVolume(int(whole), !mainMuteBtn->isChecked());
}

void AllCHSettingWidget::mainVolChanged(qreal value)
{
    writeMainVolume(value);
}

void AllCHSettingWidget::mainVolMuteClicked()
{
    // A mute click writes the knob's volume again with the new flag.
    writeMainVolume(mainVolKnob->value());
}

void AllCHSettingWidget::lockClicked(bool locked)
{
    // The lock button itself stays enabled, so the strips can be unlocked again.
    if (EditHistory *history = EditHistory::instance())
        history->setLocked(EditHistory::StripLock, locked);
    for (CHSettingWidget *strip : qAsConst(chWidgets))
        strip->setEnabled(!locked);
    mainVolKnob->setEnabled(!locked);
    mainMuteBtn->setEnabled(!locked);
}

void AllCHSettingWidget::syncDisplay()
{
    const DataManager *model = DataManager::instance();
    if (!model)
        return;
    // Only shown: a load must not write the unit's own values back to it.
    {
        const QSignalBlocker blocker(mainMuteBtn);
        // A checked button means muted, the inverse of mainOn.
        mainMuteBtn->setChecked(!model->mainOn());
    }
    {
        const QSignalBlocker blocker(mainVolKnob);
        mainVolKnob->setValue(model->mainVolume());
    }
    for (CHSettingWidget *strip : qAsConst(chWidgets))
        strip->syncDisplay();
}

void AllCHSettingWidget::doDevChanged()
{
    const DevManager *registry = DevManager::instance();
    // Without a registry every strip is shown.
    const int outputs = registry ? registry->outputCount() : int(chWidgets.size());
    for (CHSettingWidget *strip : qAsConst(chWidgets))
        strip->setVisible(strip->index() < outputs);
    // Resized because the number of shown strips sets the row width.
    resizeContents();
}

void AllCHSettingWidget::retranslate()
{
    mainVolLabel->setText(tr("Main Volume"));
    outputLabel->setText(tr("Output"));
    inputLabel->setText(tr("Input"));
}

void AllCHSettingWidget::changeEvent(QEvent *event)
{
    // Texts are refreshed before the base class handles the event.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}
