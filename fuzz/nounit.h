#pragma once

#include <memory>

#include "link/hidbackend.h"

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

} // namespace Fuzz
