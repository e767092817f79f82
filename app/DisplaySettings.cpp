// The settings by environment that size the window: each value read as Qt reads it, then bounded.
#include "app/DisplaySettings.h"

#include "pieces/QuotedText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace {

// The blanks Qt's number readers pass over around a number: C's isspace in the C locale.
bool isBlank(char c)
{
    // Spelled out instead of calling isspace, whose answer follows the current locale and which is
    // undefined for a negative char, such as a byte of UTF-8 text.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Returns a view into the caller's characters, so it lives no longer than they do. Text of blanks
// alone comes back empty.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The longest value qEnvironmentVariableIntValue reads: the octal digits of 32 bits and two more.
constexpr std::size_t kLongestIntValue = (32 + 2) / 3 + 2;

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Above every base used here, so the callers' comparison with the base refuses a character
    // that is no digit at all, a second sign included.
    return 99;
}

bool scaleInRange(std::string_view text)
{
    const std::optional<double> value = scaleAsQtReadsIt(text);
    // A value that cannot be read counts as out of range here, so the setting is refused even
    // though Qt would pass over it.
    return value && std::isfinite(*value) && *value >= kLeastScale && *value <= kMostScale;
}

bool fontDpiInRange(std::string_view text)
{
    const std::optional<int> value = fontDpiAsQtReadsIt(text);
    return value && *value >= kLeastFontDpi && *value <= kMostFontDpi;
}

