// The wording of an index failure, shared by every checked array.
#include "core/Failure.h"

namespace {
[[noreturn]] void throwOutOfRange(const char* array, const std::string& indices, int index, int lo, int hi)
{
    throw RunFailure{"配列の添字が範囲外です: " + std::string(array) + "[" + indices + "] (添字 " +
                     std::to_string(index) + " は " + std::to_string(lo) + ".." + std::to_string(hi) + " の外です)"};
}
} // namespace

void throwIndexFailure(const char* array, int index, int lo, int hi)
{
    throwOutOfRange(array, std::to_string(index), index, lo, hi);
}

void throwIndexFailure2(const char* array, int first, int second, int lo, int hi)
{
    throwOutOfRange(array, std::to_string(first) + "][" + std::to_string(second), second, lo, hi);
}
