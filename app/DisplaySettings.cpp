// The settings by environment that size the window: each value read as Qt reads it, then bounded.
#include "app/DisplaySettings.h"

#include "pieces/QuotedText.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace {

// Checks the display variables one after another and returns a message for the first unusable one,
// or an empty string. The environment comes in through a callback, so the checks never call getenv
// themselves. Each table entry pairs a variable with its check and the range text shown to the
// user; the checks parse the whole value after trimming and compare it with the limits in the
// header.
std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The whole text as a decimal number, as Qt's QByteArray::toDouble takes it (blanks around it
// allowed, a sign), or nothing. NaN and infinity are numbers here, and fall outside every range.
std::optional<double> number(std::string_view text)
{
    text = trimmed(text);
    // std::from_chars accepts a leading minus but no plus, so the plus is taken off first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first character that does not fit, so the end must be reached too:
    // "1.5x" leaves "x" over and is no number.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

bool scaleInRange(std::string_view text)
{
    const std::optional<double> value = number(text);
    return value && std::isfinite(*value) && *value >= kLeastScale && *value <= kMostScale;
}

bool fontDpiInRange(std::string_view text)
{
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "96.5" stops at the point and is refused, and a value too large for an int comes back as an
    // error.
    return error == std::errc() && end == text.data() + text.size() && !text.empty() && value >= kLeastFontDpi &&
           value <= kMostFontDpi;
}

// Each screen's factor, after its screen's name where there is one.
bool screenScalesInRange(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t end = text.find(';');
        std::string_view item = text.substr(0, end);
        if (const std::size_t equals = item.find('='); equals != std::string_view::npos)
            item.remove_prefix(equals + 1);
        // An empty item is passed over, so "A=1.5;;2" checks 1.5 and 2 only.
        if (!trimmed(item).empty() && !scaleInRange(item))
            return false;
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return true;
}

std::string numberText(double value)
{
    // std::to_string writes six decimals: 0.5 comes as "0.500000" and becomes "0.5", 8 comes as
    // "8.000000", shrinks to "8." and then loses the point.
    std::string text = std::to_string(value);
    while (text.size() > 1 && text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

std::string refusedDisplaySetting(const EnvironmentReader& environment)
{
    struct Setting {
        const char* name;
        bool (*accepted)(std::string_view);
        std::string range;
    };
    const std::string scales = numberText(kLeastScale) + " から " + numberText(kMostScale) + " までの数";
    const Setting settings[] = {
        {"QT_SCALE_FACTOR", scaleInRange, scales},
        {"QT_SCREEN_SCALE_FACTORS", screenScalesInRange, "画面ごとに " + scales},
        {"QT_FONT_DPI", fontDpiInRange,
         std::to_string(kLeastFontDpi) + " から " + std::to_string(kMostFontDpi) + " までの整数"},
    };
    for (const Setting& setting : settings) {
        const char* value = environment(setting.name);
        // The null test must come first, since the other two build a string_view from the pointer.
        if (value == nullptr || trimmed(value).empty() || setting.accepted(value))
            continue;
        const std::string_view text = value;
        return "itanarabe: 環境変数 " + std::string(setting.name) + "=" + quoteOutsideText(text, text.size()) +
               " では使える窓を出せません (" + setting.range + "にしてください)\n";
    }
    return {};
}
