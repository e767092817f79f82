// Splits a text file into its values and converts them to whole numbers.
#include "pieces/NumberReader.h"

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

} // namespace

NumberReader::NumberReader(std::string_view text) : m_text(text)
{
    // Editors on other systems may start a UTF-8 file with a byte-order mark; it is no value.
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (m_text.starts_with(bom))
        m_pos = bom.size();
}

std::optional<Field> NumberReader::next()
{
    while (m_pos < m_text.size()) {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != ',' && m_text[m_pos] != '\n')
            ++m_pos;
        std::size_t first = start;
        std::size_t last = m_pos;
        while (first < last && isBlank(m_text[first]))
            ++first;
        while (last > first && isBlank(m_text[last - 1]))
            --last;
        const int line = m_line;
        if (m_pos < m_text.size()) {
            if (m_text[m_pos] == '\n')
                ++m_line;
            ++m_pos;
        }
        // Blank lines and a comma at the end of a line hold no value.
        if (first < last) {
            ++m_fieldsRead;
            return Field{m_text.substr(first, last - first), line};
        }
    }
    return std::nullopt;
}

ParseResult parseWholeNumber(std::string_view text, std::int32_t& value)
{
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return ParseResult::NotWhole;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return ParseResult::NotWhole;
    }
    // Read the magnitude wide enough that -2147483648 still fits before the sign is applied.
    std::int64_t magnitude = 0;
    for (char c : digits) {
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > 2147483648LL)
            return ParseResult::TooLarge;
    }
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT32_MAX)
        return ParseResult::TooLarge;
    value = static_cast<std::int32_t>(signedValue);
    return ParseResult::Ok;
}
