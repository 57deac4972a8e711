/*
 * Builds the application's title bar: File, Config and Memory buttons, optional undo and redo
 * buttons, and an indicator. The indicator is a checkable, disabled button showing the connection
 * state or how many changes are not yet on the unit. The File and Config menus exist once per
 * process in g_fileMenu and g_configMenu; the first bar creates them, and a later bar finds their
 * actions again through the data marks stored on them. DSPDevice signals drive the indicator and
 * the enabling of unit-only items, and updateForDevice adapts the bar to the connected model. A
 * LanguageChange event reruns retranslate, and resizeContents applies SysManager's scale ratios.
 */
#include "panels/titlebar.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "app/sysmanager.h"
#include "link/dspdevice.h"
#include "model/configmanger.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "scenes/scenedialog.h"
#include "panels/aboutdialog.h"
#include "panels/backupsbox.h"
#include "panels/remotebox.h"
#include "panels/filterfileflow.h"
#include "panels/measurementsdialog.h"
#include "widgets/dialog.h"
#include "widgets/msgbox.h"

namespace {
// One of each menu for the whole process; owned by the bar that built it.
QPointer<QMenu> g_fileMenu;
// QPointer becomes null once the menu is destroyed, which happens with the bar it is parented to;
// a bar built after that creates a new menu.
QPointer<QMenu> g_configMenu;

constexpr int kMenuFontPixels = 12;
constexpr int kTitleButtonFontPixels = 14;
// The indicator is wider than the design's 180 so that "DEVICE
// DISCONNECTED" in bold keeps clear of its edges; longer texts shrink.
constexpr int kIndicatorWidth = 220;
constexpr int kIndicatorMargin = 12;
// fitIndicatorText stops shrinking at this size even if the text still overflows.
constexpr int kIndicatorMinFontPixels = 8;

// Indexed by file item number, in the same order as kFileKeys and the handlers in buildFileMenu.
// QT_TRANSLATE_NOOP only marks the texts; tr translates them where they are used.
const char *const kFileItemTexts[TitleBar::FileItemCount] = {
    QT_TRANSLATE_NOOP("TitleBar", "Firmware Upgrade"),
    QT_TRANSLATE_NOOP("TitleBar", "Remote Firmware Upgrade"),
    QT_TRANSLATE_NOOP("TitleBar", "Load Default Scene"),
    QT_TRANSLATE_NOOP("TitleBar", "Save As Default Scene"),
    QT_TRANSLATE_NOOP("TitleBar", "Delete Default Scene"),
    QT_TRANSLATE_NOOP("TitleBar", "Load Preset From File"),
    QT_TRANSLATE_NOOP("TitleBar", "Save Preset To File"),
    QT_TRANSLATE_NOOP("TitleBar", "Load Whole Preset"),
    QT_TRANSLATE_NOOP("TitleBar", "Save Whole Preset"),
};

// These items are reached through filterActions, backupsAction and remoteAction rather than
// fileActions.
const char *const kImportFiltersText = QT_TRANSLATE_NOOP("TitleBar", "Import Filters…");
const char *const kExportFiltersText = QT_TRANSLATE_NOOP("TitleBar", "Export Filters…");
const char *const kBackupsText = QT_TRANSLATE_NOOP("TitleBar", "Backups…");
const char *const kRemoteText = QT_TRANSLATE_NOOP("TitleBar", "Remote control…");
const char *const kMeasurementsText = QT_TRANSLATE_NOOP("TitleBar", "Measurements…");

// Alt with this letter opens a menu of the bar, or picks an item of an open
// menu. A translation without the letter gets it in brackets, "文件(&F)", as
// programs in that language show it.
const char kFileKeys[TitleBar::FileItemCount] = {'F', 'R', 'D', 'A', 'E', 'L', 'S', 'W', 'H'};

// Marks the first occurrence of key in either case: "Save As Default Scene" with 'A' becomes
// "S&ave As Default Scene", and "Export Filters…" with 'X' becomes "E&xport Filters…". A text
// without the letter gets "(&F)"-style brackets appended.
QString withMnemonic(const QString &text, QChar key)
{
    const int at = text.indexOf(key, 0, Qt::CaseInsensitive);
    if (at >= 0)
        return QString(text).insert(at, QLatin1Char('&'));
    return text + QStringLiteral("(&") + key + QLatin1Char(')');
}

// Setting this on a menu's item keeps the text it shows and says.
void setItemText(QAction *action, const QString &text, QChar key)
{
    action->setText(withMnemonic(text, key));
}

QFont menuFont()
{
    QFont font = SysManager::baseFont();
    // At least one pixel, since a small ratio could scale the size to 0.
    font.setPixelSize(qMax(1, SysManager::scaledFont(kMenuFontPixels)));
    return font;
}

bool unitConnected()
{
    DSPDevice *device = DSPDevice::instance();
    // False when there is no DSPDevice.
    return device && device->isConnected();
}

quint32 unitModelId()
{
    DSPDevice *device = DSPDevice::instance();
    // 0 when there is no DSPDevice; updateForDevice hands the id to DevManager::isServedModel.
    return device ? device->modelId() : 0;
}

bool debugMode()
{
    ConfigManger *config = ConfigManger::instance();
    return config && config->isDebugMode();
}
}

