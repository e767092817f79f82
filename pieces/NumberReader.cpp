// Splits a file into its values as it reads it and converts them to whole numbers.
#include "pieces/NumberReader.h"

#include "core/Platform.h"

#include <cstring>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The largest magnitude a signed 32-bit integer holds, that of its most negative value.
constexpr std::int64_t kLargestMagnitude = 2147483648LL;

// A field as it is read, one byte after another.
class FieldScan {
public:
    bool empty() const { return m_stage == Stage::Start; }
    bool bad() const { return m_notWhole || m_tooLarge; }
    std::uint64_t bytes() const { return m_bytes; }

    void add(char c)
    {
        if (m_stage == Stage::Start && isBlank(c))
            return;
        ++m_bytes;
        if (m_head.size() < kQuotedBytes)
            m_head.push_back(c);
        if (isBlank(c)) {
            if (m_stage != Stage::Start)
                m_stage = Stage::Trailing;
            return;
        }
        m_lastNonBlank = m_bytes;
        switch (m_stage) {
        case Stage::Start:
            if (c == '+' || c == '-') {
                m_negative = c == '-';
                m_stage = Stage::Sign;
                return;
            }
            [[fallthrough]];
        case Stage::Sign:
        case Stage::Digits:
            if (!isDigit(c)) {
                m_notWhole = true;
                m_stage = Stage::Trailing;
                return;
            }
            m_stage = Stage::Digits;
            m_hasDigit = true;
            // Leading zeros leave the magnitude at 0, so any number of them is fine; past the
            // largest magnitude the value is too large whatever follows, unless it is no number.
            if (!m_tooLarge) {
                m_magnitude = m_magnitude * 10 + (c - '0');
                m_tooLarge = m_magnitude > kLargestMagnitude;
            }
            return;
        case Stage::Trailing:
            m_notWhole = true; // a second word after blanks, or more after a character that is no digit
            return;
        }
    }

    // The field once its end, or the end of the look-ahead into a bad one, has been reached.
    Field finish(std::int64_t line, bool ended) const
    {
        Field field;
        field.line = line;
        const std::int64_t value = m_negative ? -m_magnitude : m_magnitude;
        if (m_notWhole || !m_hasDigit)
            field.result = ParseResult::NotWhole;
        else if (m_tooLarge || value > INT32_MAX)
            field.result = ParseResult::TooLarge;
        else
            field.value = static_cast<std::int32_t>(value);
        if (field.result != ParseResult::Ok) {
            field.lengthKnown = ended;
            field.length = ended ? m_lastNonBlank : m_bytes - 1; // more than the bytes before the last

            field.head = m_head;
        }
        return field;
    }

private:
    enum class Stage { Start, Sign, Digits, Trailing };
    Stage m_stage = Stage::Start;
    bool m_negative = false;
    bool m_hasDigit = false;
    bool m_notWhole = false;
    bool m_tooLarge = false;
    std::int64_t m_magnitude = 0;
    std::uint64_t m_bytes = 0;        // from the first byte that is no blank
    std::uint64_t m_lastNonBlank = 0; // bytes up to and including the last one that is no blank
    std::string m_head;
};

} // namespace

NumberReader::NumberReader(InputFile& file) : m_file(file), m_buffer(kChunkBytes) {}

bool NumberReader::fill()
{
    if (m_atEnd)
        return false;
    m_pos = 0;
    m_end = m_file.read(m_buffer.data(), m_buffer.size());
    if (m_end == 0) {
        m_atEnd = true;
        m_readError = m_file.error();
        return false;
    }
    return true;
}

void NumberReader::skipByteOrderMark()
{
    // Editors on other systems may start a UTF-8 file with a byte-order mark; it is no value. A
    // file may come in pieces of any size, so the first three bytes are gathered first.
    constexpr char bom[] = "\xEF\xBB\xBF";
    m_started = true;
    while (m_end < 3 && !m_atEnd) {
        const std::size_t got = m_file.read(m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (got == 0) {
            m_atEnd = true;
            m_readError = m_file.error();
        }
        m_end += got;
    }
    if (m_end >= 3 && std::memcmp(m_buffer.data(), bom, 3) == 0)
        m_pos = 3;
}

std::optional<Field> NumberReader::next()
{
    if (!m_started)
        skipByteOrderMark();
    FieldScan scan;
    for (;;) {
        if (m_pos == m_end && !fill()) {
            // A field cut short by a read error is not judged: the error is what is reported.
            if (!m_readError.empty() || scan.empty())
                return std::nullopt;
            ++m_fieldsRead;
            return scan.finish(m_line, true);
        }
        const char c = m_buffer[m_pos++];
        if (c == ',' || c == '\n') {
            const std::int64_t fieldLine = m_line;
            if (c == '\n')
                ++m_line;
            // Blank lines and a comma at the end of a line hold no value.
            if (scan.empty())
                continue;
            ++m_fieldsRead;
            return scan.finish(fieldLine, true);
        }
        scan.add(c);
        if (scan.bad() && scan.bytes() > kBadValueLookAhead) {
            ++m_fieldsRead;
            return scan.finish(m_line, false);
        }
    }
}
