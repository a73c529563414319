#pragma once
// The command line of velnor-cli: global options, commands and each command's own options, in
// tables, so that a new option is one row. Options may stand before or after the command and
// its arguments; "--name value" and "--name=value" both work; "--" ends the options.

#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

// One option: "--name", its value's placeholder (empty for a flag) and a one-line help.
struct OptionSpec {
    QString name;
    QString valueName;
    QString help;
};

// One command: its name, the arguments it takes (for the help), how many (maxArguments -1:
// any number), a one-line summary, a paragraph of help, and its own options.
struct CommandSpec {
    QString name;
    QString arguments;
    int minArguments = 0;
    int maxArguments = 0;
    QString summary;
    QString description;
    std::vector<OptionSpec> options;
};

// The options every command takes.
const std::vector<OptionSpec>& GlobalOptions();
// Every command, in the order the help lists them.
const std::vector<CommandSpec>& Commands();
// The command of that name, or null.
const CommandSpec* FindCommand(const QString& name);

// What the command line asked for.
struct Invocation {
    QString command;                  // empty when only --help or --version was given
    QStringList arguments;            // the command's own arguments, in order
    QMap<QString, QStringList> given;  // option name (without "--") -> its values, in order

    bool has(const QString& option) const { return given.contains(option); }
    // The last value given for the option, or `fallback` when it was not given.
    QString value(const QString& option, const QString& fallback = QString()) const;
};

struct ParsedCommandLine {
    Invocation invocation;
    QString error;  // one line naming what is wrong; empty when the line is usable
};

// Parses the arguments after the program name. Never touches a device or a file.
ParsedCommandLine ParseCommandLine(const QStringList& arguments);

// The help of the program (empty command) or of one command.
QString HelpText(const QString& command);
