// Where the window opens: its usual place, moved only as far as the screen needs.
#pragma once

// A rectangle in the screen's pixels: its top-left corner and its size.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct ScreenPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// The top-left corner for a window frame that would open as frame, on a screen whose free area
// (without panels and docks) is available. The frame stays where it is when it lies wholly inside
// the area. Otherwise, along each side where it does not, it is moved just far enough to come
// inside; a frame larger than the area there starts at the area's left or top edge, so that its
// top-left part (the menu bar, the heading, the start of the board) is the part on the screen.
// An area or frame of no size leaves the frame where it is.
ScreenPoint placeOnScreen(const ScreenRect& frame, const ScreenRect& available);
