// The wording of the failures of numbers: an index outside its array, a sum outside 32 bits.
#include "core/Failure.h"

namespace {
// Takes the subscripts as ready-joined text, so one wording serves both dimensions; index is the
// single subscript that failed, checked against lo..hi.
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
    // The joined text supplies only the inner brackets: first 3 and second 9 read as [3][9]. The
    // range shown is the second index's, since the first has already passed its own check.
    throwOutOfRange(array, std::to_string(first) + "][" + std::to_string(second), second, lo, hi);
}

void throwSumFailure(const char* operation, const char* left, int leftValue, const char* array, int first, int second,
                     int rightValue)
{
    // Widened before adding, because checkedSum comes here only when the int sum overflows:
    // 2147483647 + 1 is reported as 2147483648.
    const long long sum = static_cast<long long>(leftValue) + rightValue;
    throw RunFailure{"整数の和が 32 ビットの範囲を超えます: " + std::string(operation) + "の " + left + " + " + array +
                     "[" + std::to_string(first) + "][" + std::to_string(second) + "] (" + std::to_string(leftValue) +
                     " + " + std::to_string(rightValue) + " = " + std::to_string(sum) + ")"};
}
