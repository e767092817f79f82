// The count of each message a library prints, so that one repeated without end stays a few lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

// Keeps how often each message has come. The first kShownInFull times a message is printed whole;
// from then on it is counted, and said again with its count at its 10th, 100th, 1000th, ... time,
// so that its lines grow with the logarithm of its count. At most kMostKept different messages
// are told apart; later new ones share one count, "other messages", that is told the same way.
// Chatter (a library's debug and info messages, which a session with them all on has in hundreds
// of kinds) has kinds and a count of others of its own: it never takes the place of a warning.
class MessageTally {
public:
    static constexpr std::int64_t kShownInFull = 3;
    static constexpr std::size_t kMostKept = 64;

    enum class Weight {
        Chatter, // debug and info
        Warning, // a warning or worse
    };

    struct Verdict {
        enum class Print {
            Nothing, // counted only
            Whole,   // the message as it is
            Count,   // one line with the count of the message, or of the other messages
        };
        Print print = Print::Nothing;
        std::int64_t count = 0;  // how many times this message (or, when other, any of the others) came
        bool other = false;      // counted among the other messages, past kMostKept
        bool lastInFull = false; // the message's kShownInFull-th time: from now on it is counted
    };

    // One more time of the message, which is told apart from others by what it says, not by
    // the line it is printed as (a line with the time in it is new every time).
    Verdict tell(std::string_view message, Weight weight = Weight::Warning);

private:
    struct Kinds {
        std::unordered_map<std::string, std::int64_t> counts;
        std::int64_t others = 0;
    };

    static bool isPowerOfTen(std::int64_t count);

    Kinds m_chatter;
    Kinds m_warnings;
};