TitleBar::TitleBar(QWidget *parent)
    : QFrame(parent)
{
    fileButton = new QPushButton(QIcon(QStringLiteral(":/Resource/PNG/file.png")), QString(), this);
    configButton = new QPushButton(QIcon(QStringLiteral(":/Resource/PNG/setting.png")), QString(), this);
    memoryButton = new QPushButton(QIcon(QStringLiteral(":/Resource/PNG/save.png")), QString(), this);
    for (QPushButton *b : {fileButton, configButton, memoryButton})
        b->setCursor(Qt::PointingHandCursor);
    // Checkable so its checked state can mark the connected look, and disabled so clicks cannot
    // toggle it.
    stateButton = new QPushButton(this);
    stateButton->setObjectName(QStringLiteral("DeviceState"));
    stateButton->setCheckable(true);
    stateButton->setEnabled(false);
    stateButton->setAccessibleName(tr("Connection state"));

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(fileButton);
    layout->addWidget(configButton);
    layout->addWidget(memoryButton);
    layout->addStretch(1);
    layout->addWidget(stateButton);

    // Both builds run before setMenu so the shared menus exist; a second bar only collects the
    // actions the first one made.
    buildFileMenu();
    buildConfigMenu();
    fileButton->setMenu(g_fileMenu);
    configButton->setMenu(g_configMenu);

    // The Memory button has no menu; doBtnClicked opens the scene dialog instead.
    connect(memoryButton, &QPushButton::clicked, this, &TitleBar::doBtnClicked);
    if (DSPDevice *device = DSPDevice::instance()) {
        connect(device, &DSPDevice::connectStateChanged, this, &TitleBar::updateConnectState);
        // A new count of changes not on the unit redraws the indicator without touching
        // shownConnected.
        connect(device, &DSPDevice::notOnUnitCountChanged, this, &TitleBar::showDeviceState);
    }

    // shownConnected is set before retranslate, which shows it on the indicator. resizeContents
    // comes last so fitIndicatorText measures the text just set, at the final width.
    shownConnected = unitConnected();
    updateUnitActions();
    retranslate();
    resizeContents();
}

QPushButton *TitleBar::button(int index) const
{
    // Indices 0 to 3 follow the layout order; any other index gives nullptr.
    switch (index) {
    case 0: return fileButton;
    case 1: return configButton;
    case 2: return memoryButton;
    case 3: return stateButton;
    default: return nullptr;
    }
}

QMenu *TitleBar::fileMenu() { return g_fileMenu; }
QMenu *TitleBar::configMenu() { return g_configMenu; }

