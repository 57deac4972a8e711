#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

class VirtualUnit;

// The virtual unit's command-line options, read the same way by the window
// program and by dsplink:
//
//   --simulate[=MODELID]       a virtual unit instead of the hardware
//   --sim-state FILE           its block and slots, loaded at start, saved at the end
//   --sim-latency MS           reply delay
//   --sim-drop N,M,...         received packets that are lost (counted from 1)
//   --sim-corrupt N,M,...      received packets answered with a bad checksum
//   --sim-late N:MS,...        the reply to packet N comes MS ms late, in order
//   --sim-silent-from N        no packet from the Nth on is answered
//   --sim-loader-delay MS      how long it stays off the bus when it restarts
//   --sim-loader-fault NAME    its upgrade loader fails (loaderFaultNames())
//   --sim-plug-at SECONDS      plugs it in that long after start (repeatable)
//   --sim-unplug-at SECONDS    pulls it out that long after start (repeatable)
//   --sim-cabin DIR            the car its microphone sits in (default: the shipped one)
//   --sim-mic-spread DB        its microphone moves: ± DB per band and reading
//
// Option names are given without their leading dashes. Every message is
// one line; the callers add their program's name.
struct SimOptions
{
    static constexpr quint32 kDefaultModelId = 0x8CEDAB01u;
    static constexpr int kMaxLatencyMs = 60000;
    static constexpr int kMaxLoaderDelayMs = 600000;
    static constexpr int kMaxPlugSeconds = 86400;

    bool simulate = false;
    std::optional<quint32> modelId;
    QString stateFile;
    int latencyMs = 0;
    QList<int> drop;              // packet numbers, counted from 1
    QList<int> corrupt;
    QList<QPair<int, int>> late;  // packet number, delay in ms
    int silentFrom = 0;           // packet number, 0: never silent
    int loaderDelayMs = -1;       // -1: the virtual unit's own
    QString loaderFault;          // one of loaderFaultNames(), empty for none
    QList<int> plugAtMs;          // since start
    QList<int> unplugAtMs;
    bool accessDenied = false;    // --sim-access denied: the node exists, the user may not open it
    QString cabinFolder;          // empty: the car shipped with the program
    double micSpreadDb = 0.0;

    // Whether --name is one of these options.
    static bool isOption(const QString &name);
    // Whether it must have a value (all but --simulate, whose model id is
    // optional and only comes after '=').
    static bool needsValue(const QString &name);
    static QStringList optionNames();
    static QStringList loaderFaultNames(); // "never-returns", "stops-answering", "wrong-checksum", "pulled-out"

    // Takes one option; repeated list options add up, others keep the last
    // value. False with a one-line message when the value is not valid.
    bool read(const QString &name, bool hasValue, const QString &value, QString *error);
    // Once every option is read: the virtual unit's settings need the unit,
    // and the plug times must not contradict each other.
    bool check(QString *error) const;

    quint32 model() const { return modelId.value_or(kDefaultModelId); }
    // Whether the unit is plugged in at start: not when the first thing the
    // schedule does is plug it in.
    bool pluggedAtStart() const;

    // The options' help lines, their descriptions starting at `column`.
    static QString helpText(int column);
};

// Gives the unit the state, latency, faults and loader settings the options
// name, attaches it (plugged in or not, as the schedule starts) and starts
// its plug schedule. False when the state file cannot be loaded.
bool setUpVirtualUnit(VirtualUnit &unit, const SimOptions &options, QString *problem);
// Saves the unit's state where --sim-state asks for it (nothing without it).
bool saveVirtualUnitState(const VirtualUnit &unit, const SimOptions &options, QString *problem);
