#pragma once
// The batch dialog's own settings, kept in the profile in a section of their own ("BatchInfo"),
// beside and independent of the three sections the program reads at start-up and writes on exit.

#include <QString>

// Profile section "BatchInfo".
struct BatchSettings {
    QString NameTemplate;  // file-name template of the batch; empty: the default template
    QString LastFolder;    // destination of the last batch; empty: the settings' folderPath
};

// Reads the section from the profile file `profile`; missing keys (or file) give empty texts.
BatchSettings ReadBatchSettings(const QString& profile);

// Writes both keys into the section, leaving every other line of the file as it was. False when
// the profile could not be written.
bool WriteBatchSettings(const QString& profile, const BatchSettings& settings);
