// The traffic log's ring and counts, and the text form of a line shared by the window and the
// command line.
#include <gtest/gtest.h>

#include <string>

#include "control/TrafficLog.h"

namespace {

LinkLine lineOf(std::string_view text, LineDirection direction = LineDirection::Received,
                uint64_t us = 0, bool cut = false) {
    return LinkLine{direction, us, text, cut};
}

struct EscapeCase {
    std::string Bytes;
    std::string Shown;
    bool NonText;
};

class Escaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, ShowsEveryByteAsPrintableText) {
    EXPECT_EQ(escapedText(GetParam().Bytes), GetParam().Shown);
    EXPECT_EQ(hasNonText(GetParam().Bytes), GetParam().NonText);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Escaping,
    ::testing::Values(EscapeCase{"ISet=25", "ISet=25", false},
                      EscapeCase{std::string("RDc=1\0x", 7), "RDc=1\\x00x", true},
                      EscapeCase{"\nISet=25", "\\x0AISet=25", true},
                      EscapeCase{"a\\b", "a\\\\b", false},
                      EscapeCase{"\x7F\xFF", "\\x7F\\xFF", true}, EscapeCase{"", "", false}));

struct NameCase {
    const char* Text;
    const char* Name;
    bool Names;
};

class VariableFilter : public ::testing::TestWithParam<NameCase> {};

TEST_P(VariableFilter, MatchesTheWholeNameOnly) {
    EXPECT_EQ(namesVariable(GetParam().Text, GetParam().Name), GetParam().Names);
}

INSTANTIATE_TEST_SUITE_P(Lines, VariableFilter,
                         ::testing::Values(NameCase{"ISet=25", "ISet", true},
                                           NameCase{"ISet?", "ISet", true},
                                           NameCase{"ISetMin =25", "ISet", false},
                                           NameCase{"LoopQueryTime =500", "Time", false},
                                           NameCase{"Time", "Time", true},
                                           NameCase{"x ISetMin ISet =1", "ISet", true},
                                           NameCase{"MeasData?", "", true}));

TEST(TrafficLine, ShowsMillisecondsSinceTheLinkOpenedDirectionAndCut) {
    TrafficEntry sent{LineDirection::Sent, 2'001'500, 0, "ISet=25", false, false};
    EXPECT_EQ(formatTrafficLine(sent, 1'000'000, false), "  1001.500 > ISet=25");
    TrafficEntry received{LineDirection::Received, 1'000'250, 0, std::string(3, '\r'), true, true};
    EXPECT_EQ(formatTrafficLine(received, 1'000'000, false), "     0.250 < \\x0D\\x0D\\x0D [cut]");
    // The time of day comes first on demand: HH:MM:SS.mmm.
    const std::string withClock = formatTrafficLine(sent, 1'000'000, true);
    ASSERT_EQ(withClock.size(), 13 + 20u) << withClock;
    EXPECT_EQ(withClock.substr(2, 1), ":");
    EXPECT_EQ(withClock.substr(13), "  1001.500 > ISet=25");
}

TEST(TrafficLogRing, KeepsTheLastLinesOldestFirstAndCountsEveryLineSeen) {
    TrafficLog log;
    const size_t total = TrafficLog::kCapacity + 25;
    for (size_t i = 0; i < total; ++i) {
        const std::string text = std::to_string(i) + (i % 10 == 0 ? std::string(1, '\0') : "");
        log.add(lineOf(text, LineDirection::Received, i, i % 100 == 0));
    }
    EXPECT_EQ(log.size(), TrafficLog::kCapacity);
    EXPECT_EQ(log.added(), total);
    EXPECT_EQ(log.at(0).MonotonicUs, 25u);
    EXPECT_EQ(log.at(TrafficLog::kCapacity - 1).MonotonicUs, total - 1);
    EXPECT_EQ(log.cutLines(), (total + 99) / 100);
    EXPECT_EQ(log.nonTextLines(), (total + 9) / 10);

    log.clear();
    EXPECT_EQ(log.size(), 0u);
    EXPECT_EQ(log.added(), 0u);
    EXPECT_EQ(log.cutLines(), 0u);
    log.add(lineOf("after"));
    EXPECT_EQ(log.at(0).Text, "after");
}

TEST(TrafficLogRing, TakesTheLinksLinesOnlyWhileWatching) {
    TrafficLog log;
    LinkLines.Notify(lineOf("before"));
    log.watch();
    log.watch();
    LinkLines.Notify(lineOf("during", LineDirection::Sent));
    log.stopWatching();
    LinkLines.Notify(lineOf("after"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.at(0).Text, "during");
    EXPECT_EQ(log.at(0).Direction, LineDirection::Sent);
    EXPECT_TRUE(LinkLines.Empty()) << "a closed view costs the link nothing";
}

}  // namespace
