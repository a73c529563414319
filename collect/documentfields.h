#pragma once
// A listed document as the batch names and orders it: its texts, its date, its template fields.

#include <QString>

#include "collect/filenametemplate.h"
#include "device/devicetables.h"

// The device's file number ("fileName" of the listing).
QString DocumentFileNumber(const DocumentEntry& entry);

// The device's timestamp text.
QString DocumentTimestamp(const DocumentEntry& entry);

// The timestamp as a date value (days since 30 December 1899), 0 when it does not parse: such
// documents sort before every dated one.
double DocumentDate(const DocumentEntry& entry);

// The template fields of the document saved `n`-th in a batch over `box` of `mfp`.
TemplateFields DocumentTemplateFields(const DocumentEntry& entry, const QString& box,
                                      const QString& mfp, int n);
