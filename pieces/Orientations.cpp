// Fills the orientation table: for each orientation its piece number, then five offset pairs.
#include "pieces/Orientations.h"

#include "core/Program.h"
#include "pieces/NumberReader.h"

#include <cstdint>
#include <optional>

namespace {

// Values are pulled from the reader one at a time, and only their order decides which cell each
// one fills, so line breaks in the file need not match orientations. The first missing or bad
// value throws, which leaves the cells before it already overwritten.
std::int32_t readValue(NumberReader& reader, const std::string& fileName, int orientation, int position)
{
    const std::optional<Field> field = reader.next();
    const std::string file = "ファイル \"" + fileName + "\"";
    if (!field) {
        // A failed read also ends in an empty field, so it is ruled out first; otherwise it would
        // be reported as too few values.
        if (!reader.readError().empty())
            throw RunFailure{file + " を読み込めません: " + reader.readError()};
        throw RunFailure{file + " の値が足りません: " + std::to_string(kOrientationCount * kValuesPerOrientation) +
                         " 個の値が要りますが " + std::to_string(reader.fieldsRead()) + " 個しかありません"};
    }
    if (field->result == ParseResult::Ok)
        return field->value;
    const std::string where = file + " の " + std::to_string(field->line) + " 行目、向き " +
                              std::to_string(orientation) + " の " + std::to_string(position) + " 番目の値 " +
                              field->quoted();
    if (field->result == ParseResult::TooLarge)
        throw RunFailure{where + " は 32 ビット整数の範囲を超えています"};
    throw RunFailure{where + " は整数ではありません"};
}

} // namespace

void readOrientations(Program& program, NumberReader& reader, const std::string& fileName)
{
    FormState& s = program.state;
    // Orientations count from 1, so row 0 is left untouched.
    for (int n = 1; n <= kOrientationCount; ++n) {
        s.PieceOf[n] = readValue(reader, fileName, n, 1);
        for (int i = 0; i <= 4; ++i) {
            // Positions are 1-based for the messages: i = 0 gives 2 and 3, i = 4 gives 10 and 11,
            // the last of kValuesPerOrientation.
            s.OffX[n][i] = readValue(reader, fileName, n, 2 + 2 * i);
            s.OffY[n][i] = readValue(reader, fileName, n, 3 + 2 * i);
        }
    }
}