void TitleBar::buildFileMenu()
{
    // Every item carries its place in fileActions (or a mark for the
    // others), so a second bar finds them whatever their order in the menu.
    constexpr int kFilterMark = 100;
    // Marks 0 to FileItemCount - 1 are file items, 100 to 199 the filter group in order, and 200
    // the backups item; these ranges must not overlap.
    constexpr int kBackupsMark = 200;
    if (g_fileMenu) {
        // A fresh vector of nulls; a file item absent from the shared menu stays null.
        fileActions = QVector<QAction *>(FileItemCount, nullptr);
        filterActions.clear();
        const auto actions = g_fileMenu->actions();
        for (QAction *action : actions) {
            if (action->isSeparator())
                continue;
            // Every non-separator item of this menu got a data mark when it was built.
            const int mark = action->data().toInt();
            if (mark >= 0 && mark < FileItemCount)
                fileActions[mark] = action;
            else if (mark >= kFilterMark && mark < kBackupsMark)
                filterActions.append(action);
            else if (mark == kBackupsMark)
                backupsAction = action;
        }
        return;
    }
    // Parented to the first bar, so the menu lives as long as that bar does.
    g_fileMenu = new QMenu(this);
    g_fileMenu->setFont(menuFont());
    using Slot = void (TitleBar::*)();
    // Same order as kFileItemTexts, so handlers[i] belongs to item i.
    const Slot handlers[FileItemCount] = {
        &TitleBar::firmwareUpgrade, &TitleBar::remoteFirmwareUpgrade, &TitleBar::loadDefaultScene,
        &TitleBar::saveAsDefaultScene, &TitleBar::delDefaultScene, &TitleBar::importScene,
        &TitleBar::exportScene, &TitleBar::importAllScene, &TitleBar::exportAllScene,
    };
    fileActions = QVector<QAction *>(FileItemCount, nullptr);
    const auto addFileItem = [this, &handlers](int i) {
        QAction *action = g_fileMenu->addAction(tr(kFileItemTexts[i]), this, handlers[i]);
        // The index stored here is the mark a later bar reads back.
        action->setData(i);
        fileActions[i] = action;
    };
    // Presets first; the firmware upgrade, which replaces everything, last.
    for (int i = LoadDefaultSceneItem; i < FileItemCount; ++i)
        addFileItem(i);
    g_fileMenu->addSeparator();
    // Import, Export and Measurements, in that order; retranslate relies on this order and on
    // there being exactly three.
    filterActions = {g_fileMenu->addAction(tr(kImportFiltersText), this, &TitleBar::importFilters),
                     g_fileMenu->addAction(tr(kExportFiltersText), this, &TitleBar::exportFilters),
                     g_fileMenu->addAction(tr(kMeasurementsText), this, [] { MeasurementsBox::open(); })};
    // They get marks 100, 101 and 102.
    for (int k = 0; k < filterActions.size(); ++k)
        filterActions[k]->setData(kFilterMark + k);
    g_fileMenu->addSeparator();
    backupsAction = g_fileMenu->addAction(tr(kBackupsText), this, &TitleBar::showBackups);
    backupsAction->setData(kBackupsMark);
    g_fileMenu->addSeparator();
    // The two firmware items are added last, after the backups item, though their marks are still
    // their item numbers.
    addFileItem(FirmwareUpgradeItem);
    addFileItem(RemoteFirmwareUpgradeItem);
    DSPDevice *device = DSPDevice::instance();
    // Counted only at build time; with fewer than two used scene slots, or no device, the delete
    // item is disabled.
    const int usedSlots = device ? int(device->usedSceneSlots().count(true)) : 0;
    fileActions[DeleteDefaultSceneItem]->setEnabled(usedSlots >= 2);
    // The three default scene items are built but hidden from the start.
    hideDefaultSceneItems();
}

