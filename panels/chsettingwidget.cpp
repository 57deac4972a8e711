/*
 * Builds one output channel strip and keeps it in two-way step with DataManager. User edits on the
 * knob, buttons and delay edit go through doBtnClicked, doVolKonbChanged and doDelaySpinBoxChanged
 * to the model's linked setters. The model's signals come back through the do* slots, which reload
 * the controls under QSignalBlocker so that no reload writes again. The delay passes through the
 * channel's delayUnitConver, which holds milliseconds and turns them into the shown unit.
 * resizeContents recomputes every SysManager-scaled size, and a button's visibility combines
 * inputShown, set from the device's input count, with the current source.
 */
#include "panels/chsettingwidget.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/edithistory.h"
#include "app/sysmanager.h"
#include "link/dspdevice.h"
#include "model/channelnames.h"
#include "model/datamanager.h"
#include "model/delayunitconver.h"
#include "model/devmanager.h"
#include "model/outputchannel.h"
#include "panels/channelnamelabel.h"
#include "model/speakertypes.h"
#include "panels/channelcopymenu.h"
#include "panels/chntypecfgmenu.h"
#include "unitdata/paramlimits.h"
#include "widgets/combobox.h"
#include "widgets/doublespinbox.h"
#include "widgets/fittext.h"
#include "widgets/knob.h"
#include "widgets/lockveil.h"

namespace {
// The delay edit's unit, as its tooltip names it and as it may be typed.
// What the delay field shows after its number, in every unit.
QString delaySuffix(int unit)
{
    switch (unit) {
    case delayUnitConver::Centimetres:
        return QStringLiteral(" cm");
    case delayUnitConver::Inches:
        return QStringLiteral(" in");
    default:
        return QStringLiteral(" ms");
    }
}

QString delayUnitWord(int unit)
{
    switch (unit) {
    case delayUnitConver::Centimetres:
        return QStringLiteral("cm");
    case delayUnitConver::Inches:
        return QStringLiteral("inch");
    default:
        return QStringLiteral("ms");
    }
}

constexpr double kVolumeMin = ParamLimits::kVolumeMin;
constexpr double kVolumeMax = ParamLimits::kVolumeMax;
constexpr double kVolumeStep = 0.1;
constexpr double kInverted = 180.0;
constexpr double kNormal = 0.0;
// Per-input sources route each input; the digital ones carry a left and a
// right signal on inputs 0 and 1.
constexpr int kLastPerInputSource = 1;

constexpr int kWideWidth = 120; // units with more than six inputs
constexpr int kNarrowWidth = 96;
constexpr int kRowHeight = 262;
constexpr int kKnobSize = 90;
constexpr int kMargin = 3;
constexpr int kLineSpacing = 5;
constexpr int kTextPixels = 12;
constexpr int kRowButtonPixels = 11;
constexpr int kLineHeight = 20;
constexpr int kTypeBoxHeight = 17;
constexpr int kNameHeight = 15;
constexpr int kTypeArrowWidth = 22;
constexpr int kMuteIcon = 20;
constexpr int kInputWidth = 18;
constexpr int kInputRightMargin = 5;
constexpr int kWideInputCount = 6;

QFont fontOfSize(int designPixels)
{
    QFont font = SysManager::baseFont();
    font.setPixelSize(std::max(1, SysManager::scaledFont(designPixels)));
    return font;
}
}

