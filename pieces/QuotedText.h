// Text from outside the program, such as a value of the data file, as a message quotes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A message quotes at most this many characters of outside text; they take at most this many bytes.
inline constexpr std::size_t kQuotedCharacters = 32;
inline constexpr std::size_t kQuotedBytes = 4 * kQuotedCharacters;

// head in double quotes, for a message. head is the start of a text of length bytes, or, when
// lengthKnown is false, of more than length bytes. Past kQuotedCharacters characters the quote
// ends in "…" followed by the length. Bytes that do not print as UTF-8 text (NUL and other
// controls, invalid sequences, the marks that turn the direction of text) appear as \xHH or
// \uHHHH, a backslash as \\: whatever the file holds, the message is plain text of bounded size
// that reaches the end of every line it is written on.
std::string quoteOutsideText(std::string_view head, std::uint64_t length, bool lengthKnown = true);
// The whole text in double quotes, escaped as above and never cut: for a name the line is there
// to give, such as the folder the program reads its data file from.
std::string quoteWholeText(std::string_view text);
