#pragma once

// What the user asked dsplink to do, read from its arguments and checked
// against every limit that does not depend on the attached unit. Numbers the
// user sees from 1 (channels, bands, slots, inputs) are kept 0-based here.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "sim/simoptions.h"
#include "unitdata/paramlimits.h"

namespace Cli {

// Exit statuses of the tool.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;   // no unit, the unit refused or did not answer
constexpr int kExitUsage = 2;    // bad command line; nothing was sent
// `diff` only, as diff and cmp do: the two tunes differ.
constexpr int kExitDiffers = 3;

constexpr int kDefaultWaitSeconds = 3;
constexpr int kMaxChannels = 12;
constexpr int kMaxInputs = 8;
constexpr int kBandCount = 31;
constexpr int kSlotCount = 10;

// Limits of the values the tool writes: the unit's, as the window's controls keep them.
constexpr int kMainVolumeMin = ParamLimits::kMainVolumeMin;
constexpr int kMainVolumeMax = ParamLimits::kMainVolumeMax;
constexpr double kVolumeMin = ParamLimits::kVolumeMin;
constexpr double kVolumeMax = ParamLimits::kVolumeMax;
constexpr double kDelayMaxMs = ParamLimits::kDelayMaxMs;
constexpr int kFreqMin = int(ParamLimits::kFreqMin);
constexpr int kFreqMax = int(ParamLimits::kFreqMax);
constexpr double kGainMin = ParamLimits::kGainMin;
constexpr double kGainMax = ParamLimits::kGainMax;
constexpr double kQMin = ParamLimits::kQMin;
constexpr double kQMax = ParamLimits::kQMax;
constexpr int kSlopeStep = 6;      // dB per octave per slope index
constexpr int kSlopeIndexMax = ParamLimits::kSlopeMax;

enum class Command { None, Info, Dump, Restore, Show, Get, Response, Set, Copy, Scene, FactoryReset, Upgrade, Filters, Rta, Diff, Backups, Predict, Serve, Autotune };

enum class SetTarget {
    MainVolume, MainMute, Volume, Mute, Delay, Phase, Bypass, Source, Speaker, Route,
    Band, HighPass, LowPass
};

enum class SceneAction { Save, Recall, Delete, Select, Export, Import };

// Slot of a scene transfer: 0 … 9, or one of these.
constexpr int kSlotCurrent = -1;
constexpr int kSlotAll = -2;

struct SetRequest
{
    SetTarget target = SetTarget::MainVolume;
    int channel = -1;          // 0-based
    int band = -1;             // 0 … 30, 31 high-pass, 32 low-pass
    double value = 0.0;        // dB, ms, degrees
    bool flag = false;         // mute / bypass on
    int source = -1;           // 0 … 4
    QString speakerName;       // as typed; resolved against the unit's table later
    QList<int> inputs;         // 0-based, ascending, no repeats
    std::optional<int> freq;
    std::optional<double> gain;
    std::optional<double> q;
    std::optional<bool> enable;
    std::optional<int> slopeIndex;
    std::optional<int> filterType;
    // --link: the channel and those linked with it (0-based, the channel
    // first); empty: the channel alone.
    QList<int> linked;
};

// What `dsplink copy` copies (the parameter model's copy parts).
constexpr int kCopyEq = 0x1;
constexpr int kCopyCrossover = 0x2;
constexpr int kCopyDelay = 0x4;         // delay and polarity
constexpr int kCopyAll = kCopyEq | kCopyCrossover | kCopyDelay;

struct CopyRequest
{
    int from = -1;             // 0-based
    QList<int> to;             // 0-based, in the order given, no repeats; empty with `mirror`
    bool mirror = false;       // to the channel of the mirrored speaker type
    int parts = kCopyAll;
};

// Limits of `dsplink response`.
constexpr double kResponseFromHz = 20.0;
constexpr double kResponseToHz = 24000.0;
constexpr int kResponsePoints = 200;
constexpr double kResponseMinHz = 1.0;
constexpr double kResponseMaxHz = 96000.0;
constexpr int kResponseMaxPoints = 10000;

struct ResponseRequest
{
    int channel = 0;           // 0-based
    double from = kResponseFromHz;
    double to = kResponseToHz;
    int points = kResponsePoints;
};

struct SceneRequest
{
    SceneAction action = SceneAction::Save;
    int slot = 0;              // 0 … 9, kSlotCurrent or kSlotAll
    QString path;              // file, or folder for kSlotAll
    bool force = false;        // import files written for other input/output counts
};

// `dsplink filters import|export`.
constexpr int kAllChannels = -1;
struct FiltersRequest
{
    bool import = true;
    int channel = kAllChannels;    // 0-based, or kAllChannels
    QString path;                  // "-" is standard output (export)
    bool geq = false;
    bool preamp = false;
    bool dryRun = false;
    bool crossovers = false;       // the file's HP/LP replace the channel's crossovers
    QMap<QString, int> map;        // "Channel:" name (upper case) → channel, 0-based, -1 none
    QString block;                 // the "Channel:" block for one channel
    bool rew = false;              // export as REW filter settings
};

// `dsplink rta`.
constexpr double kRtaSeconds = 3.0;
constexpr double kRtaMaxSeconds = 3600.0;
struct RtaRequest
{
    double seconds = kRtaSeconds;  // 0: one reading
    QList<int> solo;               // --solo: these channels alone (from 0), the others muted while it reads
    QString out;                   // --out: the measurement file to write ("-": standard output)
};

// `dsplink backups [restore ID | export ID DIR]`.
enum class BackupsAction { List, Restore, Export };
struct BackupsRequest
{
    BackupsAction action = BackupsAction::List;
    QString id;
    QString folder;            // export
};

// `dsplink predict`: channels with their measurement files, on the grid of
// `dsplink response`.
struct PredictRequest
{
    QList<int> channels;       // 0-based, in the order given, no repeats
    QStringList files;         // one per channel
    bool sum = false;
    double from = kResponseFromHz;
    double to = kResponseToHz;
    int points = kResponsePoints;
};

// `dsplink serve`: the remote control's server until Ctrl+C.
struct ServeRequest
{
    int port = 8080;
    bool lan = false;          // also on the machine's network
};

// `dsplink autotune`: channels with their measurement files, the target
// ("car", "flat" or a file), the steps and the boost limit.
struct AutotuneRequest
{
    QList<int> channels;       // 0-based, in the order given, no repeats
    QStringList files;         // one per channel
    QString target = QStringLiteral("car");
    int steps = 0x7;           // AutoTune::AllSteps
    double boostMaxDb = 6.0;
    bool dryRun = false;
};

struct Options
{
    SimOptions sim;            // --simulate and the virtual unit's --sim-* options
    QString traceFile;
    int waitMs = kDefaultWaitSeconds * 1000;
    bool yes = false;
    bool noBackup = false;     // a step whose backup cannot be written goes on without one
    bool json = false;
    bool help = false;
    QString helpTopic;         // the command whose usage --help or `help` asks for; empty: all
    bool version = false;
};

struct Request
{
    Options options;
    Command command = Command::None;
    QString dumpFile;
    QString restoreFile;
    int showChannel = -1;      // 0-based; -1 for every channel
    QStringList getPath;       // `get`: the keys of show --json, checked, in order
    SetRequest set;
    CopyRequest copy;
    ResponseRequest response;
    SceneRequest scene;
    QString upgradeFile;
    bool upgradeRemote = false;
    FiltersRequest filters;
    RtaRequest rta;
    QString diffFrom;          // `diff`: a file, a backup id or "unit"
    QString diffTo;
    BackupsRequest backups;
    PredictRequest predict;
    ServeRequest serve;
    AutotuneRequest autotune;
};

struct ParseResult
{
    bool ok = false;
    QString error;             // one line, for a usage error
    Request request;
};

// `arguments` excludes the program name.
ParseResult parseCommandLine(const QStringList &arguments);

// The overview of --help, and one command's usage for `help COMMAND`.
QString usageText();
QString commandUsageText(const QString &command);

// Names the tool accepts, for messages and lookups.
QStringList sourceNames();                     // "high", "low", "bt", "spdif", "coax"
QStringList filterTypeNames();                 // "butterworth", "bessel", "linkwitz"

} // namespace Cli
