#pragma once
// The batch windows' texts put together from the text tables (app/texts/owntextids.h), so a
// language file translates them. Device texts and the engine's reasons are inserted as they are.

#include <QString>

#include <cstdint>

#include "collect/batchrequest.h"
#include "collect/filenametemplate.h"

// The template's fault in the window's words; empty for none.
QString TemplateFaultText(const TemplateFault& fault);

// The summary's line for the whole run: the counts, and how the run ended when it ended early.
// A refused run shows the engine's message as it is.
QString BatchSummaryText(const BatchResult& result);

// "8.5 pages a second, 2 min left"; empty while the rate is not known.
QString BatchRateText(double pagesPerSecond, std::int64_t secondsLeft);