CHSettingWidget::CHSettingWidget(OutputChannel *channel, QWidget *parent)
    : QFrame(parent)
    , outputChannel(channel)
    , channelIndex(channel ? channel->index() : 0)
{
    // For index 2 this gives "CH3"; every accessible name below starts with it, so the controls of
    // different strips can be told apart.
    const QString ch = QStringLiteral("CH%1").arg(channelIndex + 1);
    setAccessibleName(ch + QStringLiteral(" strip"));

    nameLabel = new ChannelNameLabel(this);
    nameLabel->setAccessibleName(ch + QStringLiteral(" name"));
    // The label is not set here: the model's channelNamesChanged signal brings the new name back
    // through showName.
    connect(nameLabel, &ChannelNameLabel::renamed, this, [this](const QString &name) {
        if (DataManager *model = DataManager::instance())
            model->setChannelName(channelIndex, name);
    });

    volKnob = new Knob(this);
    volKnob->setRange(kVolumeMin, kVolumeMax);
    volKnob->setSingleStep(kVolumeStep);
    volKnob->setValue(0.0);
    // A drag of the knob is one undo step however slowly it moves.
    connect(volKnob, &Knob::gestureStarted, this, [] {
        if (EditHistory *history = EditHistory::instance())
            history->beginHeldGesture();
    });
    connect(volKnob, &Knob::gestureEnded, this, [] {
        if (EditHistory *history = EditHistory::instance())
            history->endHeldGesture();
    });
    // A double-click returns the knob to what a factory reset leaves.
    if (const DSPDevice *session = DSPDevice::instance())
        volKnob->setDefaultValue(session->defaultConfig().volume(channelIndex));
    volKnob->setAccessibleName(ch + QStringLiteral(" volume knob"));
    volKnob->spinBox()->setAccessibleName(ch + QStringLiteral(" volume"));

    muteBtn = makeButton(ch + QStringLiteral(" mute"));
    muteBtn->setObjectName(QStringLiteral("muteBtn"));
    phaseBtn = makeButton(ch + QStringLiteral(" phase"));
    phaseBtn->setObjectName(QStringLiteral("phaseBtn"));

    delayLabel = new QLabel(this);
    delaySpinBox = new DoubleSpinBox(channelIndex, this);
    delaySpinBox->setDecimals(2);
    delaySpinBox->setSingleStep(0.01);
    // This range is in milliseconds; once a converter exists, syncDisplay and doDelayUnitChanged
    // replace the maximum with the converter's maximum in its unit.
    delaySpinBox->setRange(0.0, delayUnitConver::kMaxMs);
    delaySpinBox->setAlignment(Qt::AlignCenter);
    delaySpinBox->setTypedUnit(delayUnitWord(delayUnitConver::Milliseconds));
    delaySpinBox->setSuffix(delaySuffix(delayUnitConver::Milliseconds));
    delaySpinBox->setAccessibleName(ch + QStringLiteral(" delay"));

    typeBox = new ComboBox(this);
    // The box holds a single item, the current type's name, written by doSpeakerTypeChanged; the
    // actual choice is made in the menu this maker opens.
    typeBox->setMenuMaker(ChnTypeCfgMenu::maker(channel));
    typeBox->setAccessibleName(ch + QStringLiteral(" speaker type"));
    // On Linux a combo box reports its current text as its name.
    typeBox->setAccessibleDescription(ch + QStringLiteral(" speaker type"));

    chnFrame = new QFrame(this);
    chnFrame->setObjectName(QStringLiteral("ChnFrame"));
    chnFrame->setAccessibleName(ch + QStringLiteral(" inputs"));
    auto *inputRow = new QHBoxLayout(chnFrame);
    inputRow->setSpacing(0);
    // All kMaxInputs buttons are made whatever the unit has; inputShown starts all true, and
    // doDevChanged and updateInputVisibility hide the extra ones.
    for (int j = 0; j < kMaxInputs; ++j) {
        QPushButton *button = makeButton(ch + QStringLiteral(" input %1").arg(j + 1), chnFrame);
        button->setText(QString::number(j + 1));
        inputRow->addWidget(button);
        inputBtns.append(button);
        inputShown.append(true);
    }

    chBtn = makeButton(ch + QStringLiteral(" select"));
    chBtn->setObjectName(QStringLiteral("chBtn"));
    chBtn->setText(ch);
    linkBtn = makeButton(ch + QStringLiteral(" link"));
    linkBtn->setObjectName(QStringLiteral("linkBtn"));

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    box->addWidget(nameLabel);
    box->addWidget(volKnob, 0, Qt::AlignHCenter);
    auto *muteRow = new QHBoxLayout;
    // The 4 and 6 stretches split each pair row 40 to 60 between its two widgets.
    muteRow->addWidget(muteBtn, 4);
    muteRow->addWidget(phaseBtn, 6);
    box->addLayout(muteRow);
    auto *delayRow = new QHBoxLayout;
    delayRow->addWidget(delayLabel, 4);
    delayRow->addWidget(delaySpinBox, 6);
    box->addLayout(delayRow);
    box->addWidget(typeBox);
    box->addWidget(chnFrame);
    auto *chRow = new QHBoxLayout;
    chRow->addWidget(chBtn, 4);
    chRow->addWidget(linkBtn, 6);
    box->addLayout(chRow);

    // Sets the first icon and phase text before any model value is known; both run under signal
    // blockers, so doBtnClicked is not reached.
    showMute(false);
    showPhase(false);
    new LockVeil(this);
    // retranslate sets the texts and type name before resizeContents fits them; syncDisplay then
    // loads the values.
    retranslate();
    resizeContents();
    syncDisplay();

    // These connections come after the first load, so building the strip writes nothing to the
    // model.
    connect(volKnob, &Knob::valueChanged, this, &CHSettingWidget::doVolKonbChanged);
    connect(delaySpinBox, &QDoubleSpinBox::valueChanged, this, &CHSettingWidget::doDelaySpinBoxChanged);
    // With no converter for this index, the strip never hears of a unit change, and
    // doDelaySpinBoxChanged only emits delayChanged.
    if (delayUnitConver *conv = converter())
        connect(conv, &delayUnitConver::unitChanged, this, &CHSettingWidget::doDelayUnitChanged);
    if (DataManager *model = DataManager::instance()) {
        connect(model, &DataManager::speakerTypeChanged, this, &CHSettingWidget::doSpeakerTypeChanged);
        connect(model, &DataManager::channelNamesChanged, this, &CHSettingWidget::showName);
        // A parameter load refreshes only the type and name here; the other values follow through
        // their own change signals.
        connect(model, &DataManager::dspParamLoaded, this, &CHSettingWidget::doSpeakerTypeChanged);
        connect(model, &DataManager::sourceChanged, this, &CHSettingWidget::doSourceChanged);
        connect(model, &DataManager::outputDelayChanged, this, &CHSettingWidget::doOutputDelayChaned);
        connect(model, &DataManager::outputPhaseChanged, this, &CHSettingWidget::doOutputPhaseChanged);
        // Any EQ parameter change reloads this strip's volume and mute, whichever channel it was
        // for.
        connect(model, &DataManager::eqParamChanged, this, &CHSettingWidget::doVolumeChanged);
        connect(model, &DataManager::outputVolumeChanged, this, &CHSettingWidget::doOutputVolumeChanged);
    }
    if (DevManager *registry = DevManager::instance())
        connect(registry, &DevManager::DspDevChanged, this, &CHSettingWidget::doDevChanged);
}

