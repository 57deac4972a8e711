/*
 * Builds the crossover and function panel beside the EQ: type and slope tool buttons that each
 * open a Menu list, high- and low-pass frequency boxes, and six function buttons. Edits go
 * straight to DataManager, for the selected channel or for all channels. syncDisplay then reads
 * the selected channel's crossover bands back into the controls, and it also runs on the model's
 * parameter, channel and load signals. retranslate sets the texts, fitButtonTexts shrinks them to
 * fit, and resizeContents rescales every size from SysManager when the window ratio changes. The
 * lists are parentless windows, so the widget deletes them itself and moves any open list back
 * under its button on each layout request.
 */
#include "panels/eqsettingwidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/sysmanager.h"
#include "model/configmanger.h"
#include "model/datamanager.h"
#include "unitdata/paramlimits.h"
#include "model/outputchannel.h"
#include "model/response.h"
#include "widgets/doublespinbox.h"
#include "widgets/fittext.h"
#include "panels/menu.h"

namespace {
// The label texts are in grid order: each pair is the high-pass label, then the low-pass label, of
// one row.
const char *const kLabelTexts[] = {
    QT_TRANSLATE_NOOP("EqSettingWidget", "HP Type"),  QT_TRANSLATE_NOOP("EqSettingWidget", "LP Type"),
    QT_TRANSLATE_NOOP("EqSettingWidget", "HP Slope"), QT_TRANSLATE_NOOP("EqSettingWidget", "LP Slope"),
    QT_TRANSLATE_NOOP("EqSettingWidget", "HP Freq"),  QT_TRANSLATE_NOOP("EqSettingWidget", "LP Freq"),
};
// The texts of the function buttons; the sixth shows "PEQ" or "GEQ".
const char *const kButtonTexts[] = {
    QT_TRANSLATE_NOOP("EqSettingWidget", "Reset ALL"),   QT_TRANSLATE_NOOP("EqSettingWidget", "Reset All EQ"),
    QT_TRANSLATE_NOOP("EqSettingWidget", "Lock Output"), QT_TRANSLATE_NOOP("EqSettingWidget", "Reset EQ"),
    QT_TRANSLATE_NOOP("EqSettingWidget", "ByPass"),      QT_TRANSLATE_NOOP("EqSettingWidget", "PEQ"),
    QT_TRANSLATE_NOOP("EqSettingWidget", "GEQ"),
};
// These index kButtonTexts for the mode button's two states: unchecked shows PEQ, checked shows
// GEQ.
constexpr int kPeqText = 5;
constexpr int kGeqText = 6;

// Names the type and slope lists show, in their own translation context.
const char *const kSettingTypeNames[] = {"BUTTER_W", "BESSEL", "LINKWITZ"};
// Indexed by the model's slope value, from 0 to kMaxSlope, while the type names are indexed by
// crossoverDisplayType.
const char *const kSettingSlopeNames[] = {"OFF", "6dB", "12dB", "18dB", "24dB", "30dB", "36dB", "42dB", "48dB"};

// Accessible names are used as they stand, untranslated.
const char *const kLabelNames[] = {"HP type label", "LP type label", "HP slope label",
                                   "LP slope label", "HP frequency label", "LP frequency label"};
const char *const kToolNames[] = {"HP type", "LP type", "HP slope", "LP slope"};
const char *const kFunctionNames[] = {"Reset ALL", "Reset All EQ", "Lock Output", "Reset EQ", "EQ bypass",
                                      "PEQ/GEQ mode"};

// The model's band indices that hold the crossovers: the corner in freq, the type in Q and the
// slope in enable.
constexpr int kSettingHighPassBand = DataManager::kHighPassBand;
constexpr int kSettingLowPassBand = DataManager::kLowPassBand;
constexpr int kMaxSlope = 8;

// Which list each tool button opens.
const int kMenuKinds[] = {Menu::HighPassType, Menu::LowPassType, Menu::HighPassSlope, Menu::LowPassSlope};

// Applies the application's base font at the given pixel size, never below 1.
void setPixelFont(QWidget *w, int pixels)
{
    QFont f = SysManager::baseFont();
    f.setPixelSize(std::max(1, pixels));
    w->setFont(f);
}
}

