/*
 * Estimates the pages a batch has left. plan must run first: it sums each chosen document's page
 * count from the listing, cut to the request's range. The observer calls then retire one document
 * at a time, and the rate estimator turns the remaining pages into seconds.
 */
#include "collect/batchtimeleft.h"

#include <algorithm>

#include "device/devicetables.h"

namespace {

// The pages a document of `pages` pages brings for the request's range.
std::int64_t PagesInRange(std::int64_t pages, const BatchRequest& request) {
    // Negative counts become 0. Example: range 3..5 of a 4-page document gives min(5, 4) - 3 + 1 =
    // 2 pages; range 6..8 of it gives 0, not -1.
    pages = std::max<std::int64_t>(0, pages);
    if (request.firstPage == 0 && request.lastPage == 0) {
        return pages;
    }
    const std::int64_t last = std::min<std::int64_t>(request.lastPage, pages);
    return std::max<std::int64_t>(0, last - request.firstPage + 1);
}

}  // namespace

BatchTimeLeft::BatchTimeLeft(RateEstimator::Clock clock) : rate_(std::move(clock)) {}

void BatchTimeLeft::plan(const BatchRequest& request) {
    planned_.clear();
    plannedLeft_ = currentPlanned_ = currentDone_ = 0;
    const DocumentTable& table = DocumentTableFor(request.mfp);
    const int count = std::clamp(table.count, 0, kDocumentTableSize);
    for (int i = 0; i < count; ++i) {
        const DocumentEntry& entry = table.entries[i];
        const bool chosen =
            entry.fileId != 0 &&
            (request.fileIds.empty() || std::find(request.fileIds.begin(), request.fileIds.end(),
                                                  entry.fileId) != request.fileIds.end());
        // A file id listed twice is planned once, and file id 0 is never planned.
        if (chosen && planned_.find(entry.fileId) == planned_.end()) {
            const std::int64_t pages = PagesInRange(entry.pages, request);
            planned_[entry.fileId] = pages;
            plannedLeft_ += pages;
        }
    }
    rate_.restart();
}

void BatchTimeLeft::documentStarted(const DocumentResult& doc) {
    const auto found = planned_.find(doc.fileId);
    currentPlanned_ = found != planned_.end() ? found->second : 0;
    currentDone_ = 0;
}

void BatchTimeLeft::pageDone(int page, int) {
    // The page number is not a delta: only its growth since the last call reaches the rate, so a
    // repeated or lower number adds nothing.
    if (page > currentDone_) {
        rate_.addDone(page - currentDone_);
        currentDone_ = page;
    }
}

void BatchTimeLeft::documentFinished(const DocumentResult& doc) {
    const auto found = planned_.find(doc.fileId);
    if (found != planned_.end()) {
        plannedLeft_ -= found->second;
        planned_.erase(found);
    }
    currentPlanned_ = currentDone_ = 0;
}

std::int64_t BatchTimeLeft::pagesLeft() const {
    // The current document's done pages are capped at its plan, so a document outside the plan
    // (planned 0) subtracts nothing.
    return std::max<std::int64_t>(0, plannedLeft_ - std::min(currentDone_, currentPlanned_));
}
