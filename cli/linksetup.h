#pragma once

#include "cli/commandline.h"
#include "link/cmdcode.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class DSPDevice;
class VirtualUnit;

// The link underneath the session for one dsplink run: the virtual unit with
// its saved state, latency and faults when --simulate is given, the packet
// trace, and what the request engine reports about failed requests.
class LinkSetup : public QObject
{
    Q_OBJECT
public:
    explicit LinkSetup(const Cli::Options &options, QObject *parent = nullptr);
    ~LinkSetup() override;

    // Before the session is built: the virtual unit (in its cabin) and the
    // trace.
    bool start(QString *problem);
    // Whether start() failed on the command line's input (a cabin that
    // cannot be read), not on the system.
    bool inputRefused() const { return refusedInput; }
    // Once the session exists: follow its request engine.
    void attach(DSPDevice *session);
    // Saves the virtual unit's state where --sim-state asks for it.
    bool finish(QString *problem);
    // Pulls the virtual unit out before the session goes away.
    void unplug();

    // Whether a request failed since the last clearFailure(), and the command
    // code of the last one that got no good answer.
    bool requestFailed() const { return failed; }
    std::optional<quint32> lastUnansweredCommand() const { return unanswered; }
    // What happened to that request, in words: the command's name, what it
    // carried and its code ("the unit did not answer the output-channel
    // write (CH3 volume) after 3 tries [0x20000009]", or that its answers
    // were corrupted); empty when none failed.
    QString failureText() const;
    // What the requests of `cmd` carry, in words ("CH3 volume"), for the
    // failure text; without one, the records the session marks as not on
    // the unit name it.
    void setSubject(CmdCode cmd, const QString &words);
    void clearFailure();
    // Parameter writes still queued or on their way.
    bool busy() const;

private:
    Cli::Options options;
    std::unique_ptr<VirtualUnit> unit;
    DSPDevice *session = nullptr;
    bool tracing = false;
    bool refusedInput = false;
    bool failed = false;
    std::optional<quint32> unanswered;
    bool answeredWrongly = false;
    QString triesDetail;
    bool silent = false;
    QHash<CmdCode, QString> subjects;
};
