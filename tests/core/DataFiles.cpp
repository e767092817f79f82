// Orientation files for the tests.
#include "DataFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

// Makes the orientation files that tests serve, and gives two ways to check how the program loaded
// them. tableText and shippedText produce the text, and plainValues reads such text without the
// program's reader. tableOf and tableFromValues then put the loaded state and the plain values
// into the same layout of 64 records of 11 numbers, ready to be compared.
std::string tableText(const std::vector<Orientation>& orientations)
{
    std::vector<Orientation> all = orientations;
    while (all.size() < 63)
        all.push_back(Orientation{0, kVerticalI});
    // A list longer than 63 skips the padding loop and is caught here; the text is still returned,
    // with all its records.
    EXPECT_EQ(all.size(), 63u) << "a table holds 63 orientations";
    std::string text;
    for (const Orientation& o : all) {
        text += std::to_string(o.piece);
        for (const auto& cell : o.cells) {
            text += ',';
            text += std::to_string(cell[0]);
            text += ',';
            text += std::to_string(cell[1]);
        }
        text += "\n";
    }
    return text;
}

std::string shippedText()
{
    std::ifstream in(ITANARABE_SHIPPED_DATA, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << ITANARABE_SHIPPED_DATA;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::int32_t> plainValues(const std::string& text)
{
    std::vector<std::int32_t> values;
    std::string field;
    const auto flush = [&] {
        if (!field.empty())
            values.push_back(std::stoi(field));
        field.clear();
    };
    for (char c : text) {
        if (c == ',' || c == '\n')
            flush();
        else
            field += c;
    }
    // The last value may have no line break after it. After a final line break the field is empty
    // and nothing is added.
    flush();
    return values;
}

std::vector<std::int32_t> tableOf(const FormState& s)
{
    std::vector<std::int32_t> table;
    for (int n = 0; n <= 63; ++n) {
        table.push_back(s.PieceOf[n]);
        for (int i = 0; i <= 4; ++i) {
            table.push_back(s.OffX[n][i]);
            table.push_back(s.OffY[n][i]);
        }
    }
    return table;
}

std::vector<std::int32_t> tableFromValues(const std::vector<std::int32_t>& values)
{
    // Eleven zeros are record 0, a piece number and five pairs. The 693 values taken after it are
    // 63 records of 11.
    std::vector<std::int32_t> table(11, 0);
    for (std::size_t i = 0; i < values.size() && i < 693; ++i)
        table.push_back(values[i]);
    return table;
}
