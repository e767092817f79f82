// Qt's own messages on standard error: printed at once, bounded, and turned into one line where fatal.
#pragma once

#include <string>

// Qt prints its warnings through a message handler, the program's from before the application is
// made until the process ends. Each message is written and flushed as it comes, so that none is
// lost when Qt or the program ends the process with _exit, and one repeated is counted after a few
// (MessageTally), so that a session that makes Qt complain at every key fills no disk.
//
// While the application starts, what Qt says about loading its platform plugin is held back: when
// no plugin can start (no display, an X server that cannot be reached), Qt ends the program with
// qFatal, an abort, a core dump and a hint to reinstall. The program says instead, in one line,
// what was tried, and ends with status 1. Once the application stands, the held messages go on.
namespace QtMessages {

void install();
void applicationStands();

// For an end from another thread (the start's watchdog): prints what is held, unless the thread
// that is stuck holds the handler's lock.
void writeHeldIfFree();

// One line of the program's own, written whole and flushed, among Qt's messages.
void writeLine(const std::string& line);

} // namespace QtMessages