EqSettingWidget::EqSettingWidget(QWidget *parent)
    : QFrame(parent)
    , buttonTexts([] {
        QStringList texts;
        for (const char *t : kButtonTexts)
            texts << QString::fromLatin1(t);
        return texts;
    }())
{
    // Six labels, in the order of kLabelTexts and kLabelNames.
    for (int i = 0; i < 6; ++i) {
        auto *label = new QLabel(this);
        label->setAlignment(Qt::AlignCenter);
        label->setAccessibleName(QString::fromLatin1(kLabelNames[i]));
        labels.append(label);
    }
    for (int i = 0; i < ToolButtonCount; ++i) {
        auto *b = new QToolButton(this);
        b->setAccessibleName(QString::fromLatin1(kToolNames[i]));
        connect(b, &QToolButton::clicked, this, &EqSettingWidget::doTbtnClicked);
        toolButtons.append(b);
        // Each list is created with a null parent argument, which is why the destructor deletes
        // the lists.
        auto *list = new Menu(kMenuKinds[i], b, nullptr);
        list->setAccessibleName(QString::fromLatin1(kToolNames[i]) + QStringLiteral(" list"));
        // Runs after the list's own choice: in GEQ mode the model keeps the
        // type, and the button shows again what the channel really has.
        connect(list, &QListWidget::itemClicked, this, &EqSettingWidget::syncDisplay);
        menus.append(list);
    }
    const DataManager *model = DataManager::instance();
    const double freqMin = model ? model->freqMinimum() : ParamLimits::kFreqMin;
    const double freqMax = model ? model->freqMaximum() : ParamLimits::kFreqMax;
    // Both frequency boxes are set up alike, and the loop stores each one through a pointer to its
    // member.
    for (DoubleSpinBox **edit : {&hpFreqEdit, &lpFreqEdit}) {
        auto *e = new DoubleSpinBox(this);
        e->setKiloFormat(false);
        e->setSuffix(QStringLiteral("Hz"));
        e->setDecimals(0);
        e->setSingleStep(1.0);
        e->setAlignment(Qt::AlignCenter);
        e->setButtonSymbols(QAbstractSpinBox::NoButtons);
        // The range comes from the model's frequency limits, or from the unit's limits when there
        // is no model.
        e->setRange(freqMin, freqMax);
        // Shown in whole Hz, but typed like a band's frequency: "2k5", "2.5 kHz".
        e->setTypedUnit(QStringLiteral("Hz"), true);
        *edit = e;
    }
    hpFreqEdit->setAccessibleName(QStringLiteral("HP frequency"));
    lpFreqEdit->setAccessibleName(QStringLiteral("LP frequency"));
    // A changed value is written to the model at once, and syncDisplay then shows what the model
    // kept.
    connect(hpFreqEdit, &QDoubleSpinBox::valueChanged, this, &EqSettingWidget::doHpfFreqChange);
    connect(lpFreqEdit, &QDoubleSpinBox::valueChanged, this, &EqSettingWidget::doLpfFreqChange);

    for (int i = 0; i < FunctionButtonCount; ++i) {
        auto *b = new QPushButton(this);
        b->setObjectName(QStringLiteral("funcBtn"));
        b->setCursor(Qt::PointingHandCursor);
        // Only lock, bypass and mode toggle; the other buttons act on each click.
        b->setCheckable(i == LockOutputButton || i == ByPassButton || i == EqTypeButton);
        b->setAccessibleName(QString::fromLatin1(kFunctionNames[i]));
        funcButtons.append(b);
    }
    connect(funcButtons[ResetAllButton], &QPushButton::clicked, this, &EqSettingWidget::resetAllClicked);
    connect(funcButtons[ResetAllEqButton], &QPushButton::clicked, this, &EqSettingWidget::resetAllEQClicked);
    connect(funcButtons[LockOutputButton], &QPushButton::clicked, this, &EqSettingWidget::lockOutputClicked);
    connect(funcButtons[ResetEqButton], &QPushButton::clicked, this, &EqSettingWidget::resetEQ);
    connect(funcButtons[ByPassButton], &QPushButton::clicked, this, &EqSettingWidget::byPass);
    connect(funcButtons[EqTypeButton], &QPushButton::clicked, this, &EqSettingWidget::EQStatusChanged);

    // Left column: three 2 x 2 grids of two labels over two controls.
    leftColumn = new QVBoxLayout;
    // Row g puts labels 2g and 2g + 1 over a pair of controls: the types, then the slopes, then
    // the frequencies.
    QWidget *const controls[3][2] = {{toolButtons[HighPassTypeButton], toolButtons[LowPassTypeButton]},
                                     {toolButtons[HighPassSlopeButton], toolButtons[LowPassSlopeButton]},
                                     {hpFreqEdit, lpFreqEdit}};
    for (int g = 0; g < 3; ++g) {
        auto *grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(labels[2 * g], 0, 0);
        grid->addWidget(labels[2 * g + 1], 0, 1);
        grid->addWidget(controls[g][0], 1, 0);
        grid->addWidget(controls[g][1], 1, 1);
        grids.append(grid);
        leftColumn->addLayout(grid);
    }
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(columns);
    columns->addLayout(leftColumn);
    // The two boxes of function buttons stand one above the other: side by
    // side they would not fit into the panel's width beside the crossover.
    rightColumn = new QVBoxLayout;
    // Buttons 0 to 2 go in the first box and 3 to 5 in the second, giving five gaps between the
    // six buttons.
    for (int c = 0; c < 2; ++c) {
        auto *box = new QVBoxLayout;
        for (int i = 0; i < 3; ++i)
            box->addWidget(funcButtons[3 * c + i]);
        buttonColumns.append(box);
        rightColumn->addLayout(box);
    }
    columns->addLayout(rightColumn);

    if (DataManager *m = DataManager::instance()) {
        connect(m, &DataManager::eqParamChanged, this, &EqSettingWidget::syncDisplay);
        connect(m, &DataManager::eqChannelChanged, this, &EqSettingWidget::syncDisplay);
        connect(m, &DataManager::dspParamLoaded, this, &EqSettingWidget::syncDisplay);
        // The mode button follows the model's EQ type, also when set elsewhere.
        connect(m, &DataManager::eqTypeChanged, this, [this, m] {
            QPushButton *b = funcButtons[EqTypeButton];
            // The button's signals are blocked while the model's state is mirrored onto it, so
            // nothing it emits here counts as a user change.
            const QSignalBlocker blocker(b);
            b->setChecked(m->eqType() == DataManager::Graphic);
            b->setText(tr(kButtonTexts[b->isChecked() ? kGeqText : kPeqText]));
        });
    }
    if (SysManager *manager = SysManager::instance())
        connect(manager, &SysManager::windowRatioChanged, this, &EqSettingWidget::resizeContents);
    // retranslate sets the label and function texts, resizeContents sizes the controls and fits
    // the texts again, and syncDisplay fills in the crossover values.
    retranslate();
    resizeContents();
    syncDisplay();
}

