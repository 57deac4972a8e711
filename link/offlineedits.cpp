#include "link/offlineedits.h"

#include "link/dspdevice.h"
#include "link/dspsessionlimits.h"
#include "link/recordpacket.h"
#include "link/sessionui.h"
#include "unitdata/configrecord.h"
#include "unitdata/unitfamilies.h"

namespace {
struct Counts
{
    int outputs;
    int inputs;
};

Counts registryCounts()
{
    return Counts{DspSession::outputCount(), DspSession::inputCount()};
}

// The unit's own channel counts, from the model id it reports.
Counts unitCounts(const DspConfig &block)
{
    const int family = UnitFamilies::familyOfModel(block.modelId());
    if (family == UnitFamilies::kNoFamily)
        return registryCounts();
    return {UnitFamilies::familyOutputCount(family), UnitFamilies::familyInputCount(family)};
}
}

OfflineEdits::OfflineEdits(DSPDevice *session, QObject *parent)
    : QObject(parent), device(session)
{
    if (!device)
        return;
    device->setLoadInterceptor(this);
    connect(device, &DSPDevice::connectStateChanged, this, &OfflineEdits::doConnectStateChanged);
    if (!device->isConnected())
        takeBaseline();
}

OfflineEdits::~OfflineEdits()
{
    if (device)
        device->setLoadInterceptor(nullptr);
}

QString OfflineEdits::questionText()
{
    return tr("Settings were changed while no unit was connected. Send them to the unit, or load the unit's "
              "settings?");
}

void OfflineEdits::takeBaseline()
{
    baseline = device->config();
    watching = true;
    connectedSnapshot = false;
}

void OfflineEdits::doConnectStateChanged()
{
    // A unit that comes back keeps the baseline until its block arrives.
    if (!device->isConnected()) {
        if (!watching)
            takeBaseline();
        connectedSnapshot = false;
    } else if (watching) {
        // Edits from here on reach the unit as they are made (after a
        // firmware upgrade the user may edit before the block is read
        // again): only those made before it came were made without it.
        atConnect = device->config();
        connectedSnapshot = true;
    }
}

const DspConfig &OfflineEdits::editedBlock() const
{
    return connectedSnapshot && device->isConnected() ? atConnect : device->config();
}

QList<ConfigRecord> OfflineEdits::changedRecords() const
{
    const Counts counts = registryCounts();
    return ConfigRecords::differing(baseline, editedBlock(), counts.outputs, counts.inputs);
}

bool OfflineEdits::changedSinceBaseline() const
{
    return !changedRecords().isEmpty();
}

bool OfflineEdits::changesDifferFrom(const DspConfig &unitBlock) const
{
    // An offline edit the unit's block already holds needs no sending.
    const DspConfig &live = device->config();
    const int inputs = unitCounts(unitBlock).inputs;
    const QList<ConfigRecord> changed = changedRecords();
    for (const ConfigRecord &record : changed) {
        if (!ConfigRecords::equal(unitBlock, live, record, inputs))
            return true;
    }
    return false;
}

bool OfflineEdits::notOnUnitDiffers(const DspConfig &unitBlock) const
{
    // A write whose acknowledgement was lost may have reached the unit:
    // its block tells.
    const DspConfig &live = device->config();
    const int inputs = unitCounts(unitBlock).inputs;
    const QList<WriteRecord> marked = device->notOnUnitRecords();
    for (const WriteRecord &record : marked) {
        DspConfig probe = unitBlock;
        record.copyFields(live, probe, inputs);
        if (probe.bytes() != unitBlock.bytes())
            return true;
    }
    return false;
}

bool OfflineEdits::hasEdits() const
{
    if (!device || !watching)
        return false;
    return device->notOnUnitCount() > 0 || changedSinceBaseline();
}

bool OfflineEdits::aboutToLoad(DspConfig &incoming)
{
    // A second block while the question is open is not taken; the answer decides.
    if (asking)
        return false;
    if (!hasEdits() || (!changesDifferFrom(incoming) && !notOnUnitDiffers(incoming))) {
        watching = false;
        return true;
    }
    asking = true;
    const bool send = SessionUi::current()->askChoice(questionText(), tr("Send"), tr("Load"));
    asking = false;
    // The unit left while the question was open: the edits stay offline.
    if (!device->isConnected())
        return false;
    // Sending overwrites the unit's settings, loading the edits: whichever
    // is replaced is kept first. Without that copy nothing is replaced,
    // and the edits stay as they are.
    const DspConfig replaced = send ? incoming : editedBlock();
    const ReplacedData what{send ? ReplacingStep::SendOfflineEdits : ReplacingStep::LoadUnitSettings, {}, false, true,
                            &replaced};
    if (!device->guardStep(what))
        return false;
    watching = false;
    if (!send)
        return true;

    const DspConfig &live = device->config();
    const Counts counts = unitCounts(incoming);
    const QList<ConfigRecord> records = ConfigRecords::differing(incoming, live, counts.outputs, counts.inputs);
    for (const ConfigRecord &record : records) {
        const RecordPacket packet = recordPacket(record, live, counts.inputs);
        if (packet.cmd == 0)
            continue;
        device->queueRecordWrite(packet.record, packet.payload);
        ConfigRecords::copy(incoming, live, record, counts.inputs);
    }
    emit editsSent(int(records.size()));
    return true;
}
