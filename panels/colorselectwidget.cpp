/*
 * Shows a column of checkable CH buttons, one per output channel, that choose whose curves are
 * drawn; a checked button takes its channel's color. doEqChannelChanged sets the checks from the
 * model's linked set with emitClicks cleared, so only the user's clicks emit btnCLicked. Button
 * visibility follows the device's output count, and resizeContents shares the column's height
 * among the visible buttons.
 */
#include "panels/colorselectwidget.h"

#include <QButtonGroup>
#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/sysmanager.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/outputchannel.h"
#include "panels/channelcolors.h"

namespace {
const QColor kCheckedText(55, 49, 35, 255);
const QColor kUncheckedBackground(41, 28, 31, 255);
const QColor kUncheckedText(239, 235, 233, 255);
constexpr int kColorDesignWidth = 30;
constexpr int kColorSideMargin = 2;

// Both colors go into one style sheet string as rgba components, together with a zero border.
QString look(const QColor &background, const QColor &text)
{
    // Qt's style sheets take an alpha only in rgba().
    return QStringLiteral("background-color: rgba(%1, %2, %3, %4);border: 0px;color: rgba(%5,%6,%7,%8);")
        .arg(background.red()).arg(background.green()).arg(background.blue()).arg(background.alpha())
        .arg(text.red()).arg(text.green()).arg(text.blue()).arg(text.alpha());
}
}

ColorSelectWidget::ColorSelectWidget(QWidget *parent)
    : QFrame(parent)
{
    group = new QButtonGroup(this);
    // Not exclusive, so several curves can be on at once.
    group->setExclusive(false);
    layout = new QVBoxLayout(this);
    for (int id = 0; id < kButtonCount; ++id) {
        auto *b = new QPushButton(QStringLiteral("CH%1").arg(id + 1), this);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setAccessibleName(QStringLiteral("CH%1 curve").arg(id + 1));
        group->addButton(b, id);
        layout->addWidget(b);
        buttons.append(b);
        applyLook(b, id);
    }
    connect(group, &QButtonGroup::idClicked, this, &ColorSelectWidget::doBtnClicked);
    if (DataManager *model = DataManager::instance()) {
        connect(model, &DataManager::eqChannelChanged, this, &ColorSelectWidget::doEqChannelChanged);
        // Each of these signals can change a channel's name, so each refreshes the tooltips.
        for (auto changed : {&DataManager::channelNamesChanged, &DataManager::speakerTypeChanged,
                             &DataManager::dspParamLoaded})
            connect(model, changed, this, &ColorSelectWidget::showNames);
    }
    if (DevManager *registry = DevManager::instance())
        connect(registry, &DevManager::DspDevChanged, this, &ColorSelectWidget::doDevChanged);
    if (SysManager *manager = SysManager::instance())
        connect(manager, &SysManager::windowRatioChanged, this, &ColorSelectWidget::resizeContents);
    // Visibility comes first, because resizeContents shares the height only among the visible
    // buttons.
    doDevChanged();
    doEqChannelChanged();
    showNames();
    resizeContents();
}

void ColorSelectWidget::showNames()
{
    // The buttons have room for the number only; the name is on the pointer.
    const DataManager *model = DataManager::instance();
    for (int id = 0; id < buttons.size(); ++id) {
        const QString ch = QStringLiteral("CH%1").arg(id + 1);
        // Without a model the tooltip is only "CHn".
        buttons.at(id)->setToolTip(model ? ch + QLatin1Char(' ') + model->channelName(id) : ch);
    }
}

void ColorSelectWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        showNames();
    QFrame::changeEvent(event);
}

QPushButton *ColorSelectWidget::button(int id) const
{
    // Ids outside the button list give nullptr.
    return id >= 0 && id < buttons.size() ? buttons.at(id) : nullptr;
}

void ColorSelectWidget::applyLook(QPushButton *b, int id)
{
    // Checked buttons take the channel's own color behind dark text; unchecked ones all share one
    // dark look.
    b->setStyleSheet(b->isChecked() ? look(ChannelColors::color(id), kCheckedText)
                                    : look(kUncheckedBackground, kUncheckedText));
}

void ColorSelectWidget::doBtnClicked(int id)
{
    QPushButton *b = button(id);
    if (!b)
        return;
    const DataManager *model = DataManager::instance();
    const OutputChannel *selected = model ? model->selectedChannel() : nullptr;
    // The click has already unchecked the button; it is checked again, with no change of look and
    // no signal.
    if (!b->isChecked() && selected && selected->index() == id) {
        // The selected channel's curve is always drawn.
        b->setChecked(true);
        return;
    }
    applyLook(b, id);
    if (emitClicks)
        emit btnCLicked(id, b->isChecked());
}

void ColorSelectWidget::doEqChannelChanged()
{
    // Linked channels whose index lies outside the button list are skipped.
    QVector<bool> linked(buttons.size(), false);
    if (const DataManager *model = DataManager::instance()) {
        for (const OutputChannel *c : model->linkedSet()) {
            if (c->index() >= 0 && c->index() < linked.size())
                linked[c->index()] = true;
        }
    }
    // setChecked does not emit idClicked, but the flag keeps doBtnClicked from emitting while the
    // checks are being loaded.
    emitClicks = false;
    for (int id = 0; id < buttons.size(); ++id) {
        buttons.at(id)->setChecked(linked.at(id));
        applyLook(buttons.at(id), id);
    }
    emitClicks = true;
}

void ColorSelectWidget::doDevChanged()
{
    const DevManager *registry = DevManager::instance();
    // Without a registry every button is shown.
    const int count = registry ? registry->outputCount() : kButtonCount;
    for (int id = 0; id < buttons.size(); ++id)
        buttons.at(id)->setVisible(id < count);
    resizeContents();
}

void ColorSelectWidget::resizeContents()
{
    // 30 wide, so that the graph beside it (from design x 280) covers none of it.
    setFixedSize(SysManager::scaledWidth(kColorDesignWidth), SysManager::scaledHeight(200));
    QFont f = SysManager::baseFont();
    f.setPixelSize(std::max(1, SysManager::scaledWidth(10)));
    const int side = SysManager::scaledWidth(kColorSideMargin);
    const int edge = SysManager::scaledHeight(5);
    const int spacing = SysManager::scaledHeight(2);
    layout->setContentsMargins(side, edge, side, edge);
    layout->setSpacing(spacing);
    // Twelve buttons of 18 do not fit into 200 with their margins and
    // spacing; they share the height when they have to.
    int shown = 0;
    for (const QPushButton *b : std::as_const(buttons))
        shown += b->isHidden() ? 0 : 1;
    // With no visible buttons, one is assumed so the division below cannot be by zero.
    shown = std::max(1, shown);
    // If the scaled sizes stay 200, 5 and 2, twelve shown buttons get (200 − 10 − 22) / 12 = 14
    // pixels, below 18; eight get (190 − 14) / 8 = 22, so the cap of 18 applies.
    const int room = (height() - 2 * edge - (shown - 1) * spacing) / shown;
    const int buttonHeight = std::max(1, std::min(SysManager::scaledHeight(18), room));
    for (QPushButton *b : std::as_const(buttons)) {
        // The width is 30 − 2·2 = 26 design pixels, filling the column inside its side margins.
        b->setFixedSize(SysManager::scaledWidth(kColorDesignWidth - 2 * kColorSideMargin), buttonHeight);
        b->setFont(f);
    }
}
