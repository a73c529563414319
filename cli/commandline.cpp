/*
 * Holds the option and command tables as function-local statics, parses an argument list against
 * them, and builds the help text from them. ParseCommandLine makes one pass over the arguments,
 * collecting options wherever they stand and keeping the rest as positionals. Because the command
 * is not known during that pass, it decides whether an option takes a value by searching every
 * table. Afterwards the first positional becomes the command, and the options and the argument
 * count are checked against that command's row. HelpLine and Wrapped lay the help out with names
 * in the first column and wrapped text starting at column 27.
 */
#include "cli/commandline.h"

using namespace Qt::StringLiterals;

namespace {

// An empty valueName is what marks an option as a flag to ParseCommandLine and OptionLines.
OptionSpec Flag(const char* name, const char* help) {
    return {QString::fromLatin1(name), QString(), QString::fromUtf8(help)};
}

OptionSpec Valued(const char* name, const char* valueName, const char* help) {
    return {QString::fromLatin1(name), QString::fromLatin1(valueName), QString::fromUtf8(help)};
}

// Options that look like a password: refused with their own message, never stored.
bool IsPasswordOption(const QString& name) {
    // The parser checks this before looking the name up in any table, so these names get the
    // password message whether or not a table holds them.
    return name == u"password" || name == u"box-password" || name == u"pin";
}

// Linear search returning the first row of that name. The pointer stays valid because every table
// it searches is a static that lives for the whole run.
const OptionSpec* FindOption(const std::vector<OptionSpec>& options, const QString& name) {
    for (const OptionSpec& option : options) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

// An option of any command or a global one, to know whether it takes a value before the
// command is known.
const OptionSpec* FindAnyOption(const QString& name) {
    // Global options are searched first, then each command in order, and the first row found
    // decides whether the option takes a value. An option name must therefore take a value in
    // every command that has it, or in none.
    if (const OptionSpec* option = FindOption(GlobalOptions(), name)) {
        return option;
    }
    for (const CommandSpec& command : Commands()) {
        if (const OptionSpec* option = FindOption(command.options, name)) {
            return option;
        }
    }
    return nullptr;
}

constexpr qsizetype kHelpWidth = 79;
constexpr qsizetype kHelpColumn = 27;

// `text` broken into lines of at most kHelpWidth characters at blanks; it starts at
// `startColumn` of its first line, and lines after the first start with `indent` blanks.
QString Wrapped(const QString& text, qsizetype startColumn, qsizetype indent) {
    QString wrapped;
    qsizetype column = startColumn;
    bool lineEmpty = true;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        // A break goes before a word when a blank plus the word would pass column 79. For example,
        // at column 75 the word "device" needs 75+1+6=82, so it starts a new line at `indent`. The
        // first word on a line is never moved, so a word longer than the width stays on an
        // over-long line.
        if (!lineEmpty && column + 1 + word.size() > kHelpWidth) {
            wrapped += u'\n' + QString(indent, u' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            wrapped += u' ';
            ++column;
        }
        wrapped += word;
        column += word.size();
        lineEmpty = false;
    }
    // The result always ends with a newline; empty text gives just "\n".
    return wrapped + u'\n';
}

// One line a command or an option: the name in the first column, its help beside it.
QString HelpLine(const QString& left, const QString& help) {
    // The left part is padded to 26 characters plus a blank, so the help starts at column 27. For
    // example, "  --template T" (14 characters) is padded out to column 27. A left part of 26
    // characters or more is not cut, and the help then starts right after it, at column
    // left.size()+1.
    return left.leftJustified(kHelpColumn - 1) + u' ' +
           Wrapped(help, std::max(kHelpColumn, left.size() + 1), kHelpColumn);
}

QString OptionLines(const std::vector<OptionSpec>& options) {
    QString text;
    for (const OptionSpec& option : options) {
        QString left = u"  --"_s + option.name;
        if (!option.valueName.isEmpty()) {
            left += u' ' + option.valueName;
        }
        text += HelpLine(left, option.help);
    }
    return text;
}

}  // namespace

const std::vector<OptionSpec>& GlobalOptions() {
    // Built once, on the first call; later calls return the same vector.
    static const std::vector<OptionSpec> options = {
        Valued("mfp", "HOST[:PORT]",
               "the MFP's address or host name and HTTP port (default port 80)"),
        Valued("usb", "NAME", "the USB-attached MFP of this still-image device name"),
        Valued("search-port", "N", "the port of the network search (default: the profile's)"),
        Valued("password-file", "FILE", "read the box password from the first line of FILE"),
        Flag("json", "print the result as one JSON document"),
        Flag("quiet", "print no progress and no table; errors still go to standard error"),
        Flag("help", "show the help of the program or of the command"),
        Flag("version", "show the version"),
    };
    return options;
}

const std::vector<CommandSpec>& Commands() {
    // Each row holds, in order: name, arguments text, minimum and maximum argument counts (-1: no
    // maximum), summary, description and options.
    static const std::vector<CommandSpec> commands = {
        {u"search"_s, QString(), 0, 0, u"find MFPs on the network and on USB"_s,
         u"Lists the MFPs the network search finds on the search port and the USB-attached "
         "ones, as the selection dialog of Velnor finds them: name and address (\"USB\" and "
         "the still-image device name for a USB device)."_s,
         {}},
        {u"boxes"_s, QString(), 0, 0, u"list the boxes of the MFP"_s,
         u"Lists the storage boxes of the MFP: index, name and whether the box needs a "
         "password. BOX arguments of the other commands take the index or the name."_s,
         {}},
        {u"list"_s, u"BOX"_s, 1, 1, u"list the documents of a box"_s,
         u"Lists the documents of BOX (index or name): file number, date and time, pages and "
         "colour class (colour or black-and-white)."_s,
         {}},
        {u"save"_s, u"BOX FILE..."_s, 2, -1, u"save documents into a folder"_s,
         u"Saves the documents FILE... (file numbers as \"list\" shows them) of BOX into DIR, "
         "each checked complete before it is put in place. Colour documents become one PDF or "
         "one JPEG a page, black-and-white ones one PDF or one multi-page TIFF; the formats "
         "default to the profile's."_s,
         {Valued("to", "DIR", "the folder to save into (required)"),
          Valued("pages", "FIRST-LAST", "save only these pages (from 1)"),
          Valued("format", "pdf|tiff|jpeg",
                 "pdf for every document, tiff for black-and-white, jpeg for colour ones"),
          Valued("template", "T",
                 "file name template (default {box}-{date:yyyyMMdd}-{time:HHmmss}-{file})"),
          Flag("delete-after-save", "delete each document once its files are saved and checked"),
          Valued("ocr", "LANG",
                 "make PDF outputs searchable: text recognized in LANG (eng, eng+deu ...)"),
          Valued("jobs", "N", "text recognition threads (default: one a processor core)"),
          Flag("pdfa", "write PDF outputs as archival PDF/A-1b, page images unchanged")}},
        {u"collect"_s, u"BOX"_s, 1, 1, u"save every document of a box not saved before"_s,
         u"Saves every document of BOX into DIR that the folder's journal does not show as "
         "saved already, so that running it again saves only the new ones."_s,
         {Valued("to", "DIR", "the folder to save into (required)"),
          Valued("template", "T",
                 "file name template (default {box}-{date:yyyyMMdd}-{time:HHmmss}-{file})"),
          Valued("colour", "pdf|jpeg", "format of colour documents (default: the profile's)"),
          Valued("bw", "pdf|tiff", "format of black-and-white documents (default: the profile's)"),
          Flag("delete-after-save", "delete each document once its files are saved and checked"),
          Valued("exec", "CMD",
                 "run CMD once for each file written, with the file's path as last argument"),
          Valued("ocr", "LANG",
                 "make PDF outputs searchable: text recognized in LANG (eng, eng+deu ...)"),
          Valued("jobs", "N", "text recognition threads (default: one a processor core)"),
          Flag("pdfa", "write PDF outputs as archival PDF/A-1b, page images unchanged")}},
        {u"delete"_s, u"BOX FILE..."_s, 2, -1, u"delete documents from a box"_s,
         u"Deletes the documents FILE... of BOX from the MFP. On a terminal it asks first; "
         "elsewhere --yes is required."_s,
         {Flag("yes", "delete without asking")}},
    };
    return commands;
}

const CommandSpec* FindCommand(const QString& name) {
    for (const CommandSpec& command : Commands()) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

QString Invocation::value(const QString& option, const QString& fallback) const {
    const auto it = given.find(option);
    // The fallback is also returned for a flag, whose list is empty. When an option is repeated,
    // the last value wins.
    return it == given.end() || it->isEmpty() ? fallback : it->last();
}

ParsedCommandLine ParseCommandLine(const QStringList& arguments) {
    ParsedCommandLine parsed;
    Invocation& invocation = parsed.invocation;
    QStringList positional;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A lone "-", any argument not starting with '-', and everything after "--" are
        // positionals.
        if (optionsEnded || !argument.startsWith(u'-') || argument == u"-") {
            positional.append(argument);
            continue;
        }
        if (argument == u"--") {
            optionsEnded = true;
            continue;
        }
        if (argument == u"-h") {
            // Indexing inserts an empty list for the name, which is enough to make has() true.
            invocation.given[u"help"_s];
            continue;
        }
        // The only single-dash option is -h; any other is refused.
        if (!argument.startsWith(u"--")) {
            parsed.error = u"unknown option "_s + argument;
            return parsed;
        }
        QString name = argument.mid(2);
        QString value;
        // The split is at the first '=', so "--template=a=b" gives the value "a=b", and "--to="
        // gives an empty value.
        const qsizetype equals = name.indexOf(u'=');
        const bool inlineValue = equals >= 0;
        if (inlineValue) {
            value = name.mid(equals + 1);
            name = name.left(equals);
        }
        if (IsPasswordOption(name)) {
            parsed.error = u"a box password is never taken from the command line (it would show "
                           "in the process list): use --password-file FILE or the environment "
                           "variable VELNOR_BOX_PASSWORD"_s;
            return parsed;
        }
        const OptionSpec* option = FindAnyOption(name);
        if (option == nullptr) {
            parsed.error = u"unknown option --"_s + name;
            return parsed;
        }
        // A flag given with '=' is refused, even with nothing after it, as in "--json=".
        if (option->valueName.isEmpty()) {
            if (inlineValue) {
                parsed.error = u"option --"_s + name + u" takes no value"_s;
                return parsed;
            }
            invocation.given[name];
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= arguments.size()) {
                parsed.error = u"option --"_s + name + u" needs a value ("_s + option->valueName +
                               u')';
                return parsed;
            }
            // The next argument is taken as the value even when it starts with '-': "--to --json"
            // makes "--json" the folder.
            value = arguments.at(++i);
        }
        // Repeated options keep every value, in order.
        invocation.given[name].append(value);
    }

