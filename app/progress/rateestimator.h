#pragma once
// How fast a long run goes and how long it has left: pages a second over the last minute, and
// the seconds the remaining pages take at that rate. Widget-free, so the progress windows and
// the command-line client show the same figures.

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>

class RateEstimator {
  public:
    // Milliseconds of a monotonic clock; the default is the system's (platform::tickCount).
    using Clock = std::function<std::int64_t()>;

    explicit RateEstimator(Clock clock = {});

    // Starts afresh: the run begins now and nothing is done yet.
    void restart();

    // `units` more were finished just now (a negative count is ignored).
    void addDone(std::int64_t units);

    // Units a second, measured from the oldest sample of the last minute (the start at first)
    // up to now, so a stall lowers it. 0 while it is not known yet: before the first unit, and
    // for the first second of the run.
    double unitsPerSecond() const;

    // The seconds `remaining` units take at the current rate, rounded up; 0 when none remain,
    // -1 while the rate is not known.
    std::int64_t secondsLeft(std::int64_t remaining) const;

  private:
    struct Sample {
        std::int64_t at;    // clock milliseconds
        std::int64_t done;  // units finished by then
    };
    std::int64_t now() const;

    Clock clock_;
    std::int64_t started_ = 0;
    std::int64_t done_ = 0;
    std::deque<Sample> samples_;  // oldest first; the first is the anchor of the rate
};

// The words of a duration; the defaults are English ("%1 s", "%1 min", "%1 h %2 min").
struct DurationTexts {
    QString seconds = QStringLiteral("%1 s");
    QString minutes = QStringLiteral("%1 min");
    QString hoursMinutes = QStringLiteral("%1 h %2 min");
};

// A duration as it is shown to someone waiting: under a minute in steps of 5 seconds (rounded
// up, so "0 s" shows only when nothing remains), under an hour in whole minutes, then hours and
// minutes ("1 h 05 min"). Negative seconds give an empty text.
QString DurationText(std::int64_t seconds, const DurationTexts& texts = {});

// A rate as it is shown: one decimal below 10 ("2.5"), whole numbers from there on.
QString RateNumberText(double unitsPerSecond);
