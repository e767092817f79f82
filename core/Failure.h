// The two ways control leaves the logic early: the program's end, and a failure it does not handle.
#pragma once

#include <string>

// A failure the program does not handle: an index outside its array, a file that cannot be used.
// It never leaves the logic: the one handler wrapper (Program::handle) catches it and reports it.
struct RunFailure {
    std::string message;
};

// Thrown inside the logic once the program has ended, to unwind the search and the pause back to
// the event handler that started them. The handler wrapper catches it; it never reaches the
// windowing system.
struct ProgramEnd {};

// The failure of an index outside its array, worded once for every checked array. Out of line and
// cold, so the checks stay small where they are inlined.
[[noreturn, gnu::cold]] void throwIndexFailure(const char* array, int index, int lo, int hi);
[[noreturn, gnu::cold]] void throwIndexFailure2(const char* array, int first, int second, int lo, int hi);

// The failure of a sum of a cell and an offset that leaves the 32 bits every number is held in:
// the operation it was for, the two terms as the state record names them, and their values.
[[noreturn, gnu::cold]] void throwSumFailure(const char* operation, const char* left, int leftValue, const char* array,
                                             int first, int second, int rightValue);

// left + array[first][second] (whose value is right), or the failure above when the sum does not
// fit in 32 bits: never a wrapped number.
inline int checkedSum(const char* operation, const char* leftName, int left, const char* array, int first, int second,
                      int right)
{
    int sum = 0;
    if (__builtin_add_overflow(left, right, &sum)) [[unlikely]]
        throwSumFailure(operation, leftName, left, array, first, second, right);
    return sum;
}