void TitleBar::buildConfigMenu()
{
    // A second bar fills configActions in menu order: English and Chinese from the language
    // submenu, then Factory Reset and About. That matches the first build, so the item indices
    // agree.
    if (g_configMenu) {
        configActions.clear();
        languageMenu = nullptr;
        const auto actions = g_configMenu->actions();
        for (QAction *action : actions) {
            // The remote item is recognised by its data and kept out of configActions, whose size
            // retranslate and the language slots compare with ConfigItemCount.
            if (action->data() == QLatin1String("remote")) {
                remoteAction = action;
            } else if (QMenu *sub = action->menu()) {
                languageMenu = sub;
                configActions += sub->actions().toVector();
            } else if (!action->isSeparator()) {
                configActions.append(action);
            }
        }
        return;
    }
    g_configMenu = new QMenu(this);
    g_configMenu->setFont(menuFont());
    languageMenu = g_configMenu->addMenu(tr("Language"));
    languageMenu->setFont(menuFont());
    // Each language is named in its own script, so that a user who cannot
    // read the current one still finds his own.
    QAction *english = languageMenu->addAction(QStringLiteral("English"), this, &TitleBar::switchToEnglish);
    QAction *chinese = languageMenu->addAction(QString::fromUtf8("中文"), this, &TitleBar::switchToChinese);
    // A QActionGroup is exclusive by default, so checking one language unchecks the other.
    auto *languages = new QActionGroup(languageMenu);
    for (QAction *item : {english, chinese}) {
        item->setCheckable(true);
        languages->addAction(item);
    }
    ConfigManger *config = ConfigManger::instance();
    // Without ConfigManger this is 0 and English is checked; a value other than 0 or 1 checks
    // neither language.
    const int language = config ? config->language() : 0;
    english->setChecked(language == 0);
    chinese->setChecked(language == 1);
    QAction *reset = g_configMenu->addAction(tr("Factory Reset"), this, &TitleBar::factoryReset);
    QAction *about = g_configMenu->addAction(tr("About"), this, &TitleBar::showAbout);
    // This order must match the EnglishItem, ChineseItem, FactoryResetItem and AboutItem indices
    // the other methods use.
    configActions = {english, chinese, reset, about};
    remoteAction = g_configMenu->addAction(tr(kRemoteText), this, [] { RemoteControlBox::show(); });
    remoteAction->setData(QStringLiteral("remote"));
}

void TitleBar::resizeContents()
{
    // Widths scale by the horizontal ratio alone; heights go through scaledHeight.
    const double h = SysManager::horizontalRatio();
    setFixedWidth(SysManager::scaledWidth(1160));
    setFixedHeight(SysManager::scaledHeight(30));
    QFont font = SysManager::baseFont();
    font.setPixelSize(qMax(1, SysManager::scaledFont(kTitleButtonFontPixels)));
    for (QPushButton *b : {fileButton, configButton, memoryButton, stateButton})
        b->setFont(font);
    // The constructor installed this QHBoxLayout, so the cast holds.
    auto *box = static_cast<QHBoxLayout *>(layout());
    box->setContentsMargins(int(20 * h), 0, 0, 0);
    box->setSpacing(int(20 * h));
    fileButton->setFixedWidth(int(110 * h));
    configButton->setFixedWidth(int(110 * h));
    memoryButton->setFixedWidth(int(130 * h));
    // At a ratio of 1 this is 220 wide; if scaledWidth(12) is 12, fitIndicatorText then has 220 -
    // 2 * 12 = 196 pixels of room.
    stateButton->setFixedWidth(int(kIndicatorWidth * h));
    stateButton->setFixedHeight(SysManager::scaledHeight(28));
    // Runs after the width is fixed, because it measures against the button's width.
    fitIndicatorText();
    // Both are null until addHistoryButtons has run.
    for (QToolButton *b : {undoButton, redoButton}) {
        if (!b)
            continue;
        b->setFont(font);
        b->setFixedWidth(int(190 * h));
        b->setFixedHeight(SysManager::scaledHeight(26));
    }
    // The shared menus get the new font size too, even when another bar built them.
    if (g_fileMenu)
        g_fileMenu->setFont(menuFont());
    if (g_configMenu)
        g_configMenu->setFont(menuFont());
    if (languageMenu)
        languageMenu->setFont(menuFont());
}