    if (!positional.isEmpty()) {
        invocation.command = positional.takeFirst();
    }
    invocation.arguments = positional;
    if (invocation.command == u"help") {
        // "help COMMAND" is "COMMAND --help".
        invocation.given[u"help"_s];
        // The command has already been taken from positional, so this is the word after "help". A
        // lone "help" leaves the command empty, which the next step treats as a request for the
        // program's help.
        invocation.command = positional.value(0);
        invocation.arguments.clear();
    }
    const bool helpOrVersion = invocation.has(u"help"_s) || invocation.has(u"version"_s);
    if (invocation.command.isEmpty()) {
        // With no command, a request for help or the version is not an error; anything else is.
        if (!helpOrVersion) {
            parsed.error = u"no command given (search, boxes, list, save, collect, delete)"_s;
        }
        return parsed;
    }
    const CommandSpec* command = FindCommand(invocation.command);
    if (command == nullptr) {
        parsed.error = u"unknown command "_s + invocation.command;
        return parsed;
    }
    // The options are checked against the chosen command only now, so "list 1 --to x" is refused
    // here by name rather than as an unknown option.
    for (auto it = invocation.given.cbegin(); it != invocation.given.cend(); ++it) {
        if (FindOption(GlobalOptions(), it.key()) == nullptr &&
            FindOption(command->options, it.key()) == nullptr) {
            parsed.error = u"option --"_s + it.key() + u" is not an option of "_s + command->name;
            return parsed;
        }
    }
    // Help and version skip the argument count, so "save --help" works without BOX or FILE.
    if (helpOrVersion) {
        return parsed;
    }
    const qsizetype count = invocation.arguments.size();
    // For example, "save 1" has count 1, below the minimum of 2, and gives: save takes BOX
    // FILE..., got "1".
    if (count < command->minArguments ||
        (command->maxArguments >= 0 && count > command->maxArguments)) {
        parsed.error = command->name + u" takes "_s +
                       (command->arguments.isEmpty() ? u"no arguments"_s : command->arguments) +
                       u", got "_s +
                       (count == 0 ? u"none"_s : u'"' + invocation.arguments.join(u' ') + u'"');
    }
    return parsed;
}

