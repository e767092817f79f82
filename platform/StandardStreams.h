// The standard descriptors 0, 1 and 2 made safe to use before the program opens anything.
#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. A program started with one of
// them closed would otherwise hand that number to the next file or socket it opens, and text
// meant for standard error (its own failure line, a library's warning) would go into that file
// or into the display's connection, where it can hang the program. Called first thing in main,
// before anything else opens a descriptor. False when /dev/null cannot be opened: the program
// then has no safe way to report anything and should end.
bool openClosedStandardStreams();
