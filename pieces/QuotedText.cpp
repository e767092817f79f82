// Quoting of outside text in messages: bounded, with every unprintable byte escaped.
#include "pieces/QuotedText.h"

#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence at the start of bytes, with its code point; 0 when
// it is no such sequence. cut is set when the sequence might only be missing its last bytes.
std::size_t sequenceAt(std::string_view bytes, char32_t& codePoint, bool& cut)
{
    cut = false;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t size = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        size = 2;
        codePoint = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        size = 3;
        codePoint = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        size = 4;
        codePoint = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < size; ++i) {
        if (i == bytes.size()) {
            cut = true;
            return 0;
        }
        const auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return size;
}

// Characters that are valid text but would not show as themselves, or would rearrange or break
// the rest of the line: controls, invisible marks, direction overrides, line separators.
bool printable(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return false;
    if ((c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F))
        return false;
    return c != 0xFEFF && !(c >= 0xFFF9 && c <= 0xFFFB);
}

void appendEscape(std::string& out, const char* format, unsigned value)
{
    char escape[16];
    std::snprintf(escape, sizeof escape, format, value);
    out += escape;
}

// head quoted, at most `most` characters of it.
std::string quoted(std::string_view head, std::uint64_t length, bool lengthKnown, std::size_t most)
{
    std::string out = "\"";
    std::size_t pos = 0;
    std::size_t shown = 0;
    const bool headIsAll = lengthKnown && head.size() >= length;
    if (headIsAll)
        head = head.substr(0, static_cast<std::size_t>(length));
    while (pos < head.size() && shown < most) {
        char32_t codePoint = 0;
        bool cut = false;
        const std::size_t size = sequenceAt(head.substr(pos), codePoint, cut);
        if (cut && !headIsAll)
            break; // the rest of the character was not kept
        ++shown;
        if (size == 0) {
            appendEscape(out, "\\x%02X", static_cast<unsigned char>(head[pos]));
            ++pos;
        } else if (codePoint == '\\') {
            out += "\\\\";
            ++pos;
        } else if (!printable(codePoint)) {
            appendEscape(out, codePoint < 0x80 ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(codePoint));
            pos += size;
        } else {
            out.append(head.substr(pos, size));
            pos += size;
        }
    }
    if (pos == head.size() && headIsAll)
        return out + "\"";
    out += "…\"";
    out += lengthKnown ? " (全 " + std::to_string(length) + " バイト)" : " (" + std::to_string(length) + " バイト超)";
    return out;
}

} // namespace

std::string quoteOutsideText(std::string_view head, std::uint64_t length, bool lengthKnown)
{
    return quoted(head, length, lengthKnown, kQuotedCharacters);
}

std::string quoteWholeText(std::string_view text)
{
    return quoted(text, text.size(), true, text.size());
}
