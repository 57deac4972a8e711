/*
 * Builds the upper-left panel: a title label, the speaker locator, and a row of three exclusive
 * unit buttons plus an auto-delay button. The unit buttons' group ids are delayUnitConver's unit
 * values, so a click passes the id straight to every delay converter, and the first converter's
 * unitChanged signal checks the matching button again without re-emitting. Sizes and fonts come
 * from SysManager's scaling and are applied again by resizeContents(); texts and tooltips are set
 * again on each language change.
 */
#include "panels/carspeakerwidget.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/sysmanager.h"
#include "model/delayunitconver.h"
#include "panels/autodelaypanel.h"
#include "panels/speakerlocator.h"

namespace {
// Design sizes in unscaled pixels; resizeContents() passes each one through SysManager's scaling.
constexpr int kPanelWidth = 240;
constexpr int kPanelHeight = 413;
constexpr int kPanelTitleHeight = 37;
constexpr int kPanelGap = 5;
constexpr int kUnitWidth = 28;
constexpr int kAutoWidth = 110;
constexpr int kPanelButtonHeight = 15;
constexpr int kPanelButtonPixels = 10;

// Creates a checkable button with a pointing-hand cursor; the button group it is added to makes it
// exclusive.
QPushButton *unitButton(QWidget *parent, const char *objectName, const QString &accessibleName)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(accessibleName);
    return button;
}
}

CarSpeakerWidget::CarSpeakerWidget(QWidget *parent)
    : QFrame(parent)
{
    titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("TitleLogo"));
    speakerLocator = new SpeakerLocator(this);

    msButton = unitButton(this, "MsButton", QStringLiteral("Delay unit MS"));
    cmButton = unitButton(this, "CmButton", QStringLiteral("Delay unit CM"));
    inchButton = unitButton(this, "InchButton", QStringLiteral("Delay unit INCH"));
    unitGroup = new QButtonGroup(this);
    unitGroup->setExclusive(true);
    // The button ids are the converter unit values; btnGroupClicked and showUnit both depend on
    // that.
    unitGroup->addButton(msButton, delayUnitConver::Milliseconds);
    unitGroup->addButton(cmButton, delayUnitConver::Centimetres);
    unitGroup->addButton(inchButton, delayUnitConver::Inches);
    autoButton = new QPushButton(this);
    autoButton->setObjectName(QStringLiteral("AutoButton"));
    autoButton->setCursor(Qt::PointingHandCursor);
    autoButton->setAccessibleName(QStringLiteral("Auto delay"));

    buttonRow = new QHBoxLayout;
    buttonRow->addWidget(msButton);
    buttonRow->addWidget(cmButton);
    buttonRow->addWidget(inchButton);
    buttonRow->addWidget(autoButton);
    buttonRow->addStretch(1);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(titleLabel);
    box->addWidget(speakerLocator, 0, Qt::AlignHCenter);
    box->addLayout(buttonRow);

    retranslate();
    resizeContents();

    connect(unitGroup, &QButtonGroup::idClicked, this, &CarSpeakerWidget::btnGroupClicked);
    connect(autoButton, &QPushButton::clicked, this, &CarSpeakerWidget::doAutoDelayBtnClicked);
    // The buttons show the unit the strips use, also when the calculator's
    // "reset" goes back to milliseconds.
    const QVector<delayUnitConver *> &converters = delayConverters();
    // Only the first converter is followed; with no converters the buttons are never synced back.
    if (!converters.isEmpty())
        connect(converters.first(), &delayUnitConver::unitChanged, this, &CarSpeakerWidget::showUnit);
    // Clicking MS at the end emits idClicked, so every converter starts in milliseconds.
    msButton->click();
}

// Also recomputes the speaker locator's sizes.
void CarSpeakerWidget::resizeContents()
{
    setFixedSize(SysManager::scaledWidth(kPanelWidth), SysManager::scaledHeight(kPanelHeight));
    titleLabel->setFixedHeight(SysManager::scaledHeight(kPanelTitleHeight));
    buttonRow->setContentsMargins(SysManager::scaledWidth(kPanelGap), 0, 0, 0);
    buttonRow->setSpacing(SysManager::scaledWidth(kPanelGap));
    QFont font = SysManager::baseFont();
    // std::max keeps the pixel size at least 1, since a scaled size of 0 is not a valid QFont
    // pixel size.
    font.setPixelSize(std::max(1, SysManager::scaledFont(kPanelButtonPixels)));
    for (QPushButton *button : {msButton, cmButton, inchButton, autoButton}) {
        // The auto button gets 110 design pixels against the unit buttons' 28, for its longer
        // text.
        button->setFixedWidth(SysManager::scaledWidth(button == autoButton ? kAutoWidth : kUnitWidth));
        button->setFixedHeight(SysManager::scaledHeight(kPanelButtonHeight));
        button->setFont(font);
    }
    speakerLocator->resizeContents();
}

// Sets the unit on every converter, not only on the first one that showUnit follows.
void CarSpeakerWidget::btnGroupClicked(int id)
{
    for (delayUnitConver *converter : delayConverters())
        converter->setUnit(id);
}

// Blocks the group's signals while checking, so the change does not emit idClicked back into
// btnGroupClicked and through the converters again.
void CarSpeakerWidget::showUnit(int unit)
{
    if (QAbstractButton *button = unitGroup->button(unit)) {
        const QSignalBlocker blocker(unitGroup);
        button->setChecked(true);
    }
}

// Opens a new parentless calculator window on each click.
void CarSpeakerWidget::doAutoDelayBtnClicked()
{
    auto *panel = new AutoDelayPanel;
    panel->show();
}

void CarSpeakerWidget::retranslate()
{
    msButton->setText(tr("MS"));
    cmButton->setText(tr("CM"));
    inchButton->setText(tr("INCH"));
    // The same delay limit in each unit the strips can show.
    msButton->setToolTip(tr("Delays in milliseconds, 0 … %1 ms").arg(delayUnitConver::kMaxMs));
    cmButton->setToolTip(tr("Delays as a distance, 0 … %1 cm").arg(delayUnitConver::kMaxCm));
    inchButton->setToolTip(tr("Delays as a distance, 0 … %1 inch").arg(delayUnitConver::kMaxInchShown));
    autoButton->setText(tr("AUTO DELAY"));
}

void CarSpeakerWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}
