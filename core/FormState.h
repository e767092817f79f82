// The one record of all program state, shared by every routine of the window.
#pragma once

#include "core/CheckedArray.h"

#include <cstdint>

// Cell codes of the board grid.
inline constexpr std::int32_t EMPTY = 0;
inline constexpr std::int32_t COVERED = 1;
inline constexpr std::int32_t BORDER = 99;

// The orientations of the table, and the pieces they belong to (one copy of each per tiling).
inline constexpr int kOrientationCount = 63;
inline constexpr int kPieceCount = 12;

// Fields in a fixed order; every array is allocated whole with its inclusive ranges.
struct FormState {
    CheckedArray2<std::int32_t, 0, 11, 0, 7> Board{"Board"}; // [column][row]
    CheckedArray<std::int32_t, 0, 12> PieceLeft{"PieceLeft"};
    CheckedArray<std::int32_t, 0, 20> StackX{"StackX"};
    CheckedArray<std::int32_t, 0, 20> StackY{"StackY"};
    CheckedArray<std::int32_t, 0, 20> StackOrient{"StackOrient"};
    CheckedArray<std::int32_t, 0, 63> PieceOf{"PieceOf"};
    CheckedArray2<std::int32_t, 0, 63, 0, 4> OffX{"OffX"}; // [orientation][cell]
    CheckedArray2<std::int32_t, 0, 63, 0, 4> OffY{"OffY"};
    std::int32_t CurX = 0;
    std::int32_t CurY = 0;
    std::int32_t CellX = 0;
    std::int32_t CellY = 0;
    std::int32_t PieceNo = 0;
    std::int32_t OrientNo = 0;
    std::int32_t PatternCount = 0;
    std::int32_t Depth = 0;
    std::int32_t PieceColor = 0;
    std::int32_t NextFlag = 0;
    std::int32_t CellSize = 0;
};