// Each screen's factor, after its screen's name where there is one: Qt takes the name to be all
// before the last '='.
bool screenScalesInRange(std::string_view text)
{
    // Takes one item per turn: "A=1.5;2" checks "1.5", then "2". One bad factor refuses the whole
    // list.
    while (!text.empty()) {
        const std::size_t end = text.find(';');
        std::string_view item = text.substr(0, end);
        if (const std::size_t equals = item.rfind('='); equals != std::string_view::npos)
            item.remove_prefix(equals + 1);
        // An item with nothing after its name, or nothing at all as in "1;;2", is passed over.
        if (!trimmed(item).empty() && !scaleInRange(item))
            return false;
        // Needed to end the loop: npos + 1 wraps to 0, so the last item would otherwise be removed
        // by no characters and read again without end.
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return true;
}

std::string numberText(double value)
{
    // to_string writes six decimals, so 0.5 starts as "0.500000" and ends as "0.5", and 8 goes
    // through "8." to "8". The point stops the stripping, which keeps the zeros of a whole number
    // such as 480.
    std::string text = std::to_string(value);
    while (text.size() > 1 && text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

// What Qt makes of a QT_FONT_DPI that reads otherwise than it is written ("050" is 40).
std::string fontDpiReading(std::string_view text)
{
    const std::optional<int> value = fontDpiAsQtReadsIt(text);
    if (!value)
        return {};
    // Blanks and a plus sign do not change the number, so " +96" counts as written the way it is
    // read and gets no note.
    std::string_view written = trimmed(text);
    if (!written.empty() && written.front() == '+')
        written.remove_prefix(1);
    if (written == std::to_string(*value))
        return {};
    return " (Qt の読みでは " + std::to_string(*value) + ")";
}

} // namespace

std::optional<double> scaleAsQtReadsIt(std::string_view text)
{
    text = trimmed(text);
    bool negative = false;
    // The sign is taken off by hand because from_chars accepts no leading plus.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Must come before the character check below, which would refuse these letters. The match is
    // exact, so "INF" is unreadable.
    if (text == "inf")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (text == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    // Digits, a point and an exponent only: no second sign, no hexadecimal, no other spelling of
    // infinity, which Qt does not read.
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return std::nullopt;
    for (const char c : text) {
        if (!(digitValue(c) < 10 || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "1.5.2" would pass as 1.5 without
    // the check on end. A number too large for a double, such as "1e999", comes back as an error.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<int> fontDpiAsQtReadsIt(std::string_view text)
{
    // The limit, (32 + 2) / 3 + 2 = 13, is applied before trimming, so blanks count: "96" with
    // twelve blanks around it is unreadable.
    if (text.size() > kLongestIntValue)
        return std::nullopt;
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
        base = 2;
        text.remove_prefix(2);
    } else if (!text.empty() && text[0] == '0') {
        // The leading 0 stays in the text, where it adds nothing to the value. So a lone "0" reads
        // as 0, and "08" fails because 8 is no octal digit.
        base = 8;
    }
    // Also catches a bare sign or prefix, such as "-" or "0x".
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        const int digit = digitValue(c);
        if (digit >= base)
            return std::nullopt;
        value = value * base + digit;
        // Checked after each digit, so value never exceeds 2147483648 before the next
        // multiplication and cannot overflow 64 bits. The extra 1 lets the least int through until
        // its sign is applied; the same digits without a minus are refused below.
        if (value > std::int64_t(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(value);
}

// Goes through the settings in table order and reports only the first one refused.
// QT_SCALE_FACTOR=9, for example, gives a line with the range 0.5 to 8.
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
        // The null test has to come first, since the calls after it build a string_view from the
        // pointer.
        if (value == nullptr || trimmed(value).empty() || setting.accepted(value))
            continue;
        const std::string_view text = value;
        // Only the font resolution can read as another number than it shows, through its base
        // prefixes, so the function pointer picks out that row.
        const std::string reading = setting.accepted == fontDpiInRange ? fontDpiReading(text) : std::string();
        return "itanarabe: 環境変数 " + std::string(setting.name) + "=" + quoteOutsideText(text, text.size()) +
               reading + " では使える窓を出せません (" + setting.range + "にしてください)\n";
    }
    return {};
}

std::string refusedDisplayScale(const DisplayScale& scale)
{
    // Both bounds are on the product Qt arrived at: texts of 12 window pixels at a ratio of 1.5
    // are 18 on the screen, between 6 and 96. The ratio's own lower bound is just 0; a small one
    // is refused through the text height, as 12 at 0.4 gives 4.8.
    const double ratio = scale.devicePixelRatio;
    const double text = scale.textPixels * ratio;
    // A hair over a bound is the rounding of a ratio Qt computed, not a larger window.
    constexpr double kSlack = 1e-6;
    if (std::isfinite(ratio) && ratio > 0 && ratio <= kMostScale + kSlack && text >= kLeastTextPixels - kSlack &&
        text <= kMostTextPixels + kSlack)
        return {};
    // Turns window pixels into screen pixels for the message: a width of 663 at a ratio of 64
    // shows as 42432. A result that is not finite, or is 1e9 or more, becomes "?" and is kept from
    // llround, whose result is unspecified when the value does not fit.
    const auto pixels = [ratio](int size) {
        const double device = size * ratio;
        return std::isfinite(device) && device < 1e9 ? std::to_string(std::llround(device)) : std::string("?");
    };
    // The ratio is rounded to two decimals for display only, so 1.3333 shows as 1.33; the decision
    // above used the full value.
    return "itanarabe: 表示の設定 (QT_SCALE_FACTOR、QT_SCREEN_SCALE_FACTORS、QT_FONT_DPI、画面の解像度) を合わせると、"
           "窓は画面の " +
           pixels(scale.windowWidth) + " × " + pixels(scale.windowHeight) + " ピクセル以上 (倍率 " +
           (std::isfinite(ratio) && ratio < 1e9 ? numberText(std::round(ratio * 100) / 100) : std::string("?")) +
           ")、文字は " + pixels(scale.textPixels) + " ピクセルになり、使えません (倍率は " + numberText(kMostScale) +
           " まで、文字は画面の " + numberText(kLeastTextPixels) + " から " + numberText(kMostTextPixels) +
           " ピクセルまで)\n";
}
