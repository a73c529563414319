#pragma once
// velnor-cli from its arguments to its exit code: parse, check what needs no device, bind the
// libraries, choose the MFP, run the command. Never throws.

#include <QStringList>

// Runs the command the arguments (without the program name) ask for; returns the exit code.
int RunCli(const QStringList& arguments);
