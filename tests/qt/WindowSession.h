// Test support: the whole program in its Qt window, with a test's script between the logic and Qt.
#pragma once

#include "app/qt/CanvasMapping.h"
#include "app/qt/Form1.h"
#include "app/qt/QtPlatform.h"
#include "core/Program.h"

#include <QColor>
#include <QEvent>
#include <QObject>
#include <QPixmap>
#include <QRgb>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Qt warnings and criticals since the last call; the test main collects them.
std::vector<std::string> takeQtWarnings();

// Runs action from Qt's event loop, as the next event to be dispatched, unless the test ends first.
void post(std::function<void()> action);
// Drops what the test posted and has not run; the test main calls it as each test ends.
void dropPosted();

// Forwards every operation to the Qt platform, and runs the test's actions at chosen moments: at a
// given call of the search's pump, or when a pattern pause starts waiting.
class ScriptedPlatform final : public Platform {
public:
    ScriptedPlatform(QtPlatform& qt, Form1& form) : m_qt(qt), m_form(form) {}

    // action runs inside the pump call number `pump` (counted from 1), before Qt's pump runs.
    void atPump(std::int64_t pump, std::function<void()> action);
    // action runs when pause number `pattern` first waits; the board is full, the panel shown.
    void atPause(int pattern, std::function<void()> action);
    // For pauses without their own action. Without one, a pause is a test failure and aborts.
    void atOtherPauses(std::function<void(int pattern)> action) { m_otherPauses = std::move(action); }

    std::int64_t pumps() const { return m_pumps; }
    int pauses() const { return m_pauses; }
    // Pump calls made while the pattern panel was showing: the panel belongs to the pause alone.
    std::int64_t pumpsWithPanelShown() const { return m_pumpsWithPanel; }
    bool windowShownAtFileRead() const { return m_shownAtFileRead; }
    // From now on, the file start-up opens has this text, whatever its name.
    void serve(std::string text)
    {
        m_served = std::move(text);
        m_serving = true;
    }
    // From now on, every rectangle drawn is kept, second corner made absolute: a short run's
    // worth, since the search draws millions a second.
    void keepDrawn() { m_keepDrawn = true; }
    const std::vector<CanvasRect>& drawn() const { return m_drawn; }

    void setVisible(Control control, bool visible) override;
    void setText(Control control, const std::string& text) override { m_qt.setText(control, text); }
    void setFocus(Control control) override { m_qt.setFocus(control); }
    bool focusLeft(Control control) const override { return m_qt.focusLeft(control); }
    void setCanvasScale(float width, float height, float top, float left) override
    {
        m_qt.setCanvasScale(width, height, top, left);
    }
    void drawRect(float x1, float y1, float x2, float y2, std::int32_t color, RectKind kind,
                  SecondCorner corner) override;
    void moveDrawn() override { m_qt.moveDrawn(); }
    void pumpEvents() override;
    void waitForEvents() override;
    void beep() override { m_qt.beep(); }
    OpenedInput openInput(const std::string& name) override;
    void endProgram(int status) override { m_qt.endProgram(status); }
    void reportFailure(const std::string& message) override { m_qt.reportFailure(message); }

private:
    struct PumpAction {
        std::int64_t pump;
        std::function<void()> action;
    };
    struct PauseAction {
        int pattern;
        std::function<void()> action;
    };

    QtPlatform& m_qt;
    Form1& m_form;
    std::vector<PumpAction> m_pumpActions; // in pump order
    std::size_t m_nextPumpAction = 0;
    std::vector<PauseAction> m_pauseActions;
    std::function<void(int)> m_otherPauses;
    std::int64_t m_pumps = 0;
    std::int64_t m_pumpsWithPanel = 0;
    int m_pauses = 0;
    bool m_pauseStarting = false;
    bool m_shownAtFileRead = false;
    bool m_keepDrawn = false;
    std::vector<CanvasRect> m_drawn;
    bool m_serving = false;
    std::string m_served;
};

// The program as main builds it, on the scripted platform.
struct WindowSession {
    WindowSession();

    // As main runs it: start-up, then the window and Qt's loop until the program ends.
    int run() { return runForm(form, program); }
    // The same, with a click on Run as the first thing the event loop does.
    int runAndPressRun();

    Form1 form;
    QtPlatform qt{form};
    ScriptedPlatform platform{qt, form};
    Program program{platform};
};

// The color of a picture of a widget (at the widget's own pixel ratio) at a point of the widget.
QColor pixelAt(const QPixmap& picture, QPoint logical);

// The canvas picture's pixel at the centre of a point of the logical 640 x 400 space.
QRgb canvasPixel(Form1& form, float x, float y);
// Every pixel of a logical rectangle's area has this color.
bool canvasAreaIs(Form1& form, float x1, float y1, float x2, float y2, QRgb color);

// Closes every modal message box as soon as it shows, keeping its title and text.
class MessageBoxCloser {
public:
    MessageBoxCloser();

    std::vector<std::string> titles;
    std::vector<std::string> texts;
    std::vector<Qt::TextFormat> formats;

private:
    QTimer m_timer;
};

// Widgets that take part in the tests' clicks.
void clickButton(QWidget* button);

// Counts the focus arrivals of a widget.
class FocusCounter final : public QObject {
public:
    explicit FocusCounter(QWidget* widget) { widget->installEventFilter(this); }
    int focusIns = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        focusIns += event->type() == QEvent::FocusIn ? 1 : 0;
        return false;
    }
};

// Every test that touches Qt fails if Qt warned during it.
class QtTest : public testing::Test {
protected:
    void SetUp() override { takeQtWarnings(); }
    void TearDown() override;
    // A warning that is the platform plugin's and not the program's.
    void allowQtWarning(std::string warning) { m_allowed.push_back(std::move(warning)); }

private:
    std::vector<std::string> m_allowed;
};

// The offscreen plugin cannot fix a window's size, and says so for every message box.
inline constexpr const char* kOffscreenSizeHintWarning = "This plugin does not support propagateSizeHints()";
