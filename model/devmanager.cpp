/*
 * Holds the current device family and its input and output counts, and pushes those counts to
 * DspSession whenever the registered instance changes them. Only a DevManager constructed while
 * none is registered becomes the global instance. The static helpers forward to UnitFamilies, and
 * versionText builds the status text.
 */
#include "model/devmanager.h"

#include <QCoreApplication>

#include "link/dspsessionlimits.h"
#include "unitdata/unitfamilies.h"

namespace {
DevManager *g_devManager = nullptr;

}

DevManager::DevManager(QObject *parent)
    : QObject(parent)
{
    // A second manager built while one is registered stays private: it neither registers nor
    // touches the session's counts.
    if (!g_devManager) {
        g_devManager = this;
        DspSession::setChannelCounts(m_outputCount, m_inputCount);
    }
}

DevManager::~DevManager()
{
    if (g_devManager == this) {
        g_devManager = nullptr;
        // Leaving sets the session back to its layout's channel count and its starting input
        // count, not to this manager's last counts.
        DspSession::setChannelCounts(DspLayout::kChannelCount, DspSession::kStartInputCount);
    }
}

DevManager *DevManager::instance() { return g_devManager; }

void DevManager::setFamily(int family)
{
    m_family = family;
    if (family >= 0 && family < kFamilyCount) {
        m_inputCount = UnitFamilies::familyInputCount(family);
        m_outputCount = UnitFamilies::familyOutputCount(family);
    }
    // Only the registered instance drives the session; any other one just stores its values and
    // signals.
    if (g_devManager == this)
        DspSession::setChannelCounts(m_outputCount, m_inputCount);
    emit DspDevChanged();
}

int DevManager::familyOfModel(quint32 modelId) { return UnitFamilies::familyOfModel(modelId); }
int DevManager::familyInputCount(int family) { return UnitFamilies::familyInputCount(family); }
int DevManager::familyOutputCount(int family) { return UnitFamilies::familyOutputCount(family); }
QString DevManager::modelName(quint32 modelId) { return UnitFamilies::modelName(modelId); }
bool DevManager::isServedModel(quint32 modelId) { return UnitFamilies::isServedModel(modelId); }

QString DevManager::versionText(bool connected, quint32 modelId, quint32 version)
{
    const QString head = QCoreApplication::translate("DSPDevice", "DSP Version: ");
    if (!connected)
        return head + QCoreApplication::translate("DSPDevice", "disconnected");
    // Example: a version word of 0x00010203 gives V1.2.3.
    return head + QStringLiteral("%1-DSP V%2.%3.%4")
                      .arg(modelName(modelId))
                      .arg((version >> 16) & 0xFF)
                      .arg((version >> 8) & 0xFF)
                      .arg(version & 0xFF);
}
