// The seam between the program's logic and the windowing system: every service the logic uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

// Controls of the main window that the logic acts on by name.
enum class Control { Form1, Label1, Frame1, Label2, Text1, Command1, Command2, Command3, Picture1 };

// The control's name, as the window's object and its messages call it.
constexpr const char* controlName(Control control)
{
    switch (control) {
    case Control::Form1:
        return "Form1";
    case Control::Label1:
        return "Label1";
    case Control::Frame1:
        return "Frame1";
    case Control::Label2:
        return "Label2";
    case Control::Text1:
        return "Text1";
    case Control::Command1:
        return "Command1";
    case Control::Command2:
        return "Command2";
    case Control::Command3:
        return "Command3";
    case Control::Picture1:
        return "Picture1";
    }
    return "?";
}

enum class RectKind { Outline, Filled };
enum class SecondCorner { Absolute, Relative }; // Relative: (x2, y2) is a width and height

// A color as a 24-bit value: red in the low byte, then green, then blue.
constexpr std::int32_t RGB(int red, int green, int blue)
{
    return red | (green << 8) | (blue << 16);
}
constexpr int redOf(std::int32_t color)
{
    return color & 0xff;
}
constexpr int greenOf(std::int32_t color)
{
    return (color >> 8) & 0xff;
}
constexpr int blueOf(std::int32_t color)
{
    return (color >> 16) & 0xff;
}

// A file opened for reading, taken from its start one stretch of bytes after another.
class InputFile {
public:
    virtual ~InputFile() = default;
    // Puts up to size of the next bytes into buffer and returns how many. 0 means the end of the
    // file, or that reading failed: then error() gives the system's reason.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
    // Empty unless a read has failed.
    virtual const std::string& error() const = 0;
};

// A file opened for input, or the reason it could not be opened (missing, no regular file).
struct OpenedInput {
    // A platform that cannot tell the folder leaves it out.
    OpenedInput(std::unique_ptr<InputFile> opened, std::string reason, std::string lookedIn = {})
        : file(std::move(opened)), error(std::move(reason)), folder(std::move(lookedIn))
    {
    }

    std::unique_ptr<InputFile> file;
    std::string error;
    // When the file could not be opened: the absolute name of the folder its name was looked up
    // in, for the message; empty when the platform cannot tell.
    std::string folder;
};

class Platform {
public:
    virtual ~Platform() = default;

    // Window operations. Hiding a panel hides and disables every control inside it.
    virtual void setVisible(Control control, bool visible) = 0;
    virtual void setText(Control control, const std::string& text) = 0;
    virtual void setFocus(Control control) = 0;
    // Whether the keyboard's focus has left this control and every control inside it, for another
    // control of the window or for none, while the window has the keyboard and its menus do not.
    // A platform that cannot tell says it has.
    virtual bool focusLeft(Control control) const
    {
        (void)control;
        return true;
    }

    // The canvas: a logical coordinate space, then rectangles given in it. What is drawn must
    // reach the screen without waiting for the logic to stop.
    virtual void setCanvasScale(float width, float height, float top, float left) = 0;
    virtual void drawRect(float x1, float y1, float x2, float y2, std::int32_t color, RectKind kind,
                          SecondCorner corner) = 0;
    // The search has drawn the five cells of one placement or one removal: a move, the unit its
    // pace is counted in.
    virtual void moveDrawn() {}

    // Runs the handler of every window event already waiting, then returns, waiting or not. The
    // search calls it before every orientation it tries, the most frequent call of a run, so a
    // platform decides cheaply whether there is anything to do. It may also hold the search
    // here, running every event that comes meanwhile: the Qt platform, while paced, waits for the
    // display's next frame once a frame's worth of placements and removals is drawn.
    virtual void pumpEvents() = 0;
    // Like pumpEvents, but when nothing is waiting it sleeps until something arrives: for loops
    // that only wait for the user.
    virtual void waitForEvents() = 0;

    virtual void beep() = 0;

    // Sequential input: a file named relative to the current folder, opened at its start.
    virtual OpenedInput openInput(const std::string& name) = 0;

    // The program stops: the window goes, and the outermost loop returns with this status as soon
    // as the logic has unwound. Called once.
    virtual void endProgram(int status) = 0;
    // Shows a failure that the program does not handle; endProgram follows.
    virtual void reportFailure(const std::string& message) = 0;
};
