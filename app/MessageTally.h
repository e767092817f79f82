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
class MessageTally {
public:
    static constexpr std::int64_t kShownInFull = 3;
    static constexpr std::size_t kMostKept = 64;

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

    Verdict tell(std::string_view message);

private:
    static bool isPowerOfTen(std::int64_t count);

    std::unordered_map<std::string, std::int64_t> m_counts;
    std::int64_t m_others = 0;
};
