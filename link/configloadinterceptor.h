#pragma once

class DspConfig;

// Looks at each parameter block the unit reports before it replaces the live
// block (see DSPDevice::setLoadInterceptor). It may change the block that
// will be stored, or keep the live block by returning false (then nothing is
// loaded and no load is announced). It may ask the user; events run meanwhile.
class ConfigLoadInterceptor
{
public:
    virtual ~ConfigLoadInterceptor() = default;
    virtual bool aboutToLoad(DspConfig &incoming) = 0;
};
