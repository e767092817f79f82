// Orientation files for the tests: the shipped one, and small hand-made tables.
#pragma once

#include "core/FormState.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One record of the file: a piece number and five (column, row) offsets, cell 0 first.
struct Orientation {
    int piece = 0;
    std::array<std::array<int, 2>, 5> cells{};
};

// Shapes that tile in easily predictable ways.
inline constexpr std::array<std::array<int, 2>, 5> kVerticalI{{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}};
inline constexpr std::array<std::array<int, 2>, 5> kHorizontalI{{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}};

// The given orientations as records 1, 2, ..., padded to 63 with orientations of piece 0, which
// the search never places and never tests against the board.
std::string tableText(const std::vector<Orientation>& orientations);

// The text of data/ita_data2.txt in the source tree.
std::string shippedText();

// The values of a file written with only commas and line breaks between them, read without the
// program's reader so that the reader can be checked against it.
std::vector<std::int32_t> plainValues(const std::string& text);

// The orientation table as the state holds it, orientation 0 included: for each n = 0..63 the
// piece number, then the five offset pairs. The same layout as the file with a zero record first.
std::vector<std::int32_t> tableOf(const FormState& state);
std::vector<std::int32_t> tableFromValues(const std::vector<std::int32_t>& values);
