/*
 * Puts the batch windows' texts together from message templates: a template fault, the summary
 * line counted over a run's document results, and the rate line.
 */
#include "ui/batch/batchtexts.h"

#include "app/progress/rateestimator.h"
#include "app/texts/owntextids.h"
#include "ui/progress/progresstexts.h"
#include "ui/uitexts.h"

QString TemplateFaultText(const TemplateFault& fault) {
    switch (fault.kind) {
        case TemplateFault::None:
            // None falls through to the empty string at the end.
            break;
        case TemplateFault::Empty:
            return MessageText(kTextTemplateEmpty);
        case TemplateFault::Unclosed:
            return MessageText(kTextTemplateUnclosed).arg(fault.position);
        case TemplateFault::UnknownToken:
            return MessageText(kTextTemplateUnknownToken).arg(fault.token);
        case TemplateFault::NoFormat:
            return MessageText(kTextTemplateNoFormat).arg(fault.token);
        case TemplateFault::ZerosOnly:
            return MessageText(kTextTemplateZerosOnly).arg(fault.token);
    }
    return QString();
}

QString BatchSummaryText(const BatchResult& result) {
    if (result.kind == BatchResult::Refused) {
        return result.message;
    }
    int saved = 0, skipped = 0, failed = 0, deleted = 0;
    for (const DocumentResult& doc : result.documents) {
        // Each comparison adds 1 or 0. deleted is counted apart from the kind, so a saved document
        // that was then deleted counts in both saved and deleted.
        saved += doc.kind == DocumentResult::Saved;
        skipped += doc.kind == DocumentResult::AlreadySaved;
        failed += doc.kind == DocumentResult::Failed;
        deleted += doc.deleted;
    }
    QString text = MessageText(kTextBatchCounts).arg(saved).arg(skipped).arg(failed).arg(deleted);
    // A run that ended early wraps the counts in the message for how it ended.
    if (result.kind == BatchResult::DeviceLost) {
        text = MessageText(kTextBatchDeviceLost).arg(text);
    } else if (result.kind == BatchResult::Cancelled) {
        text = MessageText(kTextBatchCancelled).arg(text);
    }
    return text;
}

QString BatchRateText(double pagesPerSecond, std::int64_t secondsLeft) {
    // A rate of 0 or below, or a negative time left, gives an empty text, which showRate takes as
    // unknown.
    if (pagesPerSecond <= 0.0 || secondsLeft < 0) {
        return QString();
    }
    return MessageText(kTextPagesPerSecondLeft)
        .arg(RateNumberText(pagesPerSecond), WindowDurationText(secondsLeft));
}