void TitleBar::showIndicator(const QString &text, IndicatorLook look)
{
    // Indexed by int(look), so this order must follow IndicatorLook's.
    static const char *const names[] = {"disconnected", "connected", "warning"};
    const QString name = QLatin1String(names[int(look)]);
    shownLook = look;
    stateButton->setText(text);
    // Only the connected look shows as checked.
    stateButton->setChecked(look == IndicatorLook::Connected);
    // The property is set and the style repolished only when the look actually changes.
    if (stateButton->property("indicator").toString() != name) {
        stateButton->setProperty("indicator", name);
        // Style sheets read dynamic properties only when they polish.
        stateButton->style()->unpolish(stateButton);
        stateButton->style()->polish(stateButton);
    }
    fitIndicatorText();
}

void TitleBar::fitIndicatorText()
{
    // Measured in the font the style sheet makes of it (bold), as the other
    // buttons of the bar show theirs.
    QFont font = SysManager::baseFont();
    int pixels = qMax(1, SysManager::scaledFont(kTitleButtonFontPixels));
    // The button's width minus a scaled margin on each side.
    const int room = stateButton->width() - 2 * SysManager::scaledWidth(kIndicatorMargin);
    for (;;) {
        font.setPixelSize(pixels);
        stateButton->setFont(font);
        // Lets the style sheet apply its font before stateButton->font() is measured.
        stateButton->ensurePolished();
        // Shrinks by one pixel per pass until the text fits or reaches kIndicatorMinFontPixels.
        // For example, a 14-pixel text needing 210 pixels in 196 of room drops to 13 pixels and is
        // measured again.
        if (pixels <= kIndicatorMinFontPixels
            || QFontMetrics(stateButton->font()).horizontalAdvance(stateButton->text()) <= room)
            break;
        --pixels;
    }
}

void TitleBar::addHistoryButtons(QAction *undo, QAction *redo)
{
    // Runs once; later calls, even with other actions, do nothing.
    if (undoButton)
        return;
    auto *box = static_cast<QHBoxLayout *>(layout());
    // Undo lands right after Memory, and redo right after undo.
    int at = box->indexOf(memoryButton) + 1;
    for (QAction *action : {undo, redo}) {
        auto *button = new QToolButton(this);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setObjectName(action == undo ? QStringLiteral("UndoButton") : QStringLiteral("RedoButton"));
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        // The text says what would be undone ("Undo CH3 volume"); so does the name.
        button->setAccessibleName(action->text());
        // Keeps the accessible name in step whenever the action's text changes.
        connect(action, &QAction::changed, button, [button, action] { button->setAccessibleName(action->text()); });
        box->insertWidget(at++, button);
        (action == undo ? undoButton : redoButton) = button;
    }
    // Sizes the new buttons, which resizeContents skipped while they were null.
    resizeContents();
}

void TitleBar::setDeviceState(bool connected)
{
    // Stored so retranslate can say it again; showDeviceState may still show a warning in its
    // place.
    shownConnected = connected;
    showDeviceState();
}

void TitleBar::updateConnectState()
{
    setDeviceState(unitConnected());
    // Connected to connectStateChanged; redraws the state and enables or disables the unit-only
    // items.
    updateUnitActions();
}

void TitleBar::updateUnitActions()
{
    // What only a unit can do is not offered without one.
    const bool connected = unitConnected();
    // Each index is checked against the vector's size before use; FactoryResetItem indexes
    // configActions, not fileActions.
    for (int i : {FirmwareUpgradeItem, RemoteFirmwareUpgradeItem}) {
        if (i < fileActions.size())
            fileActions[i]->setEnabled(connected);
    }
    if (FactoryResetItem < configActions.size())
        configActions[FactoryResetItem]->setEnabled(connected);
}

