/*
 * Puts one record back as a given block holds it. After the channel and input checks, recordPacket
 * builds the command, key and payload. The write is queued, and the record's fields are copied
 * from values into the live block. Output and band records are then limited as their packet was.
 */
#include "link/dspdevice.h"
#include "unitdata/paramlimits.h"

#include "link/dspsessionlimits.h"
#include "link/recordpacket.h"
#include "unitdata/configrecord.h"

using namespace DspSession;

bool DSPDevice::writeRecord(const ConfigRecord &record, const DspConfig &values)
{
    const bool perChannel = record.kind != ConfigRecord::Main && record.kind != ConfigRecord::Source;
    if (perChannel && !validChannel(record.channel))
        return false;
    if (record.kind == ConfigRecord::MixGain && record.source < kFirstDigitalSource && !validInput(record.index))
        return false;
    const RecordPacket packet = recordPacket(record, values, inputCount());
    // A zero command means no packet exists for this record, so nothing is sent or stored.
    if (packet.cmd == 0)
        return false;
    queueRecordWrite(packet.record, packet.payload);
    ConfigRecords::copy(m_config, values, record, inputCount());
    // The live block keeps what was sent, limited as the packet was.
    if (record.kind == ConfigRecord::Output)
        m_config.setOutputRecord(record.channel, ParamLimits::limited(m_config.outputRecord(record.channel)));
    else if (record.kind == ConfigRecord::Band)
        m_config.setBand(record.channel, record.index, ParamLimits::limited(record.index, m_config.band(record.channel, record.index)));
    return true;
}