EqSettingWidget::~EqSettingWidget()
{
    // The lists are top-level windows without a parent.
    qDeleteAll(menus);
}

QString EqSettingWidget::typeText(double q)
{
    return QCoreApplication::translate("Menu", kSettingTypeNames[Response::crossoverDisplayType(q)]);
}

QString EqSettingWidget::slopeText(double slopeIndex)
{
    // A non-finite slope shows OFF; any other is truncated and clamped to 0–8. For example, 3.7
    // becomes 3, "18dB", and 12 becomes 8, "48dB".
    int v = 0;
    if (std::isfinite(slopeIndex))
        v = int(std::clamp(std::trunc(slopeIndex), 0.0, double(kMaxSlope)));
    return QCoreApplication::translate("Menu", kSettingSlopeNames[v]);
}

void EqSettingWidget::retranslate()
{
    for (int i = 0; i < labels.size(); ++i)
        labels[i]->setText(tr(kLabelTexts[i]));
    for (int i = 0; i < FunctionButtonCount; ++i) {
        int text = i;
        // The mode button's text follows its checked state, not its index.
        if (i == EqTypeButton)
            text = funcButtons[i]->isChecked() ? kGeqText : kPeqText;
        funcButtons[i]->setText(tr(kButtonTexts[text]));
    }
    fitButtonTexts();
    // What each choice means for the curve, and the slopes there are.
    const QString typeTip = tr("Filter type: BUTTER_W and BESSEL are −3 dB at the corner, LINKWITZ −6 dB");
    toolButtons[HighPassTypeButton]->setToolTip(typeTip);
    toolButtons[LowPassTypeButton]->setToolTip(typeTip);
    const QString slopeTip = tr("Slope: OFF, 6 … 48 dB per octave");
    toolButtons[HighPassSlopeButton]->setToolTip(slopeTip);
    toolButtons[LowPassSlopeButton]->setToolTip(slopeTip);
}