void TitleBar::showDeviceState()
{
    // Changes the unit never took outweigh the connection state while the
    // unit is there. The same words in every language and from every caller.
    const int missing = unitConnected() ? DSPDevice::instance()->notOnUnitCount() : 0;
    // The unit's count is read only while connected; with 3 changes the text is "3 CHANGES NOT ON
    // UNIT". Otherwise the words follow shownConnected rather than the live connection.
    if (missing == 1)
        showIndicator(tr("1 CHANGE NOT ON UNIT"), IndicatorLook::Warning);
    else if (missing > 1)
        showIndicator(tr("%1 CHANGES NOT ON UNIT").arg(missing), IndicatorLook::Warning);
    else
        showIndicator(shownConnected ? tr("DEVICE CONNECTED") : tr("DEVICE DISCONNECTED"),
                      shownConnected ? IndicatorLook::Connected : IndicatorLook::Disconnected);
}

void TitleBar::updateForDevice()
{
    // Debug mode and a model DevManager serves get the same treatment; when not connected they
    // leave the indicator as it was.
    const bool connected = unitConnected();
    if (debugMode()) {
        if (connected)
            setDeviceState(true);
        fileButton->setEnabled(true);
        configButton->setEnabled(true);
        memoryButton->setEnabled(true);
        notMatched = false;
        setFileItemsVisible(true);
    } else if (DevManager::isServedModel(unitModelId())) {
        if (connected)
            setDeviceState(true);
        fileButton->setEnabled(true);
        configButton->setEnabled(true);
        memoryButton->setEnabled(true);
        notMatched = false;
        setFileItemsVisible(true);
    } else {
        // Any other model shows as disconnected, disables Config and Memory, sets notMatched and
        // hides the file items from RemoteFirmwareUpgradeItem onward.
        setDeviceState(false);
        fileButton->setEnabled(true);
        configButton->setEnabled(false);
        memoryButton->setEnabled(false);
        notMatched = true;
        setFileItemsVisible(false);
    }
    // Needed because setFileItemsVisible(true) also shows the default scene items.
    hideDefaultSceneItems();
}

void TitleBar::setFileItemsVisible(bool visible)
{
    // Items before RemoteFirmwareUpgradeItem keep their visibility.
    for (int i = RemoteFirmwareUpgradeItem; i < fileActions.size(); ++i)
        fileActions[i]->setVisible(visible);
}

void TitleBar::hideDefaultSceneItems()
{
    // Called after building, after updateForDevice and in retranslate, so these items stay hidden.
    for (int i : {LoadDefaultSceneItem, SaveAsDefaultSceneItem, DeleteDefaultSceneItem}) {
        if (i < fileActions.size())
            fileActions[i]->setVisible(false);
    }
}

void TitleBar::retranslate()
{
    // Alt+F, Alt+C and Alt+M open the bar's menus; the names stay the plain words.
    fileButton->setText(withMnemonic(tr("File"), QLatin1Char('F')));
    configButton->setText(withMnemonic(tr("Config"), QLatin1Char('C')));
    memoryButton->setText(withMnemonic(tr("Memory"), QLatin1Char('M')));
    // Accessible names stay the plain words, without the ampersand.
    fileButton->setAccessibleName(tr("File"));
    configButton->setAccessibleName(tr("Config"));
    memoryButton->setAccessibleName(tr("Memory"));
    // Runs only once every file item exists.
    if (fileActions.size() == FileItemCount) {
        for (int i = 0; i < FileItemCount; ++i)
            setItemText(fileActions[i], tr(kFileItemTexts[i]), QLatin1Char(kFileKeys[i]));
        hideDefaultSceneItems();
    }
    // Needs exactly the three filter-group actions.
    if (filterActions.size() == 3) {
        setItemText(filterActions[0], tr(kImportFiltersText), QLatin1Char('I'));
        setItemText(filterActions[1], tr(kExportFiltersText), QLatin1Char('X'));
        setItemText(filterActions[2], tr(kMeasurementsText), QLatin1Char('M'));
    }
    if (backupsAction)
        setItemText(backupsAction, tr(kBackupsText), QLatin1Char('B'));
    if (remoteAction)
        setItemText(remoteAction, tr(kRemoteText), QLatin1Char('R'));
    if (languageMenu)
        languageMenu->setTitle(withMnemonic(tr("Language"), QLatin1Char('L')));
    if (configActions.size() == ConfigItemCount) {
        setItemText(configActions[FactoryResetItem], tr("Factory Reset"), QLatin1Char('F'));
        setItemText(configActions[AboutItem], tr("About"), QLatin1Char('A'));
    }
    // Says again what it said about the connection, in the new language
    // (a warning is the business of whoever showed it).
    setDeviceState(shownConnected);
}

