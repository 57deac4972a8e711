/*
 * Holds the program's persistent choices in a per-user native settings store. It passes
 * factory-reset and EQ-type work on to callbacks that the device session and parameter model
 * install later. Reads fall back to a default whenever the store reports an error or lacks a
 * usable value. Language and EQ-type writes are flushed at once. The file also gives SceneChooser
 * its default save choice and filter-file pick.
 */
#include "model/configmanger.h"

#include "model/scenechooser.h"

namespace {
ConfigManger *g_configManger = nullptr;

const char *const kOrganisation = "corvinta";
const char *const kApplication = "ixel";
const char *const kLanguageKey = "Start/Language";
const char *const kEqTypeKey = "Setup/EQType";
const char *const kAccessWordKey = "Debug/AccessWord";
const char *const kDefaultAccessWord = "vexor";
}

ConfigManger::ConfigManger(QObject *parent)
    : QObject(parent)
    , m_settings(QSettings::NativeFormat, QSettings::UserScope,
                 QString::fromLatin1(kOrganisation), QString::fromLatin1(kApplication))
{
    // Only the first one built registers, so a later instance is never what instance() returns.
    if (!g_configManger)
        g_configManger = this;
}

ConfigManger::~ConfigManger()
{
    // Destroying another instance leaves the registered one in place.
    if (g_configManger == this)
        g_configManger = nullptr;
}

ConfigManger *ConfigManger::instance() { return g_configManger; }

int ConfigManger::intValue(const QString &key, int fallback) const
{
    if (m_settings.status() != QSettings::NoError)
        return fallback;
    bool ok = false;
    // A missing key or text such as "abc" leaves ok false, so the fallback is returned.
    const int value = m_settings.value(key).toInt(&ok);
    return ok ? value : fallback;
}

void ConfigManger::setLanguage(int language)
{
    m_settings.setValue(QString::fromLatin1(kLanguageKey), language);
    m_settings.sync();
}

int ConfigManger::language() const
{
    return intValue(QString::fromLatin1(kLanguageKey), kLanguageEnglish);
}

void ConfigManger::setEqType(int type)
{
    m_settings.setValue(QString::fromLatin1(kEqTypeKey), type);
    // The receiver hears the new type before the flush; with none installed the type is only
    // stored.
    if (m_eqTypeReceiver)
        m_eqTypeReceiver(type);
    m_settings.sync();
}

void ConfigManger::setDebugMode(bool on)
{
    m_debugMode = on;
    emit debugModeChanged();
}

QString ConfigManger::debugAccessWord() const
{
    const QString fallback = QString::fromLatin1(kDefaultAccessWord);
    if (m_settings.status() != QSettings::NoError)
        return fallback;
    const QVariant stored = m_settings.value(QString::fromLatin1(kAccessWordKey));
    // An empty word would be found in every typed sequence and switch debug
    // mode on at the first key press; typed letters are compared in lower case.
    const QString word = stored.typeId() == QMetaType::QString ? stored.toString().trimmed().toLower() : QString();
    return word.isEmpty() ? fallback : word;
}

bool ConfigManger::factoryReset()
{
    if (!m_factoryResetHandler) {
        qDebug("factoryReset(): no device session to pass it to");
        return false;
    }
    return m_factoryResetHandler();
}

SceneChooser::~SceneChooser() = default;

int SceneChooser::chooseSceneToSave(const QString &title)
{
    // Saving picks an ordinary slot, with the same false flag that saveAsDefaultScene passes.
    return chooseSlot(title, false);
}

QString SceneChooser::chooseFilterFile(const QString &, bool)
{
    // The base chooser picks no filter file and ignores both arguments.
    return QString();
}