void EqSettingWidget::resizeContents()
{
    // The design size is 230 × 199, scaled to the window ratio.
    const int w = SysManager::scaledWidth(230);
    const int h = SysManager::scaledHeight(199);
    setFixedSize(w, h);
    leftColumn->setSpacing(SysManager::scaledHeight(14));
    for (QGridLayout *grid : std::as_const(grids))
        grid->setSpacing(SysManager::scaledWidth(5));
    columns->setSpacing(SysManager::scaledWidth(5));
    const QSize small(SysManager::scaledWidth(60), SysManager::scaledHeight(19));
    for (QLabel *label : std::as_const(labels)) {
        label->setFixedSize(small);
        setPixelFont(label, SysManager::scaledFont(12));
    }
    // The four tool buttons and the two frequency boxes share the labels' size.
    QWidget *const smallControls[] = {toolButtons[0], toolButtons[1], toolButtons[2], toolButtons[3], hpFreqEdit,
                                      lpFreqEdit};
    for (QWidget *c : smallControls) {
        c->setFixedSize(small);
        setPixelFont(c, SysManager::scaledWidth(11));
    }
    // Passes the font just applied on to each box's setEditFont as well.
    hpFreqEdit->setEditFont(hpFreqEdit->font());
    lpFreqEdit->setEditFont(lpFreqEdit->font());
    const int buttonHeight = SysManager::scaledHeight(19);
    for (QPushButton *b : std::as_const(funcButtons)) {
        b->setFixedSize(SysManager::scaledWidth(80), buttonHeight);
        setPixelFont(b, SysManager::scaledFont(12));
    }
    // Spacing 17 between the buttons, 15 above and 10 below, as far as the
    // six buttons let it fit.
    const int top = SysManager::scaledHeight(4);
    const int bottom = SysManager::scaledHeight(6);
    // Spacing is the scaled 17 unless six buttons and the margins leave less room, in which case
    // the free height is shared among five gaps. For example, h 199, top 4, bottom 6 and buttons
    // 19 give (199 − 4 − 6 − 114) / 5 = 15.
    const int spacing = std::max(0, std::min(SysManager::scaledHeight(17),
                                             (h - top - bottom - 6 * buttonHeight) / 5));
    rightColumn->setContentsMargins(0, top, 0, bottom);
    rightColumn->setSpacing(spacing);
    for (QVBoxLayout *box : std::as_const(buttonColumns))
        box->setSpacing(spacing);
    update();
    // Fits the texts again, because the fonts and button sizes just changed.
    fitButtonTexts();
}

void EqSettingWidget::syncDisplay()
{
    const DataManager *model = DataManager::instance();
    const OutputChannel *selected = model ? model->selectedChannel() : nullptr;
    // The controls keep their values until a channel is selected.
    if (!selected)
        return;
    const int ch = selected->index();
    {
        // Blocked so that showing the model's values does not call doLpfFreqChange or
        // doHpfFreqChange, which would write back and call syncDisplay again.
        const QSignalBlocker lp(lpFreqEdit);
        const QSignalBlocker hp(hpFreqEdit);
        lpFreqEdit->setValue(model->bandFreq(ch, kSettingLowPassBand));
        hpFreqEdit->setValue(model->bandFreq(ch, kSettingHighPassBand));
    }
    // A crossover band's Q holds its type, and its enable holds its slope index.
    toolButtons[HighPassTypeButton]->setText(typeText(model->bandQ(ch, kSettingHighPassBand)));
    toolButtons[LowPassTypeButton]->setText(typeText(model->bandQ(ch, kSettingLowPassBand)));
    toolButtons[HighPassSlopeButton]->setText(slopeText(model->bandEnable(ch, kSettingHighPassBand)));
    toolButtons[LowPassSlopeButton]->setText(slopeText(model->bandEnable(ch, kSettingLowPassBand)));
    fitButtonTexts();
    const QSignalBlocker blocker(funcButtons[ByPassButton]);
    // Mirrors the channel's bypass onto the button with its signals blocked.
    funcButtons[ByPassButton]->setChecked(model->eqBypass(ch));
}

void EqSettingWidget::fitButtonTexts()
{
    // "BUTTER_W" and the longer function texts of some languages do not fit
    // their buttons at small window sizes: smaller rather than cut.
    const int padding = SysManager::scaledWidth(8);
    QFont small = SysManager::baseFont();
    small.setPixelSize(std::max(1, SysManager::scaledWidth(11)));
    for (QToolButton *b : std::as_const(toolButtons))
        FitText::apply(b, small, b->text(), padding);
    QFont large = SysManager::baseFont();
    large.setPixelSize(std::max(1, SysManager::scaledFont(12)));
    for (QPushButton *b : std::as_const(funcButtons))
        FitText::apply(b, large, b->text(), padding);
}

