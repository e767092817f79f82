// Sequential reader of the values of a text file: fields separated by commas or line breaks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One field of the file as written, with the line it stands on (1-based).
struct Field {
    std::string_view text;
    int line = 0;
};

class NumberReader {
public:
    // The reader keeps a view of text: it must outlive the reader.
    explicit NumberReader(std::string_view text);

    // The next non-empty field, trimmed of spaces, tabs and carriage returns; nothing at the end.
    std::optional<Field> next();

    int fieldsRead() const { return m_fieldsRead; }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
    int m_fieldsRead = 0;
};

enum class ParseResult { Ok, NotWhole, TooLarge };

// A decimal whole number with an optional sign that fits a signed 32-bit integer.
ParseResult parseWholeNumber(std::string_view text, std::int32_t& value);
