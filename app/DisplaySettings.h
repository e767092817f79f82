// The settings by environment that decide the window's size on the screen, checked before and after Qt reads them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What reads one environment variable: its value, or null when it is not set.
using EnvironmentReader = std::function<const char*(const char* name)>;

// The sizes Qt is asked for by QT_SCALE_FACTOR and QT_SCREEN_SCALE_FACTORS (each screen's factor,
// alone or as name=factor, separated by ';'), and the text resolution of QT_FONT_DPI. Qt takes
// any number it can read, and a scale of 0, NaN or infinity leaves no window at all, one of 1000
// or below 0 a window of 32767 pixels or off the screen. The program accepts scales from
// kLeastScale to kMostScale: below that its 9-point texts are under 6 pixels high, above it the
// window (663 x 450 at 1) is wider than the widest screen. It accepts QT_FONT_DPI from
// kLeastFontDpi to kMostFontDpi, half to five times the usual 96, for the same reasons.
inline constexpr double kLeastScale = 0.5;
inline constexpr double kMostScale = 8.0;
inline constexpr int kLeastFontDpi = 48;
inline constexpr int kMostFontDpi = 480;

// Each value as Qt reads it, or nothing where Qt cannot read it (and so passes over it). A scale
// as QByteArray::toDouble reads one: blanks around it, a sign, a decimal number with an exponent,
// or "inf" and "nan" as they stand. QT_FONT_DPI as qEnvironmentVariableIntValue reads it: at most
// 13 bytes, blanks around it, a sign, and the base from its start as C has it ("0x" hexadecimal,
// "0b" binary, a leading 0 octal, so that "050" is 40), within 32 bits.
std::optional<double> scaleAsQtReadsIt(std::string_view text);
std::optional<int> fontDpiAsQtReadsIt(std::string_view text);

// Empty when every one of them is unset, empty (Qt passes over those) or within its range; else one
// line for standard error naming the first that is not, its value quoted, and the range.
std::string refusedDisplaySetting(const EnvironmentReader& environment);

// Each setting may be within its range and the whole still unusable: their product (8 x 8 is a
// window of 32767 pixels that is never painted) or the screen's own resolution, which any client
// of an X display may set (Xft.dpi) and which Qt turns into a scale of its own. So once Qt has the
// screen, what it will use is bounded too: the pixels of the screen per pixel of the window
// (everything multiplied) at most kMostScale, and the texts' height on the screen, in its pixels,
// from kLeastTextPixels to kMostTextPixels (those of the 9-point texts at 96 dots per inch, 12,
// at the least and most scale).
inline constexpr int kTextPoints = 9;
inline constexpr double kLeastTextPixels = 12 * kLeastScale;
inline constexpr double kMostTextPixels = 12 * kMostScale;

struct DisplayScale {
    double devicePixelRatio; // pixels of the screen per pixel of the window
    int textPixels;          // the 9-point texts' pixel size, in pixels of the window
    int windowWidth;         // the window's size in its own pixels
    int windowHeight;
};

// Empty for a scale the window can be used at; else one line for standard error with the window's
// size and the texts' height on the screen, and the bounds.
std::string refusedDisplayScale(const DisplayScale& scale);
