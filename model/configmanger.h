#pragma once

// The few choices that persist between runs (interface language, EQ mode, the
// debug access word) and the run-time debug mode. Also the place the "File"
// and "Config" menus hand their scene-file and factory-reset work to.

#include <QObject>
#include <QSettings>
#include <QList>
#include <QString>
#include <functional>

#include "unitdata/uchar_buffer.h"

class DataManager;
class SceneChooser;

class ConfigManger : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLanguageEnglish = 0;
    static constexpr int kLanguageChinese = 1;
    static constexpr int kEqTypeParametric = 0;
    static constexpr int kEqTypeGraphic = 1;

    // The per-user store: organisation "corvinta", application "ixel", native format.
    explicit ConfigManger(QObject *parent = nullptr);
    ~ConfigManger() override;

    static ConfigManger *instance();

    // "Start/Language": 0 English, 1 Chinese. Writing flushes the store.
    void setLanguage(int language);
    // 0 when the key is missing, not a number, or the store cannot be read.
    int language() const;

    // Records "Setup/EQType" (never read back: every run starts parametric),
    // hands the type to the parameter model and flushes the store.
    void setEqType(int type);

    // Never stored; emits debugModeChanged() on every call.
    void setDebugMode(bool on);
    bool isDebugMode() const { return m_debugMode; }

    // The word typed into the main window that turns debug mode on. Kept in
    // the store ("Debug/AccessWord") so it can be changed; "vexor" by default.
    QString debugAccessWord() const;

    // Passes the "Config" menu's factory reset on to the device session.
    // False when nothing is there to take it.
    bool factoryReset();

    // The "File" menu's scene operations on the parameter model (defined in
    // configmanger_scenes.cpp). Each tells the user what happened through the
    // session's notices and returns true only when it completed in full;
    // a cancelled choice returns false silently.
    // Default scene = the unit's current scene.
    bool loadDefaultScene();
    bool saveAsDefaultScene();
    bool delDefaultScene();
    // Scene files: the unit's current settings or one slot (the current
    // parameters without a unit), and
    // every occupied slot / several files into slots.
    bool exportScene();
    bool importScene();
    bool exportAllScene();
    bool importAllScene();
    // Not owned; null leaves every choice unmade.
    void setSceneChooser(SceneChooser *chooser) { m_sceneChooser = chooser; }
    SceneChooser *sceneChooser() const { return m_sceneChooser; }

    // Where the parameter model and the device session plug in; the settings
    // store is created before either of them exists.
    void setEqTypeReceiver(std::function<void(int)> receiver) { m_eqTypeReceiver = std::move(receiver); }
    void setFactoryResetHandler(std::function<bool()> handler) { m_factoryResetHandler = std::move(handler); }

    QString fileName() const { return m_settings.fileName(); }

signals:
    void debugModeChanged();

private:
    int intValue(const QString &key, int fallback) const;
    static QString finishedText(const QString &finished, const QList<int> &failedSlots);
    static bool reloadAfterImport(DataManager *model, int slot);
    bool exportLiveSettings(DataManager *model);
    static bool acceptedValues(const UCharBuffer &data, int slot);

public:
    // The window's notice for a scene file an import refuses, with the reason.
    static QString refusalText(const QString &fileName, const QString &reason);
    // Asks whether a file written for other input/output counts is imported.
    static bool agreeToCounts(const QString &fileName, const QString &countQuestion);

private:

    QSettings m_settings;
    bool m_debugMode = false;
    std::function<void(int)> m_eqTypeReceiver;
    std::function<bool()> m_factoryResetHandler;
    SceneChooser *m_sceneChooser = nullptr;
};
