#pragma once

#include <QFrame>
#include <QVector>

class QAction;
class QMenu;
class QPushButton;
class QToolButton;

// The menu bar of the main panel: the "File", "Config" and "Memory" buttons
// with their menus, and the connection indicator.
class TitleBar : public QFrame
{
    Q_OBJECT
public:
    explicit TitleBar(QWidget *parent = nullptr);

    // File menu items, in menu order.
    enum FileItem {
        FirmwareUpgradeItem,
        RemoteFirmwareUpgradeItem,
        LoadDefaultSceneItem,
        SaveAsDefaultSceneItem,
        DeleteDefaultSceneItem,
        LoadPresetItem,
        SavePresetItem,
        LoadWholePresetItem,
        SaveWholePresetItem,
        FileItemCount
    };
    enum ConfigItem { EnglishItem, ChineseItem, FactoryResetItem, AboutItem, ConfigItemCount };

    // The connection indicator's looks; the style sheet colours the
    // indicator by its "indicator" property (and, as before, by whether it
    // is checked, which it is while connected).
    enum class IndicatorLook { Disconnected, Connected, Warning };
    // The one place that sets the indicator: its text, made smaller when it
    // would not fit its box with a margin, and its look. A language change
    // says the connection state again in the new language; whoever shows a
    // warning shows it again on a language change.
    void showIndicator(const QString &text, IndicatorLook look);

    void setDeviceState(bool connected);
    // Two buttons after "Memory" that show and trigger the undo and redo actions.
    void addHistoryButtons(QAction *undo, QAction *redo);
    void updateForDevice();
    void resizeContents();

    bool isNotMatched() const { return notMatched; }
    QPushButton *button(int index) const; // 0 File, 1 Config, 2 Memory, 3 the indicator
    QAction *fileAction(FileItem item) const { return fileActions.value(item); }
    QAction *configAction(ConfigItem item) const { return configActions.value(item); }

    static QMenu *fileMenu();
    static QMenu *configMenu();

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void doBtnClicked();
    void switchToEnglish();
    void switchToChinese();
    void firmwareUpgrade();
    void remoteFirmwareUpgrade();
    void factoryReset();
    void loadDefaultScene();
    void saveAsDefaultScene();
    void delDefaultScene();
    void importScene();
    void exportScene();
    void importAllScene();
    void exportAllScene();
    void importFilters();
    void exportFilters();
    void showBackups();
    void updateConnectState();
    // Enables the items that need a unit exactly while one is connected.
    void updateUnitActions();
    void showDeviceState();
    void showAbout();

private:
    void buildFileMenu();
    void buildConfigMenu();
    void retranslate();
    void hideDefaultSceneItems();
    void setFileItemsVisible(bool visible);
    void fitIndicatorText();

    QPushButton *fileButton = nullptr;
    QPushButton *configButton = nullptr;
    QPushButton *memoryButton = nullptr;
    QPushButton *stateButton = nullptr;
    QToolButton *undoButton = nullptr;
    QToolButton *redoButton = nullptr;
    QVector<QAction *> fileActions;
    // "Import Filters…", "Export Filters…" and "Measurements…", after the
    // scene items.
    QVector<QAction *> filterActions;
    // "Backups…", after the filter items.
    QAction *backupsAction = nullptr;
    QAction *remoteAction = nullptr;
    QVector<QAction *> configActions;
    QMenu *languageMenu = nullptr;
    bool notMatched = false;
    // What the indicator says about the unit, kept to say it again in
    // another language.
    bool shownConnected = false;
    IndicatorLook shownLook = IndicatorLook::Disconnected;
};
