#include "app/progress/rateestimator.h"

#include <cmath>

#include "platform/tickcount.h"

namespace {

// The rate is taken over about this long, so it follows a link that gets slower or faster.
constexpr std::int64_t kWindowMs = 60'000;
// Before this much of the run has passed, a figure would be a guess from one short page.
constexpr std::int64_t kFirstEstimateMs = 1'000;

}  // namespace

RateEstimator::RateEstimator(Clock clock) : clock_(std::move(clock)) {
    restart();
}

std::int64_t RateEstimator::now() const {
    return clock_ ? clock_() : static_cast<std::int64_t>(platform::tickCount());
}

void RateEstimator::restart() {
    started_ = now();
    done_ = 0;
    samples_.assign(1, Sample{started_, 0});
}

void RateEstimator::addDone(std::int64_t units) {
    if (units <= 0) {
        return;
    }
    done_ += units;
    const std::int64_t at = now();
    samples_.push_back({at, done_});
    // Keep one sample at or before the window's start as the anchor.
    while (samples_.size() > 2 && samples_[1].at <= at - kWindowMs) {
        samples_.pop_front();
    }
}

double RateEstimator::unitsPerSecond() const {
    const std::int64_t at = now();
    if (done_ <= 0 || at - started_ < kFirstEstimateMs) {
        return 0.0;
    }
    const Sample& anchor = samples_.front();
    const std::int64_t span = at - anchor.at;
    if (span <= 0 || done_ <= anchor.done) {
        return 0.0;
    }
    return static_cast<double>(done_ - anchor.done) * 1000.0 / static_cast<double>(span);
}

std::int64_t RateEstimator::secondsLeft(std::int64_t remaining) const {
    if (remaining <= 0) {
        return 0;
    }
    const double rate = unitsPerSecond();
    if (rate <= 0.0) {
        return -1;
    }
    return static_cast<std::int64_t>(std::ceil(static_cast<double>(remaining) / rate));
}

QString DurationText(std::int64_t seconds, const DurationTexts& texts) {
    if (seconds < 0) {
        return QString();
    }
    if (seconds == 0) {
        return texts.seconds.arg(0);
    }
    if (seconds < 60) {
        const std::int64_t shown = std::max<std::int64_t>(5, (seconds + 4) / 5 * 5);
        if (shown < 60) {
            return texts.seconds.arg(shown);
        }
    }
    const std::int64_t minutes = (seconds + 30) / 60;
    if (minutes < 60) {
        return texts.minutes.arg(std::max<std::int64_t>(1, minutes));
    }
    return texts.hoursMinutes.arg(minutes / 60).arg(minutes % 60, 2, 10, QChar(u'0'));
}

QString RateNumberText(double unitsPerSecond) {
    return QString::number(unitsPerSecond, 'f', unitsPerSecond < 10.0 ? 1 : 0);
}
