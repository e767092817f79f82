// Loading of the orientation table from the text file of piece orientations.
#pragma once

#include "core/FormState.h"

#include <string>

class Program;
class NumberReader;

inline constexpr const char* kOrientationFile = "ita_data2.txt";
inline constexpr int kValuesPerOrientation = 11;

// Reads the 63 records into PieceOf, OffX and OffY in file order; values past the last record are
// never read. A missing or malformed value is a RunFailure naming the file and the place.
void readOrientations(Program& program, NumberReader& reader, const std::string& fileName);
