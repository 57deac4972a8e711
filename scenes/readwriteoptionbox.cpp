/*
 * Builds the scene box and keeps its buttons in step with the parameter model, then carries out
 * write, read and delete on the checked slot. The constructor puts a label and three action
 * buttons in the top row and the ten slot buttons in an exclusive group below, then connects the
 * clicks and the model's and device's signals. syncDisplay() redraws the marks from DataManager
 * and always ends in doPosBtnClicked(), which alone decides which action buttons are enabled.
 * doBtnClicked() sends a click to writeScene(), readScene() or deleteScene(). Each of these talks
 * to the user through the current SessionUi.
 */
#include "scenes/readwriteoptionbox.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "link/qeventwaiter.h"
#include "app/sysmanager.h"
#include "link/dspdevice.h"
#include "link/quitwatch.h"
#include "link/sessionui.h"
#include "link/waitscale.h"
#include "model/datamanager.h"
#include "model/livesettings.h"
#include "scenes/sceneposbutton.h"

namespace {
// The box's fixed texts belong to the form it was designed in; marked here
// so that the catalogue tools find them in that context.
const char *const kFormContext = "ReadWriteOptionBox_Style20";
// QT_TRANSLATE_NOOP only marks the text and leaves the pointer as it is; formText() translates it
// each time it is shown, so a language change picks up the new catalogue.
const char *const kPosText = QT_TRANSLATE_NOOP("ReadWriteOptionBox_Style20", "POS");
const char *const kWriteText = QT_TRANSLATE_NOOP("ReadWriteOptionBox_Style20", "Write");
const char *const kReadText = QT_TRANSLATE_NOOP("ReadWriteOptionBox_Style20", "Read");
const char *const kDeleteText = QT_TRANSLATE_NOOP("ReadWriteOptionBox_Style20", "Delete");

// Design sizes in pixels. resizeContents() multiplies each one by SysManager's horizontal or
// vertical ratio and truncates the result; with a ratio of 1.5, the 66-pixel write button becomes
// 99.
constexpr int kBoxHeight = 68;
constexpr int kRwButtonWidth = 66;
constexpr int kRwButtonHeight = 22;
constexpr int kDeleteSide = 22;
constexpr int kSlotButtonHeight = 26;
constexpr int kSlotButtonMinWidth = 50;
constexpr int kOptionButtonFontPixels = 12;
constexpr int kLabelFontPixels = 16;
constexpr int kOptionRowSpacing = 10;
constexpr int kGridSpacing = 5;
constexpr int kOptionGridSideMargin = 8;
constexpr int kOptionGridTopMargin = 4;

// Times in milliseconds, each passed through WaitScale::scaled() before use.
constexpr int kSavingStepMs = 20;
constexpr int kSavedBoxCloseMs = 1000;
constexpr int kLoadSettleMs = 3500;
constexpr int kDeleteMs = 20;

QString formText(const char *text)
{
    // Uses the form's context instead of the class context that tr() would use, so these strings
    // are found under the context their markers name.
    return QCoreApplication::translate(kFormContext, text);
}

// False when the application's exit cut the pause short.
bool pause(int milliseconds)
{
    const QEventWaiter waiter(WaitScale::scaled(milliseconds));
    return waiter.completed();
}

SessionUi *ui()
{
    return SessionUi::current();
}

bool sessionConnected()
{
    const DSPDevice *device = DSPDevice::instance();
    // False both when there is no DSPDevice instance and when it is not connected.
    return device && device->isConnected();
}

// The scene the unit recalls when the current one is deleted: the nearest
// occupied slot below it, else above it; -1 when none is left.
int replacementOf(int deleted, const QVector<bool> &used)
{
    // Searches downward first, so the lower neighbour wins. Deleting index 4 with indices 1 and 6
    // used gives 1; with only 6 and 7 used it gives 6. used.value() returns false past the end, so
    // a short vector counts its missing slots as empty.
    for (int n = deleted - 1; n >= 0; --n) {
        if (used.value(n))
            return n;
    }
    for (int n = deleted + 1; n < used.size(); ++n) {
        if (used.value(n))
            return n;
    }
    return -1;
}
}