void TitleBar::changeEvent(QEvent *event)
{
    // Language changes are handled here and not passed on to QFrame.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        return;
    }
    QFrame::changeEvent(event);
}

void TitleBar::doBtnClicked()
{
    // Only the Memory button is connected to this slot.
    if (sender() == memoryButton)
        openSceneDialog();
}

void TitleBar::switchToEnglish()
{
    // 0 is English and 1 Chinese, the same codes buildConfigMenu reads from ConfigManger.
    if (SysManager *manager = SysManager::instance())
        manager->setLanguage(0);
    // The checks are set whether or not a SysManager exists.
    if (configActions.size() == ConfigItemCount) {
        configActions[EnglishItem]->setChecked(true);
        configActions[ChineseItem]->setChecked(false);
    }
}

void TitleBar::switchToChinese()
{
    if (SysManager *manager = SysManager::instance())
        manager->setLanguage(1);
    if (configActions.size() == ConfigItemCount) {
        configActions[ChineseItem]->setChecked(true);
        configActions[EnglishItem]->setChecked(false);
    }
}

void TitleBar::firmwareUpgrade()
{
    // The new firmware may lay its parameters out differently: read them anew.
    DataManager *model = DataManager::instance();
    // Parameters are reloaded only when the upgrade call returns true.
    if (model && model->firmwareUpgrade())
        model->loadDspConfigs();
}

void TitleBar::remoteFirmwareUpgrade()
{
    if (DataManager *model = DataManager::instance())
        model->remoteFirmwareUpgrade();
}

// The scene items are ConfigManger's work.
void TitleBar::loadDefaultScene() { if (ConfigManger *c = ConfigManger::instance()) c->loadDefaultScene(); }
void TitleBar::saveAsDefaultScene() { if (ConfigManger *c = ConfigManger::instance()) c->saveAsDefaultScene(); }
void TitleBar::delDefaultScene() { if (ConfigManger *c = ConfigManger::instance()) c->delDefaultScene(); }
void TitleBar::importScene() { if (ConfigManger *c = ConfigManger::instance()) c->importScene(); }
void TitleBar::exportScene() { if (ConfigManger *c = ConfigManger::instance()) c->exportScene(); }
void TitleBar::importFilters() { FilterFileFlow::importFilters(); }
void TitleBar::exportFilters() { FilterFileFlow::exportFilters(); }
void TitleBar::showBackups() { BackupsBox::show(); }
void TitleBar::importAllScene() { if (ConfigManger *c = ConfigManger::instance()) c->importAllScene(); }
void TitleBar::exportAllScene() { if (ConfigManger *c = ConfigManger::instance()) c->exportAllScene(); }

void TitleBar::factoryReset()
{
    if (ConfigManger *config = ConfigManger::instance())
        config->factoryReset();
}

void TitleBar::showAbout()
{
    // Only one About dialog at a time: while AboutDialog::instance() returns one, nothing new
    // opens.
    if (AboutDialog::instance())
        return;
    auto *about = new AboutDialog();
    // The wrapper has no parent, so it opens as a window of its own; its title is looked up in
    // AboutDialog's translation context.
    auto *dialog = new Dialog(about, QCoreApplication::translate("AboutDialog", "About"), nullptr);
    dialog->show();
}
