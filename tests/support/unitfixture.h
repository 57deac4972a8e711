#pragma once

// A parameter model on a loaded virtual unit: the session, the model and the
// unit that records every packet it receives.

#include <QList>
#include <memory>

#include "link/cmdcode.h"
#include "support/sentpackets.h"
#include "unitdata/dspconfig.h"

class DataManager;
class DevManager;
class DSPDevice;
class ScriptedSessionUi;
class VirtualUnit;

class UnitFixture
{
public:
    // A band or crossover packet read field by field.
    struct BandPacket
    {
        CmdCode cmd = 0;
        int channel = -1;
        int band = -1;
        float enable = 0, freq = 0, gain = 0, q = 0;
    };

    // The defaults of a unit with 12 outputs and 8 inputs, of the virtual
    // unit's model.
    static DspConfig defaultBlock();

    // Connects to a unit holding `start` and waits for the model to load it.
    explicit UnitFixture(const DspConfig &start = defaultBlock());
    ~UnitFixture();

    // The model loaded the unit's block while the fixture was built.
    bool loadedAtStart() const { return m_loadedAtStart; }
    // Loads the block into the unit and the model; false when it did not arrive.
    bool load(const DspConfig &block);
    // Waits until every packet queued so far has reached the unit, then
    // returns what it received since the last call, without the marker.
    QList<SentPackets::Sent> sent();
    QList<BandPacket> sentBands();
    // Forgets what the unit received so far.
    void clear();

    ScriptedSessionUi &ui() { return *m_ui; }
    DevManager &registry() { return *m_registry; }
    VirtualUnit &unit() { return *m_unit; }
    DSPDevice &session() { return *m_session; }
    DataManager &model() { return *m_model; }

private:
    std::unique_ptr<ScriptedSessionUi> m_ui;
    std::unique_ptr<DevManager> m_registry;
    std::unique_ptr<VirtualUnit> m_unit;
    std::unique_ptr<DSPDevice> m_session;
    std::unique_ptr<DataManager> m_model;
    bool m_loadedAtStart = false;
};