QPushButton *CHSettingWidget::makeButton(const QString &accessibleName, QWidget *parent)
{
    // Buttons go in the strip unless a parent is given; the input buttons pass chnFrame.
    auto *button = new QPushButton(parent ? parent : this);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(accessibleName);
    // Every button shares one slot, which tells them apart by sender().
    connect(button, &QPushButton::clicked, this, &CHSettingWidget::doBtnClicked);
    return button;
}

delayUnitConver *CHSettingWidget::converter() const
{
    const QVector<delayUnitConver *> &list = delayConverters();
    // An index past the end of the converter list gives nullptr, which each caller checks.
    return channelIndex < list.size() ? list.at(channelIndex) : nullptr;
}

void CHSettingWidget::resizeContents()
{
    const DevManager *registry = DevManager::instance();
    // Without a registry eight inputs are assumed, which takes the wide width.
    const int inputs = registry ? registry->inputCount() : kMaxInputs;
    // Eight inputs (more than six) give a design width of 120; six or fewer give 96.
    const int width = SysManager::scaledWidth(inputs > kWideInputCount ? kWideWidth : kNarrowWidth);
    setFixedSize(width, SysManager::scaledHeight(kRowHeight));

    volKnob->setFixedSize(SysManager::scaledWidth(kKnobSize), SysManager::scaledHeight(kKnobSize));
    const int spacing = SysManager::scaledWidth(kLineSpacing);
    // Only the nested row layouts are children of the main layout; chnFrame's input row belongs to
    // the frame, so its spacing stays 0.
    for (QObject *child : layout()->children()) {
        if (auto *row = qobject_cast<QBoxLayout *>(child))
            row->setSpacing(spacing);
    }

    delayLabel->setFont(fontOfSize(kTextPixels));
    delaySpinBox->setEditFont(fontOfSize(kTextPixels));
    // The phase button keeps its own font family and only takes the scaled pixel size.
    QFont phaseFont = phaseBtn->font();
    phaseFont.setPixelSize(std::max(1, SysManager::scaledFont(kTextPixels)));
    phaseBtn->setFont(phaseFont);
    nameLabel->setFont(fontOfSize(kTextPixels));
    nameLabel->setFixedHeight(SysManager::scaledHeight(kNameHeight));
    chBtn->setFont(fontOfSize(kRowButtonPixels));
    linkBtn->setFont(fontOfSize(kRowButtonPixels));

    const int rowHeight = SysManager::scaledHeight(kLineHeight);
    delaySpinBox->setFixedHeight(rowHeight);
    phaseBtn->setFixedHeight(rowHeight);
    typeBox->setFixedHeight(SysManager::scaledHeight(kTypeBoxHeight));
    chnFrame->setFixedHeight(rowHeight);
    chBtn->setFixedHeight(rowHeight);
    linkBtn->setFixedHeight(rowHeight);
    muteBtn->setFixedHeight(rowHeight);
    muteBtn->setIconSize(QSize(SysManager::scaledWidth(kMuteIcon), SysManager::scaledHeight(kMuteIcon)));

    // Eight inputs of 18 design pixels do not fit a strip's frame: the
    // buttons narrow until the row fits, so that none is cut off.
    const int rightMargin = SysManager::scaledWidth(kInputRightMargin);
    chnFrame->layout()->setContentsMargins(0, 0, rightMargin, 0);
    // If scaledWidth returns 120 and 5 unchanged, then frameInner is 120 − 6 − 2 = 112, and eight
    // inputs fit at (112 − 5) / 8 = 13, below the design 18, so 13 is used.
    const int frameInner = width - 2 * kMargin - 2;
    // With no inputs this takes the design width instead of dividing by zero.
    const int fitting = inputs > 0 ? (frameInner - rightMargin) / inputs : SysManager::scaledWidth(kInputWidth);
    const int inputWidth = std::max(1, std::min(SysManager::scaledWidth(kInputWidth), fitting));
    for (QPushButton *button : qAsConst(inputBtns)) {
        // Buttons are two pixels lower than the row they sit in.
        button->setFixedSize(inputWidth, rowHeight - 2);
        button->setFont(fontOfSize(kTextPixels));
    }
    // Visibility is applied again and the type text refitted, because the width may have changed.
    updateInputVisibility();
    fitTypeText();
}

