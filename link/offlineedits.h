#pragma once

#include <QObject>
#include <QPointer>

#include "link/configloadinterceptor.h"
#include "unitdata/configrecord.h"
#include "unitdata/dspconfig.h"

class DSPDevice;

// Keeps edits made while no unit is connected. It remembers the live block
// as it was when the unit went away (or at start without a unit); when a
// unit then reports its block and the live block has changed since, it asks
// whether to send the changes to the unit or to load the unit's settings.
// Writes that failed before the unit went away (the session's records "not
// on unit") are in that remembered block already, yet the unit never took
// them: they count as offline edits too, unless the unit's block shows it
// holds their values after all.
// Sending writes every record in which the live block differs from the
// unit's block, one command each, and stores the unit's block with those
// records taken from the live one, so both sides hold the same. Loading, or
// no change, loads the unit's block as always.
class OfflineEdits : public QObject, public ConfigLoadInterceptor
{
    Q_OBJECT
public:
    // Installs itself as the session's load interceptor.
    explicit OfflineEdits(DSPDevice *device, QObject *parent = nullptr);
    ~OfflineEdits() override;

    // The live block changed since the unit went away, or holds records the
    // session marks as not on the unit; and no unit's block has been loaded since.
    bool hasEdits() const;

    bool aboutToLoad(DspConfig &incoming) override;

    static QString questionText();

signals:
    // The edits went to the unit (this many records) instead of loading its
    // block; the load announced next keeps the program's values.
    void editsSent(int records);

private slots:
    void doConnectStateChanged();

private:
    void takeBaseline();
    bool changedSinceBaseline() const;
    // The block the offline edits are in: the live one, or while a unit is
    // connected the live one as it was when the unit came.
    const DspConfig &editedBlock() const;
    QList<ConfigRecord> changedRecords() const;
    // Whether a record changed offline holds another value in `unitBlock`.
    bool changesDifferFrom(const DspConfig &unitBlock) const;
    // Records marked as not on the unit whose live values `unitBlock` lacks.
    bool notOnUnitDiffers(const DspConfig &unitBlock) const;

    // The session may go first when both belong to the application manager.
    QPointer<DSPDevice> device;
    DspConfig baseline;
    DspConfig atConnect;
    bool connectedSnapshot = false;
    bool watching = false;  // since the unit went away, until a block is loaded
    bool asking = false;
};
