// The count of repeated messages: whole a few times, then at each power of ten, and bounded kinds.
#include "app/MessageTally.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Print = MessageTally::Verdict::Print;

// The times, out of `count`, that a message repeated that often was printed whole or counted.
std::vector<std::int64_t> printedAt(MessageTally& tally, const std::string& message, std::int64_t count, Print kind)
{
    // Expecting the count to equal i means the tally must not have been told this message before
    // the call.
    std::vector<std::int64_t> at;
    for (std::int64_t i = 1; i <= count; ++i) {
        const MessageTally::Verdict verdict = tally.tell(message);
        EXPECT_EQ(verdict.count, i);
        if (verdict.print == kind)
            at.push_back(i);
    }
    return at;
}

} // namespace

TEST(MessageTally, AMessageIsPrintedWholeThreeTimesThenCountedAtEachPowerOfTen)
{
    // Two tallies, since printedAt expects counts from 1: a second run on the same one would begin
    // at 100001.
    MessageTally tally;
    MessageTally again;
    EXPECT_EQ(printedAt(tally, "a", 100000, Print::Whole), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(printedAt(again, "a", 100000, Print::Count), (std::vector<std::int64_t>{10, 100, 1000, 10000, 100000}));
}

TEST(MessageTally, TheThirdTimeSaysThatCountingStartsAndMessagesAreCountedApart)
{
    MessageTally tally;
    EXPECT_FALSE(tally.tell("a").lastInFull);
    EXPECT_FALSE(tally.tell("b").lastInFull);
    EXPECT_FALSE(tally.tell("a").lastInFull);
    EXPECT_TRUE(tally.tell("a").lastInFull);
    // The fourth time is past the three whole prints and is no power of ten, so nothing is
    // printed.
    EXPECT_EQ(tally.tell("a").print, Print::Nothing);
    const MessageTally::Verdict b = tally.tell("b");
    // This is the sixth call but only the second for "b"; the four of "a" leave its count alone.
    EXPECT_EQ(b.count, 2);
    EXPECT_EQ(b.print, Print::Whole);
}

TEST(MessageTally, PastTheKindsItKeepsNewMessagesShareOneCount)
{
    MessageTally tally;
    // Distinct texts take up every kept place, so the next unknown message has to join the shared
    // count.
    for (std::size_t i = 0; i < MessageTally::kMostKept; ++i)
        EXPECT_FALSE(tally.tell("kept " + std::to_string(i)).other);
    std::int64_t whole = 0;
    std::vector<std::int64_t> counted;
    for (int i = 1; i <= 1000; ++i) {
        const MessageTally::Verdict verdict = tally.tell("new " + std::to_string(i));
        EXPECT_TRUE(verdict.other);
        // Each text is new, yet the count follows i, because all of them add to one count.
        EXPECT_EQ(verdict.count, i);
        whole += verdict.print == Print::Whole ? 1 : 0;
        if (verdict.print == Print::Count)
            counted.push_back(verdict.count);
    }
    EXPECT_EQ(whole, 1) << "the first of the others shows what they are";
    EXPECT_EQ(counted, (std::vector<std::int64_t>{10, 100, 1000}));
    // The kept ones still count apart.
    const MessageTally::Verdict kept = tally.tell("kept 0");
    EXPECT_FALSE(kept.other);
    // Told once while filling, so this is its second time, whatever the 1000 others did.
    EXPECT_EQ(kept.count, 2);
}

TEST(MessageTally, ChatterHasKindsOfItsOwnAndNeverTakesTheWarnings)
{
    MessageTally tally;
    using Weight = MessageTally::Weight;
    for (int i = 0; i < 1000; ++i)
        tally.tell("debug " + std::to_string(i), Weight::Chatter);
    // The loop ends at "debug 999", so this text is new and finds no place left among the chatter.
    EXPECT_TRUE(tally.tell("debug 1000", Weight::Chatter).other);
    // The same words at both weights are two messages.
    const MessageTally::Verdict same = tally.tell("debug 0", Weight::Warning);
    EXPECT_FALSE(same.other);
    EXPECT_EQ(same.count, 1);
    // Starts at 1 because "debug 0" already holds the first warning place.
    for (std::size_t i = 1; i < MessageTally::kMostKept; ++i) {
        const MessageTally::Verdict verdict = tally.tell("warning " + std::to_string(i), Weight::Warning);
        EXPECT_FALSE(verdict.other) << i;
        EXPECT_EQ(verdict.print, Print::Whole) << i;
    }
    // The text must be one the loop has not told: were kMostKept above 64, it would be a kept
    // message and this would fail.
    EXPECT_TRUE(tally.tell("warning 64", Weight::Warning).other);
}