ReadWriteOptionBox::ReadWriteOptionBox(QWidget *parent)
    : QFrame(parent)
{
    // The object name is the same string as the texts' form context.
    setObjectName(QStringLiteral("ReadWriteOptionBox_Style20"));
    setWindowTitle(QStringLiteral("Frame"));

    m_pPosLabel = new QLabel(this);
    m_pPosLabel->setObjectName(QStringLiteral("m_pPosLabel"));
    m_pWriteBtn = new QPushButton(this);
    // Write and read share one object name, so the style sheet styles them alike.
    m_pWriteBtn->setObjectName(QStringLiteral("RWButton"));
    m_pReadBtn = new QPushButton(this);
    m_pReadBtn->setObjectName(QStringLiteral("RWButton"));
    m_pDelBtn = new QPushButton(this);
    m_pDelBtn->setObjectName(QStringLiteral("DelButton"));
    for (QPushButton *b : {m_pWriteBtn, m_pReadBtn, m_pDelBtn}) {
        b->setCursor(Qt::PointingHandCursor);
        // Enter in the dialog must not repeat a save or a delete.
        b->setAutoDefault(false);
    }

    // The top row spans all kSlotCount columns of grid row 0; the trailing stretch keeps the label
    // and buttons packed to the left.
    rw_h_layout = new QHBoxLayout;
    rw_h_layout->setObjectName(QStringLiteral("rw_h_layout"));
    rw_h_layout->addWidget(m_pPosLabel);
    rw_h_layout->addWidget(m_pWriteBtn);
    rw_h_layout->addWidget(m_pReadBtn);
    rw_h_layout->addWidget(m_pDelBtn);
    rw_h_layout->addStretch(1);

    top_grid = new QGridLayout(this);
    top_grid->setObjectName(QStringLiteral("top_grid"));
    top_grid->addLayout(rw_h_layout, 0, 0, 1, kSlotCount);

    posGroup = new QButtonGroup(this);
    // Each button's id is its zero-based slot, so checkedId() gives the slot index, or -1 when
    // nothing is checked.
    posGroup->setExclusive(true);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        auto *button = new ScenePosButton(this);
        // Names and texts count from 1, while ids and indices into posButtons count from 0.
        button->setObjectName(QStringLiteral("m_pPosBtn%1").arg(slot + 1));
        button->setText(QString::number(slot + 1));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        // Ten equal buttons, whatever their text and state.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setAutoDefault(false);
        posGroup->addButton(button, slot);
        top_grid->addWidget(button, 1, slot);
        top_grid->setColumnStretch(slot, 1);
        posButtons.append(button);
    }

    // Both need every button to exist, so they run after the two loops.
    retranslate();
    resizeContents();

    connect(m_pWriteBtn, &QPushButton::clicked, this, &ReadWriteOptionBox::doBtnClicked);
    connect(m_pReadBtn, &QPushButton::clicked, this, &ReadWriteOptionBox::doBtnClicked);
    connect(m_pDelBtn, &QPushButton::clicked, this, &ReadWriteOptionBox::doBtnClicked);
    // The clicked button is not passed on; doPosBtnClicked() reads the check from the group
    // instead.
    connect(posGroup, &QButtonGroup::buttonClicked, this, &ReadWriteOptionBox::doPosBtnClicked);
    if (DataManager *model = DataManager::instance()) {
        connect(model, &DataManager::dspParamLoaded, this, &ReadWriteOptionBox::syncDisplay);
        connect(model, &DataManager::paramStateChanged, this, &ReadWriteOptionBox::syncDisplay);
    }
    // The signal's arguments are dropped; the slot asks the device again, so Write follows the
    // connection state.
    if (DSPDevice *device = DSPDevice::instance())
        connect(device, &DSPDevice::connectStateChanged, this, &ReadWriteOptionBox::doPosBtnClicked);

    // Slot 1 is checked before the first sync. syncDisplay() moves the check only when the model
    // has a selected slot, so with none, slot 1 stays checked.
    posButtons.first()->setChecked(true);
    syncDisplay();
}

int ReadWriteOptionBox::checkedSlot() const
{
    return posGroup->checkedId();
}

