// Pages a second and the time left, on a fake clock: when a figure is first given, how it
// follows a link that changes speed or stalls, and how a duration is worded.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/progress/rateestimator.h"

namespace {

struct Step {
    std::int64_t at;     // ms after the start
    std::int64_t units;  // finished at that moment (0: only look)
};

struct RateCase {
    std::string name;
    std::vector<Step> steps;
    std::int64_t lookAt;     // ms after the start
    std::int64_t remaining;  // units still to do
    double rate;             // expected units a second (0: not known)
    std::int64_t secondsLeft;
};

class RateEstimatorTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(RateEstimatorTest, GivesTheRateAndTimeLeft) {
    const RateCase& c = GetParam();
    std::int64_t clock = 5'000'000;  // any start: only differences count
    const std::int64_t start = clock;
    RateEstimator estimator([&clock] { return clock; });
    for (const Step& step : c.steps) {
        clock = start + step.at;
        estimator.addDone(step.units);
    }
    clock = start + c.lookAt;
    EXPECT_NEAR(estimator.unitsPerSecond(), c.rate, 1e-9);
    EXPECT_EQ(estimator.secondsLeft(c.remaining), c.secondsLeft);
}

std::vector<Step> Steady(int pages, std::int64_t everyMs, std::int64_t from = 0) {
    std::vector<Step> steps;
    for (int i = 1; i <= pages; ++i) {
        steps.push_back({from + i * everyMs, 1});
    }
    return steps;
}

std::vector<Step> Join(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RateEstimatorTest,
    ::testing::Values(
        RateCase{"NothingDoneIsNotKnown", {}, 5'000, 10, 0.0, -1},
        RateCase{"TheFirstSecondIsNotKnown", Steady(3, 200), 800, 10, 0.0, -1},
        RateCase{"AfterTheFirstSecondItIs", Steady(5, 200), 1'000, 10, 5.0, 2},
        RateCase{"NoneRemainingIsZeroSeconds", Steady(5, 200), 1'000, 0, 5.0, 0},
        RateCase{"NoneRemainingWhileUnknown", {}, 0, 0, 0.0, 0},
        RateCase{"SecondsAreRoundedUp", Steady(3, 1'000), 3'000, 4, 1.0, 4},
        RateCase{"ManyAtOnceCount", {{2'000, 10}}, 2'000, 15, 5.0, 3},
        RateCase{"NegativeCountsAreIgnored", {{1'000, 4}, {1'500, -3}, {1'500, 0}}, 2'000, 2, 2.0, 1},
        // Two minutes at 1 page/s, then 4 pages/s for a minute: the last minute counts.
        RateCase{"ItFollowsAFasterLink", Join(Steady(120, 1'000), Steady(240, 250, 120'000)),
                 180'000, 40, 4.0, 10},
        // 10 pages in 10 s, then nothing for 30 s: the stall lowers the rate.
        RateCase{"AStallLowersTheRate", Steady(10, 1'000), 40'000, 5, 0.25, 20}),
    [](const ::testing::TestParamInfo<RateCase>& info) { return info.param.name; });

TEST(RateEstimator, RestartForgetsTheEarlierRun) {
    std::int64_t clock = 0;
    RateEstimator estimator([&clock] { return clock; });
    clock = 2'000;
    estimator.addDone(100);
    ASSERT_GT(estimator.unitsPerSecond(), 0.0);
    estimator.restart();
    EXPECT_EQ(estimator.unitsPerSecond(), 0.0);
    clock = 4'000;
    estimator.addDone(1);
    EXPECT_NEAR(estimator.unitsPerSecond(), 0.5, 1e-9);
}

TEST(DurationText, IsWordedForSomeoneWaiting) {
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        {-1, ""},        {0, "0 s"},         {1, "5 s"},          {5, "5 s"},
        {6, "10 s"},     {54, "55 s"},       {56, "1 min"},       {89, "1 min"},
        {90, "2 min"},   {3'569, "59 min"},  {3'570, "1 h 00 min"}, {3'600 + 5 * 60, "1 h 05 min"},
        {26 * 3'600, "26 h 00 min"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DurationText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
    }
    DurationTexts german{QStringLiteral("%1 Sek."), QStringLiteral("%1 Min."),
                         QStringLiteral("%1 Std. %2 Min.")};
    EXPECT_EQ(DurationText(7'500, german), QStringLiteral("2 Std. 05 Min."));
}

TEST(RateNumberText, OneDecimalBelowTen) {
    EXPECT_EQ(RateNumberText(2.46), QStringLiteral("2.5"));
    EXPECT_EQ(RateNumberText(9.94), QStringLiteral("9.9"));
    EXPECT_EQ(RateNumberText(12.6), QStringLiteral("13"));
}

}  // namespace
