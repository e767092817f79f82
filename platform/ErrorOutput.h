// Standard error written without ever waiting for good on a reader that does not read.
#pragma once

#include <chrono>
#include <string_view>

// A message on standard error must never keep the program from going on or from ending: a pipe
// whose reader has stopped reading fills, and a plain write(2) to it then waits for ever, in
// whatever thread wrote. Each write here goes through a descriptor of its own that never blocks
// (the same pipe or terminal opened again without blocking, or a socket written without waiting),
// and waits for room at most for a bounded time; what does not fit by then is dropped. Once a
// write has had to drop, later ones do not wait at all until one goes through whole again, so a
// reader that never reads costs the program that wait once. A pipe whose reader has gone takes
// nothing, and does not end the program with SIGPIPE.
namespace ErrorOutput {

// How long a write waits for room before it drops the rest.
inline constexpr std::chrono::milliseconds kPatience{1000};

// Opens the descriptor the writes go through, for standard error as it is now. Called early in
// main, after the standard streams are open and before any thread starts (and again only where
// no other thread writes, by a test that has moved standard error); a write before it opens it.
void open();

// Writes the text on standard error as far as it goes within patience (less if an earlier write
// had to drop); true when all of it was written. Safe from any thread, and from a thread that
// ends the process while another is stuck: it takes no lock and allocates nothing.
bool write(std::string_view text, std::chrono::milliseconds patience = kPatience);

} // namespace ErrorOutput