QString HelpText(const QString& commandName) {
    const CommandSpec* command = FindCommand(commandName);
    // An unknown or empty name gives the help of the whole program.
    if (command == nullptr) {
        QString text = u"Usage: velnor-cli COMMAND [ARGUMENTS] [OPTIONS]\n\n"_s +
                       Wrapped(u"Works with the storage boxes of an office printer/scanner "
                               "without a window, using the settings of Velnor."_s, 0, 0) +
                       u"\nCommands:\n"_s;
        for (const CommandSpec& each : Commands()) {
            // A command without arguments leaves a trailing blank after its name, and HelpLine
            // then pads the rest.
            text += HelpLine(u"  "_s + each.name + u' ' + each.arguments, each.summary);
        }
        text += u"\nOptions of every command:\n"_s + OptionLines(GlobalOptions());
        text += u'\n' +
                Wrapped(u"The box password comes from --password-file, the environment "
                        "variable VELNOR_BOX_PASSWORD or the profile, never from the command "
                        "line."_s, 0, 0) +
                Wrapped(u"Exit codes: 0 done, 1 some documents failed, 2 usage error, 3 MFP not "
                        "reachable, 4 box password refused, 5 run-time library missing."_s, 0, 0) +
                u"\"velnor-cli COMMAND --help\" describes a command.\n"_s;
        return text;
    }
    QString text = u"Usage: velnor-cli "_s + command->name +
                   (command->arguments.isEmpty() ? QString() : u' ' + command->arguments) +
                   u" [OPTIONS]\n\n"_s + Wrapped(command->description, 0, 0);
    if (!command->options.empty()) {
        // Commands with no options of their own, such as search, print no Options section.
        text += u"\nOptions:\n"_s + OptionLines(command->options);
    }
    text += u"\nOptions of every command:\n"_s + OptionLines(GlobalOptions());
    return text;
}
