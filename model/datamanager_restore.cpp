// A saved block put back as one edit: undo takes the whole restore back.

#include "model/datamanager.h"
#include "model/datamanager_editscope.h"

#include "link/dspdevice.h"
#include "model/devmanager.h"
#include "unitdata/configrecord.h"

// Puts a saved block back by writing to the device only the records where it differs from the live
// block, all under one Group edit scope carrying the caller's label. Without a device it returns
// false; when nothing differs it returns true without opening a scope, so no empty step is
// announced.
bool DataManager::restoreBlock(const DspConfig &saved, const QString &label)
{
    if (!device)
        return false;
    const DevManager *registry = DevManager::instance();
    const int outputs = registry ? registry->outputCount() : 12;
    const int inputs = registry ? registry->inputCount() : 8;
    const QList<ConfigRecord> records = ConfigRecords::differing(live(), saved, outputs, inputs);
    if (records.isEmpty())
        return true;
    const EditScope scope(this, {EditKey::Group, -1, -1, label});
    for (const ConfigRecord &record : records)
        device->writeRecord(record, saved);
    announceRestored();
    return true;
}
