/*
 * Supplies the progress dialog's localized texts: its caption and button labels through the shared
 * dialog localizer, and time-left durations built from the message table's duration formats.
 */
#include "ui/progress/progresstexts.h"

#include "app/progress/rateestimator.h"
#include "app/texts/localizedialog.h"
#include "app/texts/owntextids.h"
#include "app/texts/texttables.h"
#include "platform/dialogframe.h"

void LocalizeProgressDialog(DialogFrame& dialog) {
    // Pairs control ids with text ids, id 0 being the window caption; the -1 entry ends the table.
    static const CaptionTable kCaptions = {{0, 15101}, {5201, 15201}, {5202, 15202}, {-1, 0}};
    LocalizeDialog(&dialog, kCaptions);
}

QString WindowDurationText(std::int64_t seconds) {
    DurationTexts texts;
    texts.seconds = FindTableText(MessageTextTable, kTextDurationSeconds);
    texts.minutes = FindTableText(MessageTextTable, kTextDurationMinutes);
    texts.hoursMinutes = FindTableText(MessageTextTable, kTextDurationHours);
    return DurationText(seconds, texts);
}
