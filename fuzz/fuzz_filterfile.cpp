// Filter texts of arbitrary bytes: read as REW or Equalizer APO text,
// planned into one channel and into all of them, and the plan applied to
// a session without a unit. A refused text must give a reason and a plan
// that changes nothing; a read one must name only its own lines; an applied
// plan must leave every band within what the unit accepts.
#include <cmath>
#include <cstdint>

#include <QByteArray>

#include "fuzz/fuzzapp.h"
#include "fuzz/unitlessmodel.h"
#include "link/dspdevice.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/filterfile.h"
#include "model/filterimport.h"
#include "unitdata/dspconfig.h"
#include "unitdata/paramlimits.h"

using Fuzz::check;

namespace {

struct Rig : Fuzz::UnitlessModel
{
    QByteArray defaults = session->config().bytes();
};

Rig &rig()
{
    static Rig *instance = new Rig;
    return *instance;
}

void checkBands(const DspConfig &block)
{
    for (int ch = 0; ch < DspLayout::kChannelCount; ++ch) {
        for (int band = 0; band < DspLayout::kEqBandCount; ++band) {
            const EqBand b = block.band(ch, band);
            check(b.freq >= ParamLimits::kFreqMin && b.freq <= ParamLimits::kFreqMax, "a band frequency out of range");
            check(b.gain >= ParamLimits::kGainMin && b.gain <= ParamLimits::kGainMax, "a band gain out of range");
            check(b.q >= ParamLimits::kQMin && b.q <= ParamLimits::kQMax, "a band Q out of range");
        }
        check(block.volume(ch) >= ParamLimits::kVolumeMin && block.volume(ch) <= ParamLimits::kVolumeMax,
              "a volume out of range");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApplication();
    rig();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Rig &r = rig();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const FilterFile::ReadResult read = FilterFile::parse(bytes);
    check(read.ok == read.error.isEmpty(), "a refusal without a reason, or a reason without a refusal");
    if (!read.ok)
        return 0;
    check(!read.contents.filters.isEmpty(), "a text taken without a filter");
    const int lines = int(bytes.count('\n')) + 1;
    for (const FilterFile::Unused &u : read.contents.unused)
        check(u.line >= 1 && u.line <= lines && !u.reason.isEmpty(), "an unused line without its number or reason");
    for (const FilterFile::Filter &f : read.contents.filters)
        check(std::isfinite(f.freq) && f.freq > 0.0 && std::isfinite(f.gain) && std::isfinite(f.q), "a filter with a value that is not a number");

    for (int channel : {0, FilterImport::kAllChannels}) {
        for (bool graphic : {false, true}) {
            // Fitting is the slow part: only for short texts.
            if (graphic && size > 4096)
                continue;
            FilterImport::Options options;
            options.graphic = graphic;
            options.preamp = true;
            const FilterImport::Plan plan = FilterImport::plan(read.contents, *r.model, channel, options);
            if (!plan.ok) {
                check(!plan.error.isEmpty(), "a refused plan without a reason");
                const QByteArray before = r.session->config().bytes();
                check(!r.model->applyFilterImport(plan), "a refused plan was applied");
                check(r.session->config().bytes() == before, "a refused plan changed the block");
                continue;
            }
            check(r.model->applyFilterImport(plan), "a plan was not applied");
            checkBands(r.session->config());
        }
    }
    return 0;
}
