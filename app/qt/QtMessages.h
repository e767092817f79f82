// Qt's own messages on standard error: printed at once, bounded, and turned into one line where fatal.
#pragma once

#include <string>

// Qt prints its warnings through a message handler, the program's from before the application is
// made until the process ends. Each message is written and flushed as it comes, so that none is
// lost when Qt or the program ends the process with _exit, and one repeated is counted after a few
// (MessageTally), so that a session that makes Qt complain at every key fills no disk. Debug and
// info messages are counted apart from warnings, and the last message, if it was only counted, is
// printed at the end: what Qt said just before it is seen.
//
// While the application starts, what Qt says about loading its platform plugin is held back: when
// no plugin can start (no display, an X server that cannot be reached), Qt ends the program with
// qFatal, an abort, a core dump and a hint to reinstall. The program says instead, in one line,
// what was tried, and ends with status 1. Once the application stands, the held messages go on.
namespace QtMessages {

void install();
void applicationStands();

// For an end (the start's watchdog's, from another thread, or the process's exit): prints what is
// held and the last message if it was only counted, unless another thread holds the handler's lock.
void writeHeldIfFree();

// One line of the program's own, written whole and flushed, among Qt's messages.
void writeLine(const std::string& line);

} // namespace QtMessages
