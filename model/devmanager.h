#pragma once

// The program-wide registry of the current device family and its input and
// output counts, which it hands to the session; the model-id tables it
// answers from live with the unit's data (unitdata/unitfamilies.h).

#include <QObject>
#include <QString>

#include "unitdata/unitfamilies.h"

class DevManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFamilyCount = UnitFamilies::kFamilyCount;
    static constexpr int kStartFamily = 5;
    static constexpr int kNoFamily = UnitFamilies::kNoFamily;

    explicit DevManager(QObject *parent = nullptr);
    ~DevManager() override;

    static DevManager *instance();

    int family() const { return m_family; }
    int inputCount() const { return m_inputCount; }
    int outputCount() const { return m_outputCount; }

    // Stores the family; 0 … 5 also set the counts, anything else keeps them.
    // Emits DspDevChanged() every time, also when nothing changed.
    void setFamily(int family);

    // Family carried by the model id's top byte, kNoFamily for an unknown one.
    static int familyOfModel(quint32 modelId);
    static int familyInputCount(int family);    // 0 for an unknown family
    static int familyOutputCount(int family);   // 0 for an unknown family

    // Display name of a model id; "VANTOR" for any id not in the table.
    static QString modelName(quint32 modelId);
    // True only for the models this program edits, and for 0 (identity not yet read).
    static bool isServedModel(quint32 modelId);
    // "DSP Version: disconnected", or "DSP Version: <name>-DSP V<a>.<b>.<c>"
    // from bits 23…16, 15…8 and 7…0 of the block's version word.
    static QString versionText(bool connected, quint32 modelId, quint32 version);

signals:
    void DspDevChanged();

private:
    int m_family = kStartFamily;
    int m_inputCount = 8;
    int m_outputCount = 12;
};