void CHSettingWidget::syncDisplay()
{
    const DataManager *model = DataManager::instance();
    if (!model)
        return;
    {
        // Blocked so that the loaded volume does not go back to the model through
        // doVolKonbChanged.
        const QSignalBlocker blocker(volKnob);
        volKnob->setValue(model->channelVolume(channelIndex));
    }
    if (delayUnitConver *conv = converter()) {
        // The converter is given milliseconds first, so valueInUnit reports them in the current
        // unit.
        conv->setMs(model->channelDelay(channelIndex));
        const QSignalBlocker blocker(delaySpinBox);
        // The maximum is set before the value; otherwise the spin box would clamp the value to the
        // old maximum.
        delaySpinBox->setMaximum(conv->maxInUnit());
        delaySpinBox->setValue(conv->valueInUnit());
    }
    // Any phase whose magnitude is 0.001 or more shows as inverted.
    showPhase(std::fabs(model->channelPhase(channelIndex)) >= 0.001);
    loadRouting();
    // Displayed, not clicked: a load must never write the unit's own state back.
    showMute(!model->channelOn(channelIndex));
    // This also rewrites the type box and the name label.
    doSpeakerTypeChanged();
}

void CHSettingWidget::showMute(bool muted)
{
    {
        const QSignalBlocker blocker(muteBtn);
        muteBtn->setChecked(muted);
    }
    // The icon follows the checked state; a resize of the icon follows, so it stays at the scaled
    // size.
    muteBtn->setIcon(QIcon(muted ? QStringLiteral(":/Resource/PNG/suonaOff.png")
                                 : QStringLiteral(":/Resource/PNG/suonaOn.png")));
    muteBtn->setIconSize(QSize(SysManager::scaledWidth(kMuteIcon), SysManager::scaledHeight(kMuteIcon)));
}

void CHSettingWidget::showPhase(bool inverted)
{
    const QSignalBlocker blocker(phaseBtn);
    phaseBtn->setChecked(inverted);
    phaseBtn->setText(inverted ? QStringLiteral(" 180°") : QStringLiteral(" 0°"));
}

void CHSettingWidget::setInputVisible(int input, bool visible)
{
    // Indices outside the button list are ignored.
    if (input < 0 || input >= inputShown.size())
        return;
    inputShown[input] = visible;
    updateInputVisibility();
}

