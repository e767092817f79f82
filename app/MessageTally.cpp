// The count of each message: whole at first, then at each power of ten.
#include "app/MessageTally.h"

bool MessageTally::isPowerOfTen(std::int64_t count)
{
    while (count >= 10 && count % 10 == 0)
        count /= 10;
    return count == 1;
}

MessageTally::Verdict MessageTally::tell(std::string_view message, Weight weight)
{
    Kinds& kinds = weight == Weight::Chatter ? m_chatter : m_warnings;
    Verdict verdict;
    auto found = kinds.counts.find(std::string(message));
    if (found == kinds.counts.end() && kinds.counts.size() >= kMostKept) {
        verdict.other = true;
        verdict.count = ++kinds.others;
        // The first of the others is printed whole, so that the flood's kind shows.
        verdict.print = verdict.count == 1            ? Verdict::Print::Whole
                        : isPowerOfTen(verdict.count) ? Verdict::Print::Count
                                                      : Verdict::Print::Nothing;
        return verdict;
    }
    if (found == kinds.counts.end())
        found = kinds.counts.emplace(std::string(message), 0).first;
    verdict.count = ++found->second;
    if (verdict.count <= kShownInFull) {
        verdict.print = Verdict::Print::Whole;
        verdict.lastInFull = verdict.count == kShownInFull;
    } else if (isPowerOfTen(verdict.count)) {
        verdict.print = Verdict::Print::Count;
    }
    return verdict;
}
