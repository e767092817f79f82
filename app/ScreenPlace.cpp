// Where the window opens: the arithmetic of keeping its frame on the screen.
#include "app/ScreenPlace.h"

#include <algorithm>
#include <cstdint>

namespace {

// One axis: the start of a span of the given size, kept inside the area's span. In 64 bits, so
// that no sum of screen coordinates can wrap.
int placeSpan(int start, int size, int areaStart, int areaSize)
{
    const std::int64_t areaEnd = std::int64_t{areaStart} + areaSize;
    if (std::int64_t{start} >= areaStart && std::int64_t{start} + size <= areaEnd)
        return start;
    if (size >= areaSize)
        return areaStart;
    // The result lies between start and areaStart, so it fits an int.
    return static_cast<int>(std::clamp<std::int64_t>(start, areaStart, areaEnd - size));
}

} // namespace

ScreenPoint placeOnScreen(const ScreenRect& frame, const ScreenRect& available)
{
    if (frame.width <= 0 || frame.height <= 0 || available.width <= 0 || available.height <= 0)
        return {frame.left, frame.top};
    return {placeSpan(frame.left, frame.width, available.left, available.width),
            placeSpan(frame.top, frame.height, available.top, available.height)};
}