void CHSettingWidget::updateInputVisibility()
{
    const DataManager *model = DataManager::instance();
    // With no model, or with source 0 or 1, every shown button is visible; with a higher source
    // only buttons 1 and 2 can be.
    const bool perInput = !model || model->source() <= kLastPerInputSource;
    for (int j = 0; j < inputBtns.size(); ++j)
        inputBtns.at(j)->setVisible(inputShown.at(j) && (perInput || j < 2));
}

bool CHSettingWidget::isLinkChecked() const
{
    return linkBtn->isChecked();
}

void CHSettingWidget::setLinkChecked(bool checked)
{
    const QSignalBlocker blocker(linkBtn);
    linkBtn->setChecked(checked);
}

void CHSettingWidget::doBtnClicked()
{
    DataManager *model = DataManager::instance();
    QObject *button = sender();
    // Link is handled before the model check, so it works without a model; the strip only reports
    // it and writes nothing itself.
    if (button == linkBtn) {
        emit linkChanged();
        return;
    }
    if (!model)
        return;
    if (button == muteBtn) {
        const bool muted = muteBtn->isChecked();
        // A click toggles the checked state without going through showMute, so the icon is redrawn
        // here.
        showMute(muted);
        // Linked channels are muted and unmuted together.
        model->setMuteLinked(channelIndex, muted);
    } else if (button == phaseBtn) {
        const double degrees = phaseBtn->isChecked() ? kInverted : kNormal;
        // The signal carries 180 or 0 and goes out before the model write.
        emit phaseChanged(channelIndex, degrees);
        model->setPhaseLinked(channelIndex, degrees);
    } else {
        // Any other sender is looked up among the input buttons; chBtn gives −1 and changes
        // nothing.
        const int input = int(inputBtns.indexOf(qobject_cast<QPushButton *>(button)));
        if (input >= 0)
            writeRouting();
    }
}

void CHSettingWidget::writeRouting()
{
    // The buttons show the wanted routing; the model knows what it means
    // for the source that plays (digital sources: buttons 1 and 2 are left and right).
    quint32 inputs = 0;
    // Bit j stands for button j; with buttons 1 and 3 (indices 0 and 2) checked the mask is 0b101
    // = 5. Hidden buttons count too, with their last state.
    for (int j = 0; j < inputBtns.size(); ++j) {
        if (inputBtns.at(j)->isChecked())
            inputs |= 1u << j;
    }
    // No null check here: the only caller, doBtnClicked, has already returned when there is no
    // model.
    DataManager::instance()->setRoutedInputs(channelIndex, inputs);
}

void CHSettingWidget::loadRouting()
{
    const DataManager *model = DataManager::instance();
    if (!model)
        return;
    const int s = model->source();
    for (int j = 0; j < inputBtns.size(); ++j) {
        // For sources above 1, buttons past the second keep their last state rather than being
        // reloaded.
        if (s > kLastPerInputSource && j >= 2)
            continue;
        const QSignalBlocker blocker(inputBtns.at(j));
        inputBtns.at(j)->setChecked(model->isRouted(channelIndex, j));
    }
}

void CHSettingWidget::doVolKonbChanged(qreal value)
{
    emit volumeChanged(channelIndex, value);
    // The third argument is whether the channel is now unmuted, read from the mute button.
    if (DataManager *model = DataManager::instance())
        model->setVolumeLinked(channelIndex, value, !muteBtn->isChecked());
}

void CHSettingWidget::doSpeakerTypeChanged()
{
    const DataManager *model = DataManager::instance();
    // With no model the strip shows the name of type 0.
    const int type = model ? model->speakerType(channelIndex) : 0;
    const QSignalBlocker blocker(typeBox);
    // Blocked, so rebuilding the one-item list sends no index change to anything connected.
    typeBox->clear();
    typeBox->addItem(ChannelNames::defaultName(type));
    fitTypeText();
    showName();
}

void CHSettingWidget::showName()
{
    // The default name follows the speaker type and the language.
    if (const DataManager *model = DataManager::instance())
        nameLabel->setName(model->channelName(channelIndex));
}
void CHSettingWidget::fitTypeText()
{
    // "F CENTER FULL" is wider than a narrow strip's box: smaller, not cut.
    // The box spans the strip inside its margins, less its drop-down arrow.
    const int room = width() - 2 * kMargin - SysManager::scaledWidth(kTypeArrowWidth);
    const QFont font = FitText::fitted(fontOfSize(kTextPixels), typeBox->currentText(), room);
    // The font is set only when it differs from the current one.
    if (typeBox->font() != font)
        typeBox->setFont(font);
}

