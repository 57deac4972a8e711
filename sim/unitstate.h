#pragma once

#include <QByteArray>
#include <QString>
#include <array>

#include "link/commandpacket.h"
#include "unitdata/dspconfig.h"

// What the virtual unit remembers and how it carries out one command: the
// parameter block, ten scene slots, microphone levels and the firmware
// images its loaders took. No threads and no timing; VirtualUnit adds those.
class UnitState
{
public:
    static constexpr quint32 kDefaultModelId = 0x8CEDAB01u;
    // Firmware 1.2.5: the upgrade name check then asks for "..._APP_V1.2".
    static constexpr quint32 kFirmwareVersion = 0x00010205u;
    static constexpr int kSlotCount = 10;
    static constexpr int kMicLevelCount = 32;

    enum Effect {
        NoEffect,
        RestartIntoLoader,   // after the reset commands
        RestartIntoFirmware, // after the finish commands
        NoReply,             // the loader does not know the command
    };

    explicit UnitState(quint32 modelId = kDefaultModelId);

    // The factory state: the default block for the model's input and output
    // counts, with its model id and version; slot 0 holds that scene and is
    // the current one.
    void factoryReset();

    // Carries out one request and fills the reply's payload (the command
    // code is the request's). Returns what the unit does afterwards.
    Effect execute(const CommandPacket &request, CommandPacket &reply);

    quint32 modelId() const { return block.modelId(); }
    int inputCount() const;
    int outputCount() const;

    DspConfig block;
    std::array<QByteArray, kSlotCount> sceneSlots; // 11908 bytes each (empty slots are all zero)
    int selectedSlot = 0;                     // slot of the next scene read or write
    QByteArray micLevels;                     // 32 bytes 0 … 255
    // The loader the unit restarts into after a reset: the main unit's or the
    // remote module's. It answers only its own five commands.
    bool inLoader = false;
    bool remoteLoader = false;
    // The firmware each target runs: an image becomes it only with the
    // loader's finish command. Until then it is only what the loader received.
    QByteArray mainImage;
    QByteArray remoteImage;
    QByteArray mainReceived;   // what the main loader received since its last finish
    QByteArray remoteReceived; // what the remote loader received since its last finish
    int finishedImages = 0;    // finish commands taken
    bool wrongChecksum = false; // a fault: the checksum query reports another value

    // Block and slots (the mask is part of the block) as one file.
    bool save(const QString &fileName, QString *error = nullptr) const;
    bool load(const QString &fileName, QString *error = nullptr);

private:
    Effect executeInLoader(const CommandPacket &request, unsigned char *out);
    void chunkRead(const QByteArray &source, const unsigned char *request, unsigned char *reply) const;
    void chunkWrite(QByteArray &target, int totalBytes, const unsigned char *request, unsigned char *reply,
                    int maxWords) const;
    void applySetter(CmdCode cmd, const unsigned char *payload);
};
