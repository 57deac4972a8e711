#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <memory>

#include "link/cmdcode.h"
#include "link/dspdevice.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "sim/virtualunit.h"

// A virtual unit with scene slots, and the session and parameter model on
// it, for the scene operations. load() gives the unit a slot state and waits
// until the session has read it; the unit's packets are recorded from there.
class SceneUnit
{
public:
    // Plugs the unit in (or leaves it out) and builds session and model.
    explicit SceneUnit(bool connected = true);
    ~SceneUnit();

    // Slots in `mask` hold pattern(slot) unless `slotData` says otherwise.
    bool load(quint32 mask, int current, const QMap<int, QByteArray> &slotData = {});

    // Every slot of one command the unit received since the last load(), in order.
    QList<int> slotsSent(CmdCode cmd) const;
    QList<CmdCode> codesSent() const;

    // 11908 bytes that differ from slot to slot: a scene of valid values.
    static QByteArray pattern(int seed);
    static UCharBuffer toBuffer(const QByteArray &bytes) { return UCharBuffer(bytes.cbegin(), bytes.cend()); }

    DevManager registry;
    VirtualUnit unit;
    std::unique_ptr<DSPDevice> session;
    std::unique_ptr<DataManager> model;
};
