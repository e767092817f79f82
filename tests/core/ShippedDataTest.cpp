// The shipped ita_data2.txt meets the rules the search relies on.
#include "DataFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

namespace {

using Cell = std::array<int, 2>;
using CellSet = std::set<Cell>;

// Reads the file's numbers as records of eleven: the piece, then column and row of the anchor and
// of cells 1 to 4. In the first record v[0] is the piece, v[1] and v[2] the anchor, v[9] and v[10]
// cell 4.
std::vector<Orientation> shippedOrientations()
{
    const std::vector<std::int32_t> v = plainValues(shippedText());
    std::vector<Orientation> all;
    // An incomplete record at the end is dropped. The bound is written as a sum because size() -
    // 11 would wrap to a huge number for a shorter list.
    for (std::size_t r = 0; r + 11 <= v.size(); r += 11) {
        Orientation o;
        o.piece = v[r];
        for (std::size_t i = 0; i < 5; ++i)
            o.cells[i] = {v[r + 1 + 2 * i], v[r + 2 + 2 * i]};
        all.push_back(o);
    }
    return all;
}

// Columns come before rows: (1, -3) is after (0, 0), but (0, -1) is not. This is also the order in
// which std::array compares, which anchored() relies on.
bool comesAfterInScanOrder(const Cell& cell, const Cell& anchor)
{
    return cell[0] > anchor[0] || (cell[0] == anchor[0] && cell[1] > anchor[1]);
}

// A set forgets the order of the cells and merges equal ones, so a repeated cell shows as a size
// below five.
CellSet cellsOf(const Orientation& o)
{
    return {o.cells.begin(), o.cells.end()};
}

// The shape moved so that its first cell in scan order sits at (0, 0), as the file writes it.
CellSet anchored(const CellSet& cells)
{
    // The set must not be empty, as the result of min_element is dereferenced.
    const Cell first = *std::min_element(cells.begin(), cells.end());
    CellSet moved;
    for (const Cell& c : cells)
        moved.insert({c[0] - first[0], c[1] - first[1]});
    return moved;
}

// The eight rotations and mirror images of a shape.
std::vector<CellSet> symmetries(const CellSet& cells)
{
    // Images may repeat: a straight piece has only two different ones among its eight.
    std::vector<CellSet> images;
    for (int mirror = 0; mirror < 2; ++mirror) {
        for (int turns = 0; turns < 4; ++turns) {
            CellSet image;
            // Each cell is copied, since the mirroring and the turns change it in place. A quarter
            // turn takes (x, y) to (-y, x), for example (2, 1) to (-1, 2).
            for (Cell c : cells) {
                if (mirror)
                    c = {-c[0], c[1]};
                for (int t = 0; t < turns; ++t)
                    c = {-c[1], c[0]};
                image.insert(c);
            }
            // Turning moves a shape away from (0, 0), so it is anchored again; otherwise equal
            // shapes would not compare equal.
            images.push_back(anchored(image));
        }
    }
    return images;
}

class ShippedData : public ::testing::Test {
protected:
    const std::vector<Orientation> orientations = shippedOrientations();
};

} // namespace

// Both sizes are needed: with up to ten stray values at the end, the reader would still return 63
// records.
TEST_F(ShippedData, HoldsExactly63RecordsOfElevenValues)
{
    EXPECT_EQ(plainValues(shippedText()).size(), 693u);
    EXPECT_EQ(orientations.size(), 63u);
}

// Twelve different numbers, all from 1 to 12, leave none unused.
TEST_F(ShippedData, EveryPieceNumberIsOneToTwelveAndEachIsUsed)
{
    std::set<int> used;
    for (const Orientation& o : orientations) {
        EXPECT_GE(o.piece, 1);
        EXPECT_LE(o.piece, 12);
        used.insert(o.piece);
    }
    EXPECT_EQ(used.size(), 12u);
}

// The fit test does not read the anchor, so one that lay elsewhere would be placed without a
// check.
TEST_F(ShippedData, EveryAnchorIsZeroZero)
{
    for (std::size_t n = 0; n < orientations.size(); ++n)
        EXPECT_EQ(orientations[n].cells[0], (Cell{0, 0})) << "orientation " << n + 1;
}

// The target is the first empty cell in scan order. A cell before the anchor would land on a
// covered cell or the border, and the orientation could never be placed.
TEST_F(ShippedData, EveryOtherCellComesAfterTheAnchorInScanOrder)
{
    for (std::size_t n = 0; n < orientations.size(); ++n) {
        for (int i = 1; i <= 4; ++i) {
            const Cell& c = orientations[n].cells[static_cast<std::size_t>(i)];
            EXPECT_TRUE(comesAfterInScanOrder(c, {0, 0}))
                << "orientation " << n + 1 << " cell " << i << " (" << c[0] << ", " << c[1] << ")";
        }
    }
}

TEST_F(ShippedData, EachCellTouchesTheAnchorOrACellListedBeforeIt)
{
    for (std::size_t n = 0; n < orientations.size(); ++n) {
        const auto& cells = orientations[n].cells;
        for (std::size_t i = 1; i < 5; ++i) {
            bool touches = false;
            // A distance of 1 means a shared edge; diagonal neighbors are 2 apart. As each cell
            // joins an earlier one, the five form one connected piece.
            for (std::size_t j = 0; j < i; ++j)
                touches = touches || std::abs(cells[i][0] - cells[j][0]) + std::abs(cells[i][1] - cells[j][1]) == 1;
            EXPECT_TRUE(touches) << "orientation " << n + 1 << " cell " << i;
        }
    }
}

TEST_F(ShippedData, TheFiveCellsOfEachOrientationAreDistinct)
{
    for (std::size_t n = 0; n < orientations.size(); ++n)
        EXPECT_EQ(cellsOf(orientations[n]).size(), 5u) << "orientation " << n + 1;
}

// Compares the shapes as sets, so the same cells listed in another order, or under another piece,
// count as a repeat.
TEST_F(ShippedData, NoTwoOrientationsCoverTheSameCells)
{
    std::set<CellSet> seen;
    for (std::size_t n = 0; n < orientations.size(); ++n)
        EXPECT_TRUE(seen.insert(cellsOf(orientations[n])).second) << "orientation " << n + 1 << " repeats";
}

// With every image listed under its own piece, the tilings found come in sets of four (the board's
// symmetries) and each piece keeps one color whichever way it lies.
TEST_F(ShippedData, EachPieceListsEveryRotationAndMirrorImageOfItselfAndNoOther)
{
    // A repeated shape would overwrite the earlier entry; the test before this one rules that out.
    // The lookup also needs each shape to be anchored at (0, 0), as the images are.
    std::map<CellSet, int> pieceOfShape;
    for (const Orientation& o : orientations)
        pieceOfShape[cellsOf(o)] = o.piece;
    for (std::size_t n = 0; n < orientations.size(); ++n) {
        for (const CellSet& image : symmetries(cellsOf(orientations[n]))) {
            const auto found = pieceOfShape.find(image);
            ASSERT_NE(found, pieceOfShape.end()) << "an image of orientation " << n + 1 << " is missing";
            EXPECT_EQ(found->second, orientations[n].piece) << "an image of orientation " << n + 1;
        }
    }
}
