// The settings by environment that decide the window's size on the screen, checked before Qt reads them.
#pragma once

#include <functional>
#include <string>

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

// Empty when every one of them is unset, empty (Qt passes over those) or within its range; else one
// line for standard error naming the first that is not, its value quoted, and the range.
std::string refusedDisplaySetting(const EnvironmentReader& environment);