void CHSettingWidget::doDelaySpinBoxChanged(double value)
{
    // The signal carries the value in the shown unit, before it is turned into milliseconds.
    emit delayChanged(channelIndex, value);
    delayUnitConver *conv = converter();
    DataManager *model = DataManager::instance();
    if (!conv || !model)
        return;
    // The converter takes the shown value and works out milliseconds, which is what the model
    // stores.
    conv->setFromUnit(value);
    model->setDelayLinked(channelIndex, conv->ms());
}

void CHSettingWidget::doDelayUnitChanged(int)
{
    // The signal's unit argument is not used; the unit is read back from the converter.
    const delayUnitConver *conv = converter();
    if (!conv)
        return;
    const QSignalBlocker blocker(delaySpinBox);
    delaySpinBox->setTypedUnit(delayUnitWord(conv->currentUnit()));
    delaySpinBox->setSuffix(delaySuffix(conv->currentUnit()));
    // As in syncDisplay, the new maximum comes first so the converted value is not clamped.
    delaySpinBox->setMaximum(conv->maxInUnit());
    delaySpinBox->setValue(conv->valueInUnit());
}

void CHSettingWidget::doSourceChanged()
{
    // Visibility is set first; loadRouting then checks only the buttons that the source uses.
    updateInputVisibility();
    loadRouting();
}

void CHSettingWidget::doOutputDelayChaned(int channel)
{
    // The model signals for every channel; other strips' changes are ignored.
    if (channel != channelIndex)
        return;
    delayUnitConver *conv = converter();
    const DataManager *model = DataManager::instance();
    if (!conv || !model)
        return;
    // The model holds what the unit got; the converter follows it, so that a
    // delay set from elsewhere shows too.
    conv->setMs(model->channelDelay(channelIndex));
    const QSignalBlocker blocker(delaySpinBox);
    delaySpinBox->setValue(conv->valueInUnit());
}

void CHSettingWidget::doOutputPhaseChanged(int channel)
{
    if (channel != channelIndex)
        return;
    if (const DataManager *model = DataManager::instance())
        showPhase(std::fabs(model->channelPhase(channelIndex)) >= 0.1);
}

void CHSettingWidget::doVolumeChanged()
{
    const DataManager *model = DataManager::instance();
    if (!model)
        return;
    {
        const QSignalBlocker blocker(volKnob);
        volKnob->setValue(model->channelVolume(channelIndex));
    }
    // The icon is rebuilt only when the button disagrees with the model.
    if (muteBtn->isChecked() != !model->channelOn(channelIndex))
        showMute(!model->channelOn(channelIndex));
}

void CHSettingWidget::doOutputVolumeChanged(int channel)
{
    if (channel == channelIndex)
        doVolumeChanged();
}

void CHSettingWidget::doDevChanged()
{
    const DevManager *registry = DevManager::instance();
    const int inputs = registry ? registry->inputCount() : kMaxInputs;
    // With six inputs, buttons 0 to 5 are marked shown and 6 and 7 hidden; this overrides earlier
    // setInputVisible calls.
    for (int j = 0; j < inputShown.size(); ++j)
        inputShown[j] = j < inputs;
    updateInputVisibility();
}

bool CHSettingWidget::event(QEvent *event)
{
    // QFrame handles the event first; layoutRequest is then emitted whether or not it was handled.
    const bool handled = QFrame::event(event);
    if (event->type() == QEvent::LayoutRequest)
        emit layoutRequest();
    return handled;
}

void CHSettingWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu lives on the stack; exec blocks until it closes and it is destroyed on return.
    ChannelCopyMenu menu(channelIndex, this);
    menu.exec(event->globalPos());
    event->accept();
}

void CHSettingWidget::retranslate()
{
    delayLabel->setText(tr("Delay"));
    linkBtn->setText(tr("Link"));
    // The type's name depends on the language, so it is reloaded along with the name label.
    doSpeakerTypeChanged();
}

void CHSettingWidget::changeEvent(QEvent *event)
{
    // Texts are renewed before QFrame gets the language change.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}
