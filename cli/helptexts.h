#pragma once

// dsplink's help, kept as plain data in one table: the overview of --help,
// `dsplink help COMMAND`, `dsplink COMMAND --help` and the manual pages are
// all produced from it. A new command adds one entry here.

#include <QString>

namespace Cli::Help {

struct OptionText
{
    const char *name;   // "--json", "--freq HZ"
    const char *text;   // one line
};

struct CommandText
{
    const char *name;        // the word that selects the command
    const char *synopsis;    // its forms, one a line, without "dsplink "
    const char *summary;     // one line for the overview
    const char *description; // one paragraph; "\n\n" separates paragraphs
    const OptionText *options;
    int optionCount;
};

// Every command, in the order of the overview.
const CommandText *commands(int *count);
// The entry of `name`, nullptr for a word that is no command.
const CommandText *find(const QString &name);

// The options every command takes, the exit statuses, the counting rule.
const OptionText *globalOptions(int *count);
extern const char *const kExitStatusText;
extern const char *const kIntroText;

// `dsplink --help`: every command's synopsis and summary, the options
// (`simHelp` lists the virtual unit's) and the exit statuses.
QString overview(const QString &simHelp);
// `dsplink help COMMAND`: its synopsis, description and options.
QString commandHelp(const CommandText &command);

} // namespace Cli::Help
