// CPU time of one reading of the virtual unit's microphone in a full cabin:
// twelve outputs, each with a driver of the shipped car, every EQ band and
// both crossovers in use. Three cases: a reading while the settings stay
// (what the analyser asks for all the time), a reading after one band of
// one output changed (a knob turning while the analyser runs), and one
// after every filter of every output changed.
// Usage: bench_cabin [READINGS, default 2000]
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/cpuclock.h"
#include "model/blockresponse.h"
#include "model/cabin.h"
#include "sim/microphone.h"
#include "unitdata/dspconfig.h"

namespace {

// The shipped car with its drivers also on outputs 9 … 12.
bool fullCabin(const QString &folder)
{
    const QString shipped = Cabin::shippedFolder();
    if (shipped.isEmpty())
        return false;
    const char *files[] = {"tw_L.txt", "tw_R.txt", "m_L.txt", "m_R.txt", "w_L.txt", "w_R.txt",
                           "c.txt",    "sw.txt",   "m_L.txt", "m_R.txt", "w_L.txt", "w_R.txt"};
    QByteArray map = "{\"channels\": {";
    for (int ch = 0; ch < 12; ++ch) {
        map += QByteArray(ch ? ", " : "") + "\"" + QByteArray::number(ch + 1) + "\": {\"file\": \"" + files[ch] + "\"}";
        QFile::copy(QDir(shipped).filePath(files[ch]), QDir(folder).filePath(files[ch]));
    }
    map += "}}";
    QFile f(QDir(folder).filePath("cabin.json"));
    return f.open(QIODevice::WriteOnly) && f.write(map) == map.size();
}

// Every band and both crossovers of every output in use; `step` moves them.
void useEveryFilter(DspConfig &block, int step)
{
    for (int ch = 0; ch < 12; ++ch) {
        for (int band = 0; band < 31; ++band)
            block.setBand(ch, band, {1.0f, float(eqFrequencies().at(band)), float((band + ch + step) % 7 - 3) + 0.5f,
                                     2.0f, DspLayout::kKindPeaking});
        block.setBand(ch, DspLayout::kBandHighPass,
                      {8.0f, float(40 + ch + step), -3.0f, float(crossoverQ(2)), DspLayout::kKindHighPass});
        block.setBand(ch, DspLayout::kBandLowPass,
                      {8.0f, float(15000 - ch - step), -3.0f, float(crossoverQ(2)), DspLayout::kKindLowPass});
        block.setDelay(ch, float(0.1 * ch));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int readings = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    QTemporaryDir folder;
    if (!folder.isValid() || !fullCabin(folder.path())) {
        std::fprintf(stderr, "the shipped cabin is not found\n");
        return 1;
    }
    const Cabin::LoadResult cabin = Cabin::load(folder.path());
    if (!cabin.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(cabin.error));
        return 1;
    }
    SimMicrophone mic;
    mic.setCabin(Cabin::sampled(cabin.cabin, SimMicrophone::cabinFrequencies(), 12), Response::blockTransfers());
    mic.setSpread(2.0);
    DspConfig block;
    makeDefaultConfig(block, 12, 8);
    block.setMainOn(1.0f);
    useEveryFilter(block, 0);
    mic.levels(block, 12, 8);

    std::vector<double> same, oneBand, everything;
    for (int i = 0; i < readings; ++i) {
        const double t = Bench::threadCpuMs();
        mic.levels(block, 12, 8);
        same.push_back(Bench::threadCpuMs() - t);
    }
    for (int i = 0; i < readings; ++i) {
        DspConfig turned = block;
        turned.setBand(i % 12, 10, {1.0f, 315.0f, float(i % 10) - 4.5f, 2.0f, DspLayout::kKindPeaking});
        const double t = Bench::threadCpuMs();
        mic.levels(turned, 12, 8);
        oneBand.push_back(Bench::threadCpuMs() - t);
    }
    const int changes = std::max(10, readings / 20);
    for (int i = 0; i < changes; ++i) {
        DspConfig changed = block;
        useEveryFilter(changed, i + 1);
        const double t = Bench::threadCpuMs();
        mic.levels(changed, 12, 8);
        everything.push_back(Bench::threadCpuMs() - t);
    }
    std::printf("microphone reading, 12 outputs in a cabin, every filter in use (%d grid points):\n",
                int(SimMicrophone::cabinFrequencies().size()));
    std::printf("  settings unchanged:          median %.4f ms CPU\n", Bench::median(same));
    std::printf("  one band of one output moved: median %.4f ms CPU\n", Bench::median(oneBand));
    std::printf("  every filter of every output: median %.4f ms CPU\n", Bench::median(everything));
    return 0;
}
