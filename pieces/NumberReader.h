// Sequential reader of the values of a file: fields separated by commas or line breaks.
#pragma once

#include "pieces/QuotedText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class InputFile;

enum class ParseResult { Ok, NotWhole, TooLarge };

// One non-empty field of the file, blanks around it trimmed, and what it says: a whole number
// with an optional sign that fits a signed 32-bit integer, or why it is none.
struct Field {
    ParseResult result = ParseResult::Ok;
    std::int32_t value = 0;
    std::int64_t line = 0; // 1-based
    // For a bad value only: its first bytes, and how long it is (lengthKnown false: the reader
    // stopped after length bytes, before the field ended).
    std::string head;
    std::uint64_t length = 0;
    bool lengthKnown = true;

    // The field's text as a message quotes it.
    std::string quoted() const { return quoteOutsideText(head, length, lengthKnown); }
};

// Takes the values of a file one after another, reading it in chunks only as far as the values
// asked for, so memory stays the same whatever the file holds and however long it is.
class NumberReader {
public:
    // Bytes read from the file at a time.
    static constexpr std::size_t kChunkBytes = 64 * 1024;
    // How far the reader reads on into a bad value to tell how long it is and whether it is too
    // large or no number at all; a longer one is reported with its length unknown.
    static constexpr std::uint64_t kBadValueLookAhead = 64 * 1024;

    // The reader reads file as far as the values taken need: it must outlive the reader.
    explicit NumberReader(InputFile& file);

    // The next non-empty field; nothing at the end of the file, or when reading failed (see
    // readError). A bad value is returned as soon as it is known how it is bad.
    std::optional<Field> next();

    int fieldsRead() const { return m_fieldsRead; }
    // Empty unless the file could not be read on: the system's reason.
    const std::string& readError() const { return m_readError; }

private:
    bool fill();
    void skipByteOrderMark();

    InputFile& m_file;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_atEnd = false;
    bool m_started = false;
    std::int64_t m_line = 1;
    int m_fieldsRead = 0;
    std::string m_readError;
};
