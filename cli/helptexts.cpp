/*
 * Holds the tool's help as static tables and lays them out as plain text. Each entry of kCommands
 * carries a name, a synopsis with one form per line, a one-line summary, a description whose
 * paragraphs are split at blank lines, and a pointer and count for its options. kGlobalOptions
 * lists the options shared by all commands. overview builds the --help page from each entry's
 * first form and summary, the global options and the exit statuses, and commandHelp builds one
 * command's page from its forms, its wrapped description and its options. padded, optionLines and
 * wrapped do the column layout for both.
 */
#include "cli/helptexts.h"

#include <QStringList>

namespace Cli::Help {

namespace {

// Synopses shorter than this get their summary on the same line.
constexpr int kSummaryColumn = 36;
// Option texts start at this column. padded moves the text to the next line only when the indented
// name is 25 characters or longer, so "  --slope DB_PER_OCTAVE" (23) and "  --target
// car|flat|FILE" (24) still keep their text on the same line.
constexpr int kOptionColumn = 25;
// Description paragraphs are broken so that no line goes past 78 characters, unless a single word
// is longer.
constexpr int kWrapWidth = 78;

// Holds one empty entry because a zero-length array is ill-formed in C++. It is only used through
// DSP_NO_OPTIONS with a count of 0, so that entry is never printed.
const OptionText kNoOptions[] = {{"", ""}};

// Shared by info, show and diff, whose pages print the same --json line.
const OptionText kJsonOption[] = {{"--json", "print it as JSON"}};

// Shared by restore and factory-reset.
const OptionText kYesOption[] = {{"--yes", "do not ask before writing"}};

// backups words its --json and --yes differently and so has a table of its own instead of the
// shared ones.
const OptionText kBackupsOptions[] = {
    {"--json", "list them as JSON"},
    {"--yes", "restore without asking"},
};

// The defaults here are written as text and are not read from kResponseFromHz, kResponseToHz or
// kResponsePoints in commandline.h, so a changed default needs this table, predict's table and the
// descriptions changed with it.
const OptionText kResponseOptions[] = {
    {"--from HZ", "lowest frequency (default 20)"},
    {"--to HZ", "highest frequency (default 24000)"},
    {"--points N", "number of points, log-spaced (default 200)"},
    {"--json", "print the points as JSON"},
    {"--solo CH[,CH...]", "these channels alone: the other outputs are muted while it reads, and switched "
                          "back on afterwards"},
    {"--out FILE", "with --solo: write the measurement file there (- for standard output)"},
};

// These are the same grid options and default texts as response, plus --sum and predict's own JSON
// wording.
const OptionText kPredictOptions[] = {
    {"--sum", "add a block for the sum of the named channels"},
    {"--from HZ", "lowest frequency (default 20)"},
    {"--to HZ", "highest frequency (default 24000)"},
    {"--points N", "number of points, log-spaced (default 200)"},
    {"--json", "print one member per channel and one for the sum, each a list of [frequency, dB, phase]"},
};

const OptionText kAutotuneOptions[] = {
    {"--target car|flat|FILE", "the target whose shape the tune follows (default car)"},
    {"--steps LIST", "the steps to run, of align,junctions,eq (default all three)"},
    {"--boost-max DB", "the largest boost the EQ may give, 0\u202612 dB (default 6)"},
    {"--dry-run", "print the preview and write nothing"},
    {"--json", "print the settings and the numbers as JSON"},
};

// The ranges are literal text, separate from the ParamLimits values that commandline.h copies. A
// changed limit needs this table and set's description changed too.
const OptionText kSetOptions[] = {
    {"--freq HZ", "band or filter frequency, 20\u202620000 Hz"},
    {"--gain DB", "band gain, -18\u202612 dB"},
    {"--q Q", "band Q, 0.7\u20269"},
    {"--on, --off", "switch the band on or off"},
    {"--slope DB_PER_OCTAVE", "filter slope: 0 (off), 6, 12 \u2026 48"},
    {"--type TYPE", "filter type: butterworth, bessel or linkwitz"},
    {"--link CH,...", "spread the edit over these linked channels"},
};

const OptionText kCopyOptions[] = {
    {"--eq", "the EQ bands"},
    {"--crossover", "the high- and low-pass filters"},
    {"--delay", "the delay and the polarity"},
    {"--all", "all of them (also when no part is named)"},
};

// Only scene import reads --force, though the table is printed for every scene form.
const OptionText kSceneOptions[] = {
    {"--force", "import a file written for other input/output counts"},
};

// upgrade's own --yes wording, "before starting", replaces the shared kYesOption.
const OptionText kUpgradeOptions[] = {
    {"--remote", "upgrade the remote module instead of the unit"},
    {"--yes", "do not ask before starting"},
};

// One table serves both filters forms, so commandHelp prints the import-only options and export's
// --format together under one heading.
const OptionText kFiltersOptions[] = {
    {"--geq", "fit the graphic EQ's 31 gains instead of setting the bands"},
    {"--preamp", "put the file's preamp into the channel's volume"},
    {"--crossovers", "let the file's HP/LP lines replace the channel's crossovers"},
    {"--map NAME=CH,...", "all: the file's Channel: blocks onto channels (L=1,R=2; none: skip one)"},
    {"--block NAME", "one channel: the file's Channel: NAME block"},
    {"--dry-run", "print what would be set; send nothing"},
    {"--format apo|rew", "export as Equalizer APO (default) or REW text"},
};

// The 0 to 3600 s range repeats kRtaMaxSeconds only as text.
const OptionText kRtaOptions[] = {
    {"--seconds N", "how long to read, 0\u20263600 s (default 3; 0: one reading)"},
    {"--json", "print the points as JSON"},
};

// Expands to an options table followed by its element count, filling the last two fields of a
// CommandText. The sizeof division works only on a real array, not a pointer.
#define DSP_OPTIONS(table) table, int(sizeof(table) / sizeof(table[0]))
// Passes the placeholder table with count 0, so commandHelp prints no Options heading for that
// command.
#define DSP_NO_OPTIONS kNoOptions, 0

// The default 8080 repeats ServeRequest's port default only as text.
const OptionText kServeOptions[] = {
    {"--port N", "the port to listen on (default 8080)"},
    {"--lan", "listen on the machine's network too, not only on this computer"},
};

// The order here is the order overview lists the commands in, and find returns the first entry
// with a matching name. A synopsis line that starts with spaces continues the form above it.
// Inside a description only "\n\n" starts a paragraph: wrapped splits on spaces alone, so a single
// "\n" would stay inside a word and throw off the line length.
const CommandText kCommands[] = {
    {"info", "info [--json]", "connection, model, version, scenes",
     "Prints the unit's model id and name, its firmware version, its input and output counts, the scene "
     "that plays and the slots that hold a scene.",
     DSP_OPTIONS(kJsonOption)},
    {"show", "show [CH] [--json]", "the unit's settings in readable form",
     "Prints every setting of the unit: main volume and mute, the source, and for each channel its volume, "
     "mute, delay, phase, speaker type, name, routed inputs, EQ bypass, crossovers and EQ bands. With a "
     "channel CH, only that channel, and of its EQ only the bands that shape the sound (on, with a gain). "
     "The JSON keys are the names `dsplink get` takes.",
     DSP_OPTIONS(kJsonOption)},
    {"get", "get NAME", "one setting, one value on one line",
     "Prints the value of one setting, for scripts. The names are those of the keys of `show --json`, "
     "joined by dots, with chN for channel N and bandN for EQ band N: mainVolume, mainMute, source; "
     "ch3.volume, ch3.mute, ch3.delay, ch3.phase, ch3.speaker, ch3.name, ch3.inputs, ch3.eqBypass; "
     "ch3.highPass.frequency, ch3.highPass.slope, ch3.highPass.type and the same for lowPass; "
     "ch5.band12.enabled, ch5.band12.frequency (or freq), ch5.band12.gain, ch5.band12.q. A name that "
     "stops at a group (ch3, ch3.highPass, ch5.band12) prints the group as JSON on one line. Values "
     "on/off print as true or false, inputs as 1,2.",
     DSP_NO_OPTIONS},
    {"dump", "dump FILE", "the whole 12004-byte parameter block, raw",
     "Writes the unit's parameter block as it is, 12004 bytes, to FILE (- writes it to standard output). "
     "`dsplink restore` takes it back.",
     DSP_NO_OPTIONS},
    {"restore", "restore FILE [--yes]", "write a dumped block back to the unit",
     "Writes the settings of a block saved by `dsplink dump` back to the unit. The file must hold 12004 "
     "bytes and come from a unit of the same model; otherwise it is refused and nothing is sent. Only the "
     "settings that differ between the file and the unit are written, after a question unless --yes is "
     "given, and their number is printed. The scene slots are not part of the block. Exits 0 only when "
     "the unit holds the file's settings.",
     DSP_OPTIONS(kYesOption)},
    {"response", "response CH [--from HZ] [--to HZ] [--points N] [--json]",
     "the channel's summed EQ and crossover response",
     "Prints the channel's summed EQ and crossover response as one \"frequency dB\" line per point, "
     "log-spaced, 20\u202624000 Hz and 200 points by default.",
     DSP_OPTIONS(kResponseOptions)},
    {"predict", "predict CH=FILE [CH=FILE ...] [--sum] [--from HZ] [--to HZ] [--points N] [--json]",
     "what measured channels will sound like with the unit's settings",
     "Reads each channel's measurement (REW's \"Export measurement as text\", or plain \"frequency dB "
     "[phase]\" text or CSV) and prints, for each channel, a block opening with \"# CH3\" and one "
     "\"frequency dB phase\" line per point: the measurement times the channel's EQ and crossovers with "
     "their phase, its volume, mute, polarity and delay (the main volume and mute are left out). Phase is "
     "in degrees, wrapped to -180\u2026180. Points outside a measurement's frequency range are left out; a "
     "measurement without phase gives lines without phase. With --sum, a block \"# sum\" holds the complex "
     "sum of the named channels (a power sum, without phase, when a measurement has no phase). Same grid "
     "as response. Exits 2 for a file that cannot be read or is refused (with its line), 1 without a unit.",
     DSP_OPTIONS(kPredictOptions)},
    {"autotune",
     "autotune CH=FILE [CH=FILE ...] [--target car|flat|FILE] [--steps align,junctions,eq] [--boost-max DB] "
     "[--dry-run] [--json]",
     "tune the measured channels to a target: delays, polarity, crossovers and EQ",
     "Reads each channel's measurement (as predict does; taken with the unit's filters flat) and works out "
     "a tune in up to three steps: align (each driver's arrival from its excess phase; delays so that all "
     "arrive with the latest), junctions (for each crossover pair of a side, found from the speaker types "
     "and crossovers: the polarity and a fine delay within 1 ms that make the sum flattest around the "
     "crossover, which may move within a third of an octave) and eq (the unit's bands fitted to the target, "
     "per channel and then on each side's sum; boosts capped, deep narrow dips left alone). Prints a "
     "preview: per channel its arrival and delay, per junction its worst dip before and after, per side "
     "the RMS error of its sum to the target over 100 Hz\u202610 kHz. Then, unless --dry-run, keeps a "
     "backup and writes the tune as one step. Channels without a measurement are left alone and listed. "
     "Exits 0 once the tune is on the unit, 2 for input that cannot be used (a file refused, a measurement "
     "that does not cover its channel's passband, a channel with no crossover towards its neighbour, two "
     "channels of one speaker type, a target that does not cover 100 Hz\u202610 kHz), with nothing "
     "written, and 1 when the unit fails.",
     DSP_OPTIONS(kAutotuneOptions)},
    {"set",
     "set main-volume DB\n"
     "set main-mute on|off\n"
     "set volume CH DB [--link CH,...]\n"
     "set mute CH on|off [--link CH,...]\n"
     "set delay CH MS [--link CH,...]\n"
     "set phase CH 0|180 [--link CH,...]\n"
     "set bypass CH on|off\n"
     "set source high|low|bt|spdif|coax\n"
     "set speaker CH NAME\n"
     "set route CH INPUT,INPUT,...|none\n"
     "set band CH BAND [--freq HZ] [--gain DB] [--q Q] [--on|--off]\n"
     "set highpass|lowpass CH [--freq HZ] [--slope DB_PER_OCTAVE]\n"
     "                        [--type butterworth|bessel|linkwitz]",
     "change one setting",
     "Changes one setting of the unit and waits until the unit has taken it. The main volume is whole dB, "
     "-40\u20266; a channel's volume -40\u20266 dB, its delay 0\u202610 ms. bypass switches the channel's EQ "
     "off. The speaker type is a name such as \"FL TW\" or SUB1; route names the inputs routed to the "
     "channel. Bands take 20\u202620000 Hz, -18\u202612 dB and Q 0.7\u20269; a crossover's slope is 0 (off), "
     "6, 12 \u2026 48 dB per octave. With --link the channels named are linked with CH, as the window's "
     "link buttons link them: the others move by the same step (volume, delay), are muted with it, turn "
     "their polarity over with it, and take the same band and crossover edits.",
     DSP_OPTIONS(kSetOptions)},
    {"copy", "copy CH CH...|mirror [--eq] [--crossover] [--delay] [--all]",
     "one channel's settings onto others",
     "Copies the first channel's EQ bands, crossovers and delay with polarity (all without an option) to "
     "the other channels, or to the channel of its mirrored speaker type (FL TW to FR TW, RR WF to "
     "RL WF ...).",
     DSP_OPTIONS(kCopyOptions)},
    {"scene",
     "scene save|recall|delete|select SLOT\n"
     "scene export SLOT|current FILE\n"
     "scene export all DIR\n"
     "scene import FILE SLOT|current [--force]\n"
     "scene import all DIR [--force]",
     "the unit's ten scene memories and scene files",
     "Saves the current settings into a slot, recalls, deletes or selects one, and moves scenes between "
     "slots and *.dspcfg files. export all writes every occupied slot as scene-N.dspcfg. import all "
     "imports each file into the slot its header names; when several files name one slot, the last in "
     "name order wins and the others are skipped, with a warning. A file with a value the unit does not "
     "accept is refused (nothing of it sent), and one written for other input/output counts is imported "
     "only with --force. A recall, or an import that puts a new scene in the place of the one that plays, "
     "replaces the current settings: when no memory holds them it asks first (--yes answers) and keeps "
     "them as a backup (see backups).",
     DSP_OPTIONS(kSceneOptions)},
    {"filters",
     "filters import CH|all FILE [--geq] [--preamp] [--crossovers] [--map NAME=CH,...] [--block NAME] [--dry-run]\n"
     "filters export CH|all FILE [--format apo|rew]",
     "REW and Equalizer APO filter text in and out",
     "import reads REW's filter settings or Equalizer APO text into the channel's bands and crossovers "
     "(all: the file's Channel: blocks into their channels, by --map or where the speaker types leave one "
     "choice; blocks of channels the unit has not, as L2 made by Copy:, go nowhere). The file's peaking filters fill bands 1, 2, "
     "3 ... in file order and the other bands are set flat; HP/LP and HPQ/LPQ set a crossover the channel "
     "does not have, and replace one it has only with --crossovers (a tweeter's high-pass goes below its "
     "protective default only so). What is "
     "limited or skipped goes to standard error, one line each. The import is applied whole or not at "
     "all; a file with nothing usable exits 2 and nothing is sent. export writes the channel's bands and "
     "crossovers as Equalizer APO text (all channels) or REW text (one channel); FILE - is standard "
     "output.",
     DSP_OPTIONS(kFiltersOptions)},
    {"rta", "rta [--seconds N] [--json] [--solo CH[,CH...] [--out FILE]]", "what the unit's microphone hears",
     "Reads the unit's microphone spectrum every 50 ms for N seconds and prints the average of each of "
     "its 64 points, one `frequency level` line each, levels on the unit's scale of 0\u2026100. The unit "
     "does not say which frequencies its points stand for: they are taken as spaced evenly on a log scale "
     "from 20 Hz to 20 kHz.\n\n"
     "With --solo it measures those channels: every other output that plays is muted while it reads, "
     "and the average is printed (or written with --out) as a measurement file the measurement reader "
     "and REW take: `frequency dB` lines at the 32 points the unit reads, no phase, in dB SPL as the "
     "unit's level bytes give them (2.5 per dB, 0 at 20 dB SPL). The mutes are always switched back "
     "on: at the end, on a failure (exit 1), on Ctrl+C or a termination (exit 130), and when the unit "
     "is pulled out on the way, once it is plugged in again (or, failing that, by the next dsplink or "
     "window that meets it).",
     DSP_OPTIONS(kRtaOptions)},
    {"serve", "serve [--port N] [--lan]", "the remote control: phone page and HTTP API",
     "Serves the remote control until Ctrl+C: the phone page at http://127.0.0.1:PORT/ and a JSON API under "
     "/api/v1/, both on this session of the unit. It listens on this computer only (127.0.0.1); with --lan it "
     "also listens on the machine's network, and says so. It prints the addresses and a six-digit pairing "
     "code; a phone or script sends the code once and gets a token, which it sends with every request "
     "(header Authorization: Bearer TOKEN). Without a valid token every change is refused, and on the "
     "network every request is. Five wrong codes close pairing for a minute; a code pairs one device.\n\n"
     "The verbs (names as `show --json` and `get` spell them):\n"
     "GET info; GET show; GET show/CH; GET get/NAME; "
     "POST set {\"values\": {\"ch3.volume\": -6, \"mainMute\": false}} (applied whole as one step, or "
     "not at all); GET scenes; POST scenes/N/recall and POST scenes/N/save {\"confirm\": true} (a backup "
     "is kept first, as in the window); GET backups; POST backups/ID/restore {\"confirm\": true}; "
     "GET rta (one reading); POST pair {\"code\": \"123456\"}; POST forget (forgets every paired device). "
     "The WebSocket /api/v1/events pushes every change as {\"type\": \"changed\", \"values\": {...}}, "
     "the connection and \"not on unit\" marks as {\"type\": \"state\"}, and spectrum frames after "
     "{\"rta\": true}; on the network its first message is {\"token\": \"...\"}.\n\n"
     "An error is JSON, {\"error\": {\"class\": ..., \"exitCode\": ..., \"message\": ...}}, with the "
     "classes of dsplink's exit statuses: bad-request (2, nothing changed), unit-failure (1) and "
     "not-on-unit (1: kept, and sent when the unit answers). Writes must come from the page's own "
     "origin or from programs that send no Origin. Takes every --simulate and --sim-* option.",
     DSP_OPTIONS(kServeOptions)},
    {"diff", "diff A B [--json]", "what differs between two tunes",
     "Compares two tunes, A and B, each a scene file, a block saved by `dsplink dump`, a backup id or "
     "the word unit (the unit's live settings; ./unit for a file of that name), and prints one line per "
     "setting that differs: \"CH3 volume: -4.0 dB -> -2.5 dB\", \"source: SPDIF -> COAX\". Bytes that no "
     "named setting holds are counted in one last line, \"other settings differ (N bytes)\". When either "
     "side is a scene file only the scenes' channel settings are compared (a scene holds no main volume "
     "or source). Tunes of different models are not compared.\n\n"
     "As diff and cmp do, it prints nothing and exits 0 when the tunes are the same and exits 3 when they "
     "differ; 1 when the unit is needed and missing, 2 for a bad command line, a file that cannot be read "
     "or is no tune, or tunes of different models. With --json the lines are a list of objects: setting "
     "(named as `dsplink get` names it: ch3.volume, ch5.band12, source; a channel's routing under each "
     "source as ch2.inputs.high and ch2.inputGain.high.3; other for the unnamed bytes), "
     "from and to (as `show --json` gives them) and text.",
     DSP_OPTIONS(kJsonOption)},
    {"backups",
     "backups [list] [--json]\n"
     "backups restore ID [--yes]\n"
     "backups export ID DIR",
     "the backups kept before settings were replaced",
     "Before a factory reset, a firmware upgrade, a scene import or delete, Reset ALL, sending offline "
     "edits and the like, the program keeps what the unit held under ~/.local/share/corvinta/backups "
     "($XDG_DATA_HOME), one folder per model. list shows them newest first (with --json: id, time, "
     "reason, model, what each holds); a damaged one is shown as damaged. restore puts one back onto the "
     "unit: its scenes into their slots after a question, its live settings through the records that "
     "differ, as restore does; a backup of another model is refused. export copies one into DIR (scene "
     "files and the raw block), overwriting nothing. A step whose backup cannot be written is not carried "
     "out, unless --no-backup is given.",
     DSP_OPTIONS(kBackupsOptions)},
    {"factory-reset", "factory-reset [--yes]", "erase every setting and scene",
     "Resets the unit to its factory settings after a question unless --yes is given.",
     DSP_OPTIONS(kYesOption)},
    {"upgrade", "upgrade FILE [--remote] [--yes]", "replace the unit's firmware",
     "Replaces the unit's firmware (or, with --remote, its remote module's) with the package FILE. "
     "Exits 0 only when the unit confirmed the image's checksum, and 2 for a package name that does not "
     "fit the unit (nothing sent). An image whose checksum differs is never committed: the unit keeps its "
     "firmware and waits in its upgrade mode until the upgrade is run again.",
     DSP_OPTIONS(kUpgradeOptions)},
    {"help", "help [COMMAND]", "this overview, or one command's usage",
     "Prints the overview of every command, or the usage of one (as `dsplink COMMAND --help` does).",
     DSP_NO_OPTIONS},
};

// These are printed after the simulator's help text in the overview's Options section.
const OptionText kGlobalOptions[] = {
    {"--trace FILE", "append every packet to FILE"},
    {"--wait SECONDS", "how long to wait for a unit (default 3)"},
    {"--yes", "answer questions with yes"},
    {"--no-backup", "go on when no backup can be written"},
    {"-h, --help", "this help; after a command, the command's"},
    {"-V, --version", "the version"},
};

#undef DSP_OPTIONS
#undef DSP_NO_OPTIONS

// Pads a text shorter than the column with spaces up to the column. A longer text gets a newline
// and then column spaces, so whatever follows always starts at the column. "  info [--json]" (15
// characters) takes its summary on the same line at column 36, while predict's long synopsis puts
// its summary on the next line, 36 spaces in.
QString padded(const QString &text, int column)
{
    return text.size() < column ? text.leftJustified(column) : text + QLatin1Char('\n') + QString(column, QLatin1Char(' '));
}

// Gives one line per option: the name, indented two spaces and padded to kOptionColumn, then its
// text unwrapped. A long text such as --solo's runs past kWrapWidth.
QString optionLines(const OptionText *options, int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += padded(QStringLiteral("  ") + QString::fromUtf8(options[i].name), kOptionColumn)
               + QString::fromUtf8(options[i].text) + QLatin1Char('\n');
    return out;
}

// Greedy word wrap. Splitting on spaces with SkipEmptyParts folds runs of spaces into one. A word
// starts a new line when the space and the word would take the line past 78; a 75-character line
// followed by "sound" reaches 81, so "sound" opens the next line. A word longer than 78 stands
// alone unbroken.
QString wrapped(const QString &paragraph)
{
    QString out;
    QString line;
    for (const QString &word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > kWrapWidth) {
            out += line + QLatin1Char('\n');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    // The last partial line is flushed with its own newline. An empty paragraph gives an empty
    // string.
    return line.isEmpty() ? out : out + line + QLatin1Char('\n');
}

} // namespace

// Printed at the head of the overview, right after the Usage line.
const char *const kIntroText =
    "Backs up, inspects and scripts a Corvinta DSP unit over USB.\n"
    "Channels (CH1\u2026CH12), bands (1\u202631), inputs and slots (1\u202610) count from 1;\n"
    "numbers use a dot as the decimal mark.\n";

// The statuses 0 to 3 are written here as text and match kExitOk, kExitFailed, kExitUsage and
// kExitDiffers in commandline.h only by hand.
const char *const kExitStatusText =
    "Exit status: 0 done; 1 the unit was missing, refused or failed; 2 a bad command\n"
    "line or a missing or unreadable input file (nothing was sent).\n"
    "`dsplink diff` also exits 3 when the two tunes differ, as diff and cmp do.\n";

// Returns the table and stores its length through count, which must not be null.
const CommandText *commands(int *count)
{
    *count = int(sizeof(kCommands) / sizeof(kCommands[0]));
    return kCommands;
}

// Looks up a command by exact, case-sensitive name in a linear scan; an unknown name gives
// nullptr.
const CommandText *find(const QString &name)
{
    for (const CommandText &command : kCommands) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

// Works like commands, for the global options table.
const OptionText *globalOptions(int *count)
{
    *count = int(sizeof(kGlobalOptions) / sizeof(kGlobalOptions[0]));
    return kGlobalOptions;
}

// simHelp is inserted as given, ahead of the global options, with nothing padded or added to it.
QString overview(const QString &simHelp)
{
    QString out = QStringLiteral("Usage: dsplink [OPTIONS] COMMAND [ARGS]\n") + QString::fromUtf8(kIntroText)
                  + QStringLiteral("\nCommands:\n");
    for (const CommandText &command : kCommands) {
        // Only the first form shares a line with the summary. Each later form gets a line of its
        // own, indented two spaces, as the extra scene forms and the set forms do.
        const QStringList forms = QString::fromUtf8(command.synopsis).split(QLatin1Char('\n'));
        out += padded(QStringLiteral("  ") + forms.first(), kSummaryColumn) + QString::fromUtf8(command.summary)
               + QLatin1Char('\n');
        for (int i = 1; i < forms.size(); ++i)
            out += QStringLiteral("  ") + forms.at(i) + QLatin1Char('\n');
    }
    int count = 0;
    const OptionText *options = globalOptions(&count);
    out += QStringLiteral("\nOptions:\n") + simHelp + optionLines(options, count);
    out += QStringLiteral("\n`dsplink help COMMAND` tells more of one command.\n\n") + QString::fromUtf8(kExitStatusText);
    return out;
}

QString commandHelp(const CommandText &command)
{
    // Each form is prefixed with "  dsplink " (10 characters), and a continuation line gets 10
    // spaces instead. set's "[--type" line, whose own 24 leading spaces plus those 10 reach column
    // 34, sits under "[--freq" after "  dsplink set highpass|lowpass CH ".
    QString out = QStringLiteral("Usage:\n");
    // A form that goes on in the next line starts that line with spaces.
    for (const QString &form : QString::fromUtf8(command.synopsis).split(QLatin1Char('\n')))
        out += (form.startsWith(QLatin1Char(' ')) ? QStringLiteral("          ") : QStringLiteral("  dsplink ")) + form
               + QLatin1Char('\n');
    // Each paragraph is wrapped on its own and preceded by a blank line, so rta's two paragraphs
    // stay apart.
    for (const QString &paragraph : QString::fromUtf8(command.description).split(QStringLiteral("\n\n")))
        out += QLatin1Char('\n') + wrapped(paragraph);
    // Commands given DSP_NO_OPTIONS (get, dump and help) have optionCount 0 and get no Options
    // section.
    if (command.optionCount > 0)
        out += QStringLiteral("\nOptions:\n") + optionLines(command.options, command.optionCount);
    return out;
}

} // namespace Cli::Help