void EqSettingWidget::doTbtnClicked()
{
    // Finds which tool button was clicked; a sender that is none of them is ignored.
    const int which = toolButtons.indexOf(qobject_cast<QToolButton *>(sender()));
    if (which < 0)
        return;
    // Each list opens just below the left edge of its button, in global coordinates, because the
    // lists are top-level windows.
    placeMenu(which);
    menus[which]->show();
}

void EqSettingWidget::placeMenu(int which)
{
    QToolButton *b = toolButtons[which];
    menus[which]->move(b->mapToGlobal(QPoint(0, 0)) + QPoint(0, b->height()));
}

bool EqSettingWidget::event(QEvent *e)
{
    // On a layout request, each open list is moved back under its button, which may have moved.
    if (e->type() == QEvent::LayoutRequest) {
        for (int i = 0; i < menus.size(); ++i) {
            if (menus[i]->isVisible())
                placeMenu(i);
        }
    }
    return QFrame::event(e);
}

void EqSettingWidget::doHpfFreqChange(double value)
{
    // setBandFreq takes no channel index. syncDisplay reads the value back, so a clamped or
    // rejected value reappears in the box.
    if (DataManager *model = DataManager::instance())
        model->setBandFreq(kSettingHighPassBand, value);
    syncDisplay();
}

void EqSettingWidget::doLpfFreqChange(double value)
{
    // Same as the high-pass box, for the low-pass band.
    if (DataManager *model = DataManager::instance())
        model->setBandFreq(kSettingLowPassBand, value);
    syncDisplay();
}

void EqSettingWidget::resetAllClicked(bool)
{
    // Resets through the model.
    if (DataManager *model = DataManager::instance())
        model->resetAll();
}

void EqSettingWidget::resetAllEQClicked(bool)
{
    if (DataManager *model = DataManager::instance())
        model->resetAllEq();
}

void EqSettingWidget::resetEQ(bool)
{
    DataManager *model = DataManager::instance();
    // Resets only the selected channel's EQ, unlike Reset All EQ.
    if (model && model->selectedChannel())
        model->resetEq(model->selectedChannel()->index());
}

void EqSettingWidget::lockOutputClicked(bool checked)
{
    // Locking disables every other control here. lockOutput carries the enabled state, so it is
    // false while locked.
    const bool enabled = !checked;
    for (int i = 0; i < FunctionButtonCount; ++i) {
        if (i != LockOutputButton)
            funcButtons[i]->setEnabled(enabled);
    }
    for (QToolButton *b : std::as_const(toolButtons))
        b->setEnabled(enabled);
    hpFreqEdit->setEnabled(enabled);
    lpFreqEdit->setEnabled(enabled);
    emit lockOutput(enabled);
}

void EqSettingWidget::byPass(bool checked)
{
    DataManager *model = DataManager::instance();
    // Sets bypass for the selected channel only, and does nothing when no channel is selected.
    if (model && model->selectedChannel())
        model->setEqBypass(model->selectedChannel()->index(), checked);
}

void EqSettingWidget::EQStatusChanged(bool checked)
{
    // The mode is written to ConfigManger and then, if the model's type still differs, to
    // DataManager. The model's eqTypeChanged then sets the button again with its signals blocked.
    funcButtons[EqTypeButton]->setText(tr(kButtonTexts[checked ? kGeqText : kPeqText]));
    const int type = checked ? ConfigManger::kEqTypeGraphic : ConfigManger::kEqTypeParametric;
    if (ConfigManger *config = ConfigManger::instance())
        config->setEqType(type);
    // Without the application's wiring the store does not reach the model.
    DataManager *model = DataManager::instance();
    // Compared against the model's current type, so a type that already reached the model through
    // ConfigManger is not set twice.
    if (model && model->eqType() != type)
        model->setEqType(type);
}

void EqSettingWidget::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::LanguageChange) {
        // The tool button texts come from syncDisplay, so both run on a language change.
        retranslate();
        syncDisplay();
    }
    QFrame::changeEvent(e);
}

void EqSettingWidget::paintEvent(QPaintEvent *e)
{
    QFrame::paintEvent(e);
    // A white line between the crossover controls and the function buttons.
    QPainter p(this);
    p.setPen(Qt::white);
    const QWidget *lpType = toolButtons[LowPassTypeButton];
    // The line runs 3 scaled pixels right of the LP type button, from the top of the LP type label
    // to 5 scaled pixels below the LP frequency box.
    const int x = lpType->geometry().right() + SysManager::scaledWidth(3);
    const int top = labels[1]->geometry().top();
    const int bottom = lpFreqEdit->geometry().bottom() + SysManager::scaledHeight(5);
    p.drawLine(x, top, x, bottom);
}
