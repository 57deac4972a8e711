#pragma once

#include <memory>

#include "link/dspdevice.h"
#include "link/hidbackend.h"
#include "model/datamanager.h"
#include "model/devmanager.h"

namespace Fuzz {

// No unit anywhere: a session built on it never reaches for hardware, so a
// target can run the model and its writes on fuzzed input alone.
class NoUnit : public HidBackend
{
public:
    std::unique_ptr<HidBackendHandle> open(unsigned short, unsigned short, HidOpenError *error) override
    {
        *error = HidOpenError::NoDevice;
        return nullptr;
    }
    bool isPresent(unsigned short, unsigned short) override { return false; }
};

// The family registry, session and parameter model a target works on, built
// on NoUnit once for the whole run (the session and model are singletons).
struct UnitlessModel
{
    NoUnit backend;
    DevManager *registry = nullptr;
    DSPDevice *session = nullptr;
    DataManager *model = nullptr;

    UnitlessModel()
    {
        HidBackend::setOverride(&backend);
        registry = new DevManager;
        session = new DSPDevice;
        model = new DataManager(session);
    }
};

} // namespace Fuzz
