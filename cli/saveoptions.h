#pragma once
// The options of save and collect as the batch engine takes them.

#include <QString>

struct Session;
struct BatchRequest;

// "FIRST-LAST" (or one page "N") with 1 <= FIRST <= LAST.
bool ParsePageRange(const QString& text, int& first, int& last);

// Empty when the template is empty (the default) or valid, else the engine's one-line message.
QString CheckNameTemplate(const QString& nameTemplate);

// The output formats: --format (save) or --colour/--bw (collect) over the profile's.
void ChooseFormats(const Session& session, int& colourFormat, int& monoFormat);