void ReadWriteOptionBox::resizeContents()
{
    const double h = SysManager::horizontalRatio();
    const double v = SysManager::verticalRatio();
    setFixedHeight(int(kBoxHeight * v));

    QFont buttonFont = SysManager::baseFont();
    // qMax keeps the pixel size at 1 or more, since QFont does not accept a pixel size below 1.
    buttonFont.setPixelSize(qMax(1, SysManager::scaledFont(kOptionButtonFontPixels)));
    QFont labelFont = SysManager::baseFont();
    labelFont.setPixelSize(qMax(1, SysManager::scaledFont(kLabelFontPixels)));
    labelFont.setBold(true);
    m_pPosLabel->setFont(labelFont);

    for (QPushButton *b : {m_pWriteBtn, m_pReadBtn}) {
        b->setFixedSize(int(kRwButtonWidth * h), int(kRwButtonHeight * v));
        b->setFont(buttonFont);
    }
    // Both sides use the vertical ratio, so the delete button stays square when the two ratios
    // differ; a ratio of 1.5 gives 33 × 33.
    m_pDelBtn->setFixedSize(int(kDeleteSide * v), int(kDeleteSide * v));
    m_pDelBtn->setFont(buttonFont);
    for (ScenePosButton *b : posButtons) {
        b->setFixedHeight(int(kSlotButtonHeight * v));
        // The horizontal policy is Ignored, so the column stretch sets the width, but this
        // explicit minimum still holds. Ten slots need at least 10 × 50 × h pixels plus spacing.
        b->setMinimumWidth(int(kSlotButtonMinWidth * h));
        b->setFont(buttonFont);
    }
    rw_h_layout->setSpacing(int(kOptionRowSpacing * h));
    top_grid->setHorizontalSpacing(int(kGridSpacing * h));
    top_grid->setVerticalSpacing(int(kGridSpacing * v));
    top_grid->setContentsMargins(int(kOptionGridSideMargin * h), int(kOptionGridTopMargin * v), int(kOptionGridSideMargin * h),
                                 int(kOptionGridTopMargin * v));
}

void ReadWriteOptionBox::retranslate()
{
    m_pPosLabel->setText(formText(kPosText));
    m_pWriteBtn->setText(formText(kWriteText));
    m_pReadBtn->setText(formText(kReadText));
    // The style sheet draws the delete button; it shows no text.
    m_pDelBtn->setText(QString());
    m_pWriteBtn->setAccessibleName(formText(kWriteText));
    m_pReadBtn->setAccessibleName(formText(kReadText));
    m_pDelBtn->setAccessibleName(formText(kDeleteText));
    for (int slot = 0; slot < posButtons.size(); ++slot)
        posButtons[slot]->setAccessibleName(tr("Slot %1").arg(slot + 1));
}

void ReadWriteOptionBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}

void ReadWriteOptionBox::syncDisplay()
{
    const DataManager *model = DataManager::instance();
    if (!model)
        return;
    // All three values are read fresh on every call; a slot past the end of the vector counts as
    // empty.
    const QVector<bool> used = model->usedSceneSlots();
    const int current = model->currentScene();
    const int selected = model->selectedSlot();
    for (int slot = 0; slot < posButtons.size(); ++slot) {
        ScenePosButton *button = posButtons[slot];
        // An empty slot is drawn flat.
        button->setFlat(!used.value(slot));
        button->setCurrentMark(slot == current);
        button->setSelectedMark(slot == selected);
        // The check only moves to the selected slot. When selected is -1, the user's check stays
        // where it is.
        if (slot == selected)
            button->setChecked(true);
    }
    // Occupancy may have changed, so the action buttons are decided again.
    doPosBtnClicked();
}

void ReadWriteOptionBox::doPosBtnClicked()
{
    const DataManager *model = DataManager::instance();
    // With no model, every slot counts as empty, so Read and Delete are disabled.
    const QVector<bool> used = model ? model->usedSceneSlots() : QVector<bool>(kSlotCount, false);
    const int slot = checkedSlot();
    const bool occupied = slot >= 0 && used.value(slot);
    // With indices 2 and 5 used, either one can be read or deleted; once one is deleted the count
    // drops to 1 and Delete is disabled.
    m_pReadBtn->setEnabled(occupied);
    // The last remaining scene cannot be deleted.
    m_pDelBtn->setEnabled(occupied && used.count(true) >= 2);
    // Only a unit can save a scene.
    m_pWriteBtn->setEnabled(sessionConnected());
}

void ReadWriteOptionBox::doBtnClicked()
{
    // When this is called other than through a signal, sender() is null and no branch below
    // matches.
    const QObject *button = sender();
    const int slot = checkedSlot();
    // Until a slot is checked, the three action buttons do nothing.
    if (slot < 0)
        return;
    if (button == m_pWriteBtn) {
        // The focus goes back to the slot, so Enter does not save again.
        if (QPushButton *slotButton = posButtons.value(slot))
            slotButton->setFocus();
        writeScene(slot);
    }
    else if (button == m_pReadBtn)
        readScene(slot);
    else if (button == m_pDelBtn)
        deleteScene(slot);
}

// The three operations wait for the unit and pause with the event loop
// running, so the box may be closed (and deleted) while they run. They touch
// the box only through a guarded pointer once a wait has begun.

