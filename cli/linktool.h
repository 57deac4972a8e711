#pragma once

#include "cli/commandline.h"
#include "cli/tunesource.h"
#include "unitdata/uchar_buffer.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <memory>

class BackupGuard;
class CliSessionUi;
class DataManager;
class DspConfig;
class DevManager;
class DSPDevice;
class LinkSetup;
struct SceneImport;
struct PredictFiles;
namespace FilterFile {
struct ReadResult;
}

// Runs one dsplink command: builds the program-wide objects in the window's
// order (registry, session, parameter model), waits for a unit and its
// parameters, carries the command out through the model and the session and
// turns the outcome into output lines and an exit status.
class Interrupts;
class SoloMutes;

class LinkTool : public QObject
{
    Q_OBJECT
public:
    explicit LinkTool(const Cli::Request &request, QObject *parent = nullptr);
    ~LinkTool() override;

    int run();

private:
    int runCommand();
    // Runs the event loop until done() holds, waking on the session's
    // reports only; false when the deadline came first.
    bool waitUntil(const std::function<bool()> &done, QDeadlineTimer deadline);
    bool waitForUnit();
    bool waitForParameters();
    bool waitForWrites();

    int info();
    int dump();
    int restore();
    // Writes the records in which `saved` differs from the unit, after a
    // question naming `label`; restore and a backup's live settings share it.
    // Writes the records of `saved` that differ from the unit's. With
    // `keepFirst` the unit's settings are backed up once the person agrees.
    int writeBlock(const QString &label, const DspConfig &saved, bool keepFirst = false);
    int show();
    int get();
    int response();
    int set();
    int copy();
    int scene();
    int factoryReset();
    int notReplaced(const QString &what);
    int upgrade();
    // A file the command reads that is missing or unreadable (or an empty
    // package): a message and kExitUsage, before the unit is looked for.
    int checkInputFile();
    // What a set command's write carries, for failure texts.
    void nameSetSubject();
    void nameSceneSubject(int slot);
    int filters();
    // `backups`: list and export need no unit, restore does.
    int backups();
    int listBackups();
    int exportBackup();
    int restoreBackup();
    int importFilters();
    int exportFilters();
    // A filter file that cannot be imported: a message and kExitUsage.
    int checkFilterFile();
    int refuseFilterFile(const FilterFile::ReadResult &read);
    int rta();
    // `serve`: the remote control until Ctrl+C.
    int serve();
    // Switches a solo's mutes back on (waiting for a unit pulled out to come
    // back); false when they could not be.
    bool giveBackMutes(SoloMutes &mutes);
    // A solo that failed: its mutes given back, the failure reported (exit 1).
    int soloFailure(SoloMutes &mutes, const QString &why);
    // rta --solo: the measurement file text of the averaged levels.
    QString soloMeasurement(const QVector<double> &levels, int readings) const;

    // `diff`: reads the sides that are files or backups before the unit is
    // looked for. When neither side is the unit it compares them too and
    // gives the command's status; otherwise diff() does, once the unit's
    // settings are in.
    int loadDiffSides(bool *needsUnit);
    int diff();
    int compareDiffSides();
    int predict();
    // Reads predict's measurement files before the unit is looked for: a
    // refused one is a message with its line and kExitUsage.
    int readPredictFiles();
    // Reads measurement files into predictFiles, in order; their notes go to
    // the error output. kExitOk, or the usage status with the file named.
    int readMeasurementFiles(const QStringList &files);
    // `autotune`: its measurement files and target are read before the unit
    // is looked for (a refused one: a message and kExitUsage).
    int readAutotuneFiles();
    int autotune();

    int exportScene();
    int importScene();
    int exportAll();
    int importAll();
    // Why a checked scene file is not imported; empty when it may be.
    QString importRefusal(const QString &path, const SceneImport &file) const;

    // Checks that need the unit's family; a message and kExitUsage on failure.
    bool checkChannel(int channel);
    bool checkRouteInputs(const QList<int> &inputs);
    bool servedOrFail();
    bool occupiedOrFail(int slot);

    // Reports a failed exchange with the unit: the command that got no answer
    // when the link knows it, else `fallback`.
    int linkFailure(const QString &fallback);
    int usageError(const QString &text);
    int failure(const QString &text);

    Cli::Request request;
    std::unique_ptr<CliSessionUi> ui;
    std::unique_ptr<LinkSetup> link;
    DevManager *devices = nullptr;
    DSPDevice *session = nullptr;
    DataManager *model = nullptr;
    Cli::TuneSource diffSides[2];
    // Keeps what a replacing step would lose (see BackupGuard).
    std::unique_ptr<BackupGuard> guard;
    std::unique_ptr<PredictFiles> predictFiles;
    // Set while a command catches Ctrl+C; its waits wake on it.
    Interrupts *interrupts = nullptr;
};
