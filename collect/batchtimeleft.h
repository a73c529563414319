#pragma once
// The time a batch has left, for its progress displays: the pages its chosen documents are
// expected to bring (from the box's listing), the pages that came so far, and their rate.

#include <cstdint>
#include <map>

#include "app/progress/rateestimator.h"
#include "collect/batchrequest.h"

class BatchTimeLeft {
  public:
    explicit BatchTimeLeft(RateEstimator::Clock clock = {});

    // Before the run: the pages of each document the request names (every listed one when it
    // names none), cut to its page range, taken from the box's listing as it stands. Starts
    // the clock.
    void plan(const BatchRequest& request);

    // What the batch's observer hears, passed on. A document the plan does not know counts
    // its pages as they come and adds nothing to what is left.
    void documentStarted(const DocumentResult& doc);
    void pageDone(int page, int pages);
    void documentFinished(const DocumentResult& doc);

    // Pages a second; 0 while not known.
    double pagesPerSecond() const { return rate_.unitsPerSecond(); }
    // Pages still to come: of the documents not finished, less those of the current one.
    std::int64_t pagesLeft() const;
    // Seconds for the pages left at the current rate; -1 while not known.
    std::int64_t secondsLeft() const { return rate_.secondsLeft(pagesLeft()); }

  private:
    RateEstimator rate_;
    std::map<std::uint32_t, std::int64_t> planned_;  // file id -> pages still expected
    std::int64_t plannedLeft_ = 0;                   // sum of planned_
    std::int64_t currentPlanned_ = 0;                // of the document under way
    std::int64_t currentDone_ = 0;
};
