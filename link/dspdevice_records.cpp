#include "link/dspdevice.h"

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
    if (packet.cmd == 0)
        return false;
    queueWrite(packet.cmd, packet.payload.constData(), int(packet.payload.size()));
    ConfigRecords::copy(m_config, values, record, inputCount());
    return true;
}
