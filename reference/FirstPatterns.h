// A table's first five patterns as the reference search finds them, and what it paints between the first two, as text.
#pragma once

#include "core/FormState.h"

#include <string>

// The tests in X read the shipped table's as tests/x11/first-patterns.txt, which
// itanarabe-first-patterns writes: for patterns 1 to 5 the orientation, then the piece, of each
// cell, a line a row; then each cell painted from the first pattern's pause to the second
// pattern, as "x y piece" with the piece it is painted with last (0: a removal, white). Empty
// when the table has no fifth pattern or the reference does not run it.
std::string firstPatternsText(const FormState& start);
