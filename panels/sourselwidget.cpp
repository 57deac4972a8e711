/*
 * Shows a titled column of exclusive checkable buttons whose ids map to input source codes through
 * kButtons, and keeps the checked button in step with DataManager's source. A click goes from the
 * group's id through sourceOfButton to DataManager::setSource. A parameter load or a source change
 * from elsewhere calls syncDisplay, which maps the model's source back through buttonOfSource and
 * checks that button with the group's signals blocked. Sizes come from SysManager's scaled design
 * values, and retranslate sets the texts on construction and on each language change.
 */
#include "panels/sourselwidget.h"

#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/sysmanager.h"
#include "model/datamanager.h"

namespace {
struct SourceButton
{
    const char *text;
    // The code written to the model; the five rows all hold different codes, so buttonOfSource
    // finds at most one match.
    int source;
};

// Button ids 0 ... 4, top to bottom.
constexpr SourceButton kButtons[] = {
    {QT_TRANSLATE_NOOP("SourSelWidget", "SPDIF"), 3},
    {QT_TRANSLATE_NOOP("SourSelWidget", "COAX"), 4},
    {QT_TRANSLATE_NOOP("SourSelWidget", "BT"), 2},
    {QT_TRANSLATE_NOOP("SourSelWidget", "LOW IN"), 1},
    {QT_TRANSLATE_NOOP("SourSelWidget", "HIGH IN"), 0},
};
constexpr int kButtonCount = int(sizeof(kButtons) / sizeof(kButtons[0]));
// Button used for source codes that match no row.
constexpr int kSpdifButton = 0;

constexpr int kSourceWidth = 73;
constexpr int kSourceHeight = 262;
constexpr int kSourceTitleHeight = 23;
constexpr int kTitlePixels = 15;
constexpr int kSourceButtonWidth = 58;
constexpr int kSourceButtonHeight = 23;
constexpr int kSourceButtonPixels = 12;
constexpr int kTopMargin = 15;
}

SourSelWidget::SourSelWidget(QWidget *parent)
    : QFrame(parent)
{
    auto *box = new QVBoxLayout(this);
    titleLabel = new QLabel(this);
    titleLabel->setAlignment(Qt::AlignCenter);
    box->addWidget(titleLabel, 0, Qt::AlignCenter);
    sourceButtons = new QButtonGroup(this);
    sourceButtons->setExclusive(true);
    for (int id = 0; id < kButtonCount; ++id) {
        auto *button = new QPushButton(this);
        button->setObjectName(QStringLiteral("sourceBtn"));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        // The accessible name uses the untranslated text, such as "Source SPDIF", so it is the
        // same in every language.
        button->setAccessibleName(QStringLiteral("Source %1").arg(QLatin1String(kButtons[id].text)));
        sourceButtons->addButton(button, id);
        box->addWidget(button, 0, Qt::AlignCenter);
    }
    retranslate();
    // Checks the button for the model's current source before any click signal is connected.
    syncDisplay();
    resizeContents();

    connect(sourceButtons, &QButtonGroup::idClicked, this, &SourSelWidget::doBtnClicked);
    if (DataManager *model = DataManager::instance()) {
        connect(model, &DataManager::dspParamLoaded, this, &SourSelWidget::syncDisplay);
        // Also follows a source set from elsewhere (another view, undo).
        connect(model, &DataManager::sourceChanged, this, &SourSelWidget::syncDisplay);
    }
}

int SourSelWidget::sourceOfButton(int id)
{
    // Worked: id 0 gives 3 and id 4 gives 0; an id of 7 is returned as 7.
    return id >= 0 && id < kButtonCount ? kButtons[id].source : id;
}

int SourSelWidget::buttonOfSource(int source)
{
    for (int id = 0; id < kButtonCount; ++id) {
        if (kButtons[id].source == source)
            return id;
    }
    // For example, source 9 matches no row, so button 0 is checked.
    return kSpdifButton;
}

void SourSelWidget::resizeContents()
{
    setFixedSize(SysManager::scaledWidth(kSourceWidth), SysManager::scaledHeight(kSourceHeight));
    titleLabel->setFixedHeight(SysManager::scaledHeight(kSourceTitleHeight));
    QFont title = SysManager::baseFont();
    title.setPixelSize(std::max(1, SysManager::scaledFont(kTitlePixels)));
    title.setBold(true);
    titleLabel->setFont(title);
    QFont font = SysManager::baseFont();
    font.setPixelSize(std::max(1, SysManager::scaledFont(kSourceButtonPixels)));
    for (QAbstractButton *button : sourceButtons->buttons()) {
        button->setFixedSize(SysManager::scaledWidth(kSourceButtonWidth), SysManager::scaledHeight(kSourceButtonHeight));
        button->setFont(font);
    }
    // layout() is the QVBoxLayout made in the constructor; its top margin pushes the title and
    // buttons down.
    layout()->setContentsMargins(0, SysManager::scaledHeight(kTopMargin), 0, 0);
}

void SourSelWidget::doBtnClicked(int id)
{
    // The clicked button is already checked by the exclusive group; sourceChanged then brings
    // syncDisplay round to confirm it.
    if (DataManager *model = DataManager::instance())
        model->setSource(sourceOfButton(id));
}

void SourSelWidget::syncDisplay()
{
    const DataManager *model = DataManager::instance();
    if (!model)
        return;
    // Blocking silences the group's toggle signals while the display is set from the model.
    const QSignalBlocker blocker(sourceButtons);
    // buttonOfSource returns only ids 0 … 4, each of which the constructor added to the group.
    if (QAbstractButton *button = sourceButtons->button(buttonOfSource(model->source())))
        button->setChecked(true);
}

void SourSelWidget::retranslate()
{
    titleLabel->setText(tr("SOURCE"));
    for (int id = 0; id < kButtonCount; ++id)
        sourceButtons->button(id)->setText(tr(kButtons[id].text));
}

void SourSelWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}
