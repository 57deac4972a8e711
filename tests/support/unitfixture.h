#pragma once

// A parameter model on a loaded virtual unit, for panel tests: the session,
// the model and the unit that records every packet it receives.

#include <QByteArray>
#include <QList>
#include <memory>

#include "link/cmdcode.h"

class DataManager;
class DevManager;
class DspConfig;
class DSPDevice;
class ScriptedSessionUi;
class VirtualUnit;

class UnitFixture
{
public:
    struct Sent
    {
        CmdCode cmd = 0;
        QByteArray payload;   // the 48 payload bytes
        qint32 word(int index) const;
        float value(int index) const;
    };
    // A band or crossover packet read field by field.
    struct BandPacket
    {
        CmdCode cmd = 0;
        int channel = -1;
        int band = -1;
        float enable = 0, freq = 0, gain = 0, q = 0;
    };

    UnitFixture();
    ~UnitFixture();

    // Loads the block into the unit and the model; false when it did not arrive.
    bool load(const DspConfig &block);
    // Waits until every packet queued so far has reached the unit, then
    // returns what it received since the last call, without the marker.
    QList<Sent> sent();
    QList<BandPacket> sentBands();
    // Forgets what the unit received so far.
    void clear();

    ScriptedSessionUi &ui() { return *m_ui; }
    VirtualUnit &unit() { return *m_unit; }
    DSPDevice &session() { return *m_session; }
    DataManager &model() { return *m_model; }

private:
    std::unique_ptr<ScriptedSessionUi> m_ui;
    std::unique_ptr<DevManager> m_registry;
    std::unique_ptr<VirtualUnit> m_unit;
    std::unique_ptr<DSPDevice> m_session;
    std::unique_ptr<DataManager> m_model;
};