void ReadWriteOptionBox::writeScene(int slot)
{
    DataManager *model = DataManager::instance();
    if (!model)
        return;
    // An occupied slot is written over only after a yes; an empty slot is written without asking.
    if (model->usedSceneSlots().value(slot)
        && !ui()->askQuestion(tr("Slot %1 holds a scene. Write the settings on screen over it?").arg(slot + 1)))
        return;
    // The count starts only after saveScene() reports success, and its percentages come from the
    // timer alone.
    if (!model->saveScene(slot)) {
        ui()->showNotice(tr("Failed to save current configuration !"), QString(), true);
        return;
    }
    // The count runs on one timer in one local loop: each tick shows the
    // next percentage, the last one ends the loop.
    QEventLoop loop;
    QTimer tick;
    // A precise timer keeps the 20 ms steps close to even.
    tick.setTimerType(Qt::PreciseTimer);
    int percent = 0;
    // Captures by reference are safe here: loop, tick and percent live in this frame and outlive
    // exec().
    const auto step = [&loop, &tick, &percent] {
        ++percent;
        ui()->showNotice(tr("Saving ... %1%").arg(percent), QString(), true);
        if (percent >= 100) {
            tick.stop();
            loop.quit();
        }
    };
    connect(&tick, &QTimer::timeout, &loop, step);
    // The first step runs at once and shows 1%. The timer adds the other 99, so 100% arrives after
    // 99 ticks, 1980 ms before scaling.
    step();
    tick.start(WaitScale::scaled(kSavingStepMs));
    loop.exec();
    // Cut short by the application's exit: nothing is left to close.
    if (percent < 100) {
        QuitWatch::noteCutShort();
        return;
    }
    // Nothing after the loop touches the box's members, so no guard is needed.
    ui()->closeNoticeLater(WaitScale::scaled(kSavedBoxCloseMs));
}

void ReadWriteOptionBox::readScene(int slot)
{
    DataManager *model = DataManager::instance();
    if (!model)
        return;
    // Live settings that no memory holds are asked about and kept first.
    if (!LiveSettings::beforeReplacing(DSPDevice::instance(), {ReplacingStep::SceneRecall, {}},
                                       tr("Recall memory %1?").arg(slot + 1)))
        return;
    // If the model refuses the load, the method stops here with no notice.
    if (!model->loadScene(slot))
        return;
    ui()->showNotice(tr("Loading ..."), QString(), false);
    // Configs are read back only when the whole settle time, 3500 ms before scaling, has passed.
    if (pause(kLoadSettleMs))
        model->loadDspConfigs();
}

QString ReadWriteOptionBox::deleteQuestion(int slot) const
{
    const DataManager *model = DataManager::instance();
    // With indices 1, 3 and 6 used, deleting the current index 3 names index 1, shown as scene 2.
    // A scene that is not current, or the last remaining one, gets the short question.
    const int replacement = model ? replacementOf(slot, model->usedSceneSlots()) : -1;
    if (!model || slot != model->currentScene() || replacement < 0)
        return tr("Delete scene %1?").arg(slot + 1);
    return tr("Scene %1 is the current scene. Deleting it recalls scene %2 in its place: the settings on "
              "screen, unsaved edits included, will be replaced by scene %2.\nDelete scene %1?")
        .arg(slot + 1)
        .arg(replacement + 1);
}

void ReadWriteOptionBox::deleteScene(int slot)
{
    DataManager *model = DataManager::instance();
    if (!model)
        return;
    // The guard is taken before the first question, since the box may be gone by the time the
    // waits below end.
    const QPointer<ReadWriteOptionBox> self(this);
    if (!ui()->askQuestion(deleteQuestion(slot)))
        return;
    ui()->showNotice(tr("Delete scene %1 ...").arg(slot + 1), QString(), true);
    // The delete goes ahead after the pause whatever pause() returns.
    pause(kDeleteMs);
    const bool ok = model->deleteScene(slot);
    ui()->showNotice(ok ? tr("Delete scene %1 successfully !").arg(slot + 1)
                        : tr("Delete scene %1 failed !").arg(slot + 1),
                     QString(), true);
    // The lines below use the box's buttons, so a box deleted during the waits returns here.
    if (!self)
        return;
    const int selected = model->selectedSlot();
    // The check moves only when the model selects another valid slot; the action buttons are then
    // decided again for it.
    if (selected >= 0 && selected != slot) {
        posButtons[selected]->setChecked(true);
        doPosBtnClicked();
    }
}
