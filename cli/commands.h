#pragma once
// The commands of velnor-cli. Each runs on an opened session with its MFP chosen and the
// libraries bound, prints its result through `output` and returns how it ended.

#include "cli/exitcodes.h"

class Output;
struct Session;

CommandEnd RunSearch(Session& session, const Output& output);
CommandEnd RunBoxes(Session& session, const Output& output);
CommandEnd RunList(Session& session, const Output& output);
CommandEnd RunDelete(Session& session, const Output& output);
// save and collect: the batch engine over chosen documents or the whole box.
CommandEnd RunSave(Session& session, const Output& output);

// Checks the arguments of a command that need no device (page range, formats, template,
// destination, the confirmation of delete), so a bad argument sends nothing. kExitUsage with
// a message naming what is wrong.
CommandEnd CheckCommandArguments(const Session& session);

// delete's part of the checks: off a terminal it needs --yes.
CommandEnd CheckDeleteConfirmation(const Session& session);
