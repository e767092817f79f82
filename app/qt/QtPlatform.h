// The platform the program's logic runs on, made of the Form1 window and the Qt event loop.
#pragma once

#include "app/qt/FramePacer.h"
#include "core/Platform.h"

#include <chrono>
#include <cstdint>
#include <optional>

class Canvas;
class Form1;
class QWidget;
class SearchStatus;

class QtPlatform final : public Platform {
public:
    explicit QtPlatform(Form1& form);

    void setVisible(Control control, bool visible) override;
    void setText(Control control, const std::string& text) override;
    void setFocus(Control control) override;
    bool focusLeft(Control control) const override;

    void setCanvasScale(float width, float height, float top, float left) override;
    // Hiding the pattern panel ends a pause; held, the search holds as the first cell of its
    // next move comes, before it is drawn.
    void drawRect(float x1, float y1, float x2, float y2, std::int32_t color, RectKind kind,
                  SecondCorner corner) override;
    void moveDrawn() override;

    // The live loop's modes, one after the other: held (SearchPace), paced (FramePacer), and
    // 最速 or unpaced. It decides cheaply whether there is anything to do, since the search pumps
    // before every orientation it tries, the most frequent call of a run. Unpaced, and at 最速,
    // the clock is read once in kPumpsPerLook pumps, and Qt's loop runs once kDispatchInterval
    // has passed since it last ran; the canvas is shown first unpaced, and on the display's period
    // at 最速.
    void pumpEvents() override;
    static constexpr int kPumpsPerLook = 1024;
    static constexpr std::chrono::microseconds kDispatchInterval{1000};
    // Blocks until the user does something, so a pause costs no processor time; whatever waits to
    // be painted is painted first. With 「自動で次へ」 on and the search not held, a pattern goes on
    // by itself as if Next were pressed once it has stood for its showing time (SearchPace), or
    // for one frame at 最速: the clock wakes the wait then. The time counts from when the pattern
    // showed, or from when going on by itself was turned on or the hold released, whichever came
    // last; turned off, or held, the pattern stands until Next.
    void waitForEvents() override;

    // At most one bell in kBellInterval: patterns that come faster, going on by themselves at
    // 最速, sound one bell for the lot rather than a stream of them.
    void beep() override;
    static constexpr std::chrono::milliseconds kBellInterval{500};
    std::int64_t bellCount() const { return m_bells; }
    OpenedInput openInput(const std::string& name) override;
    void endProgram(int status) override;
    // The message goes to standard error and into a modal box; on a platform without a screen
    // (offscreen, minimal) nobody could close the box, so there is none.
    void reportFailure(const std::string& message) override;
    // For tests under the offscreen platform that look at the box.
    void setFailureBoxOnAnyPlatform(bool always) { m_failureBoxAlways = always; }

    // Paced unless told otherwise: tests and benches that need the whole search run it unpaced,
    // and the program when the environment says so (pacingFromEnvironment).
    void setPaced(bool paced) { m_paced = paced; }
    bool paced() const { return m_paced; }
    // For tests: the clock the pace keeps to, in place of the steady one.
    void setFrameClock(FrameClock& clock)
    {
        m_clock = &clock;
        m_framePacer.setClock(clock);
    }

    // For benches and tests.
    std::int64_t dispatchCount() const { return m_dispatches; }
    std::int64_t waitCount() const { return m_waits; }
    std::int64_t flushCount() const { return m_flushes; }
    // Holds of the search, and the passes of Qt's loop they waited for.
    std::int64_t holdCount() const { return m_holds; }
    bool holding() const { return m_holding; }
    std::int64_t holdWaitCount() const { return m_holdWaits; }
    // Filled rectangles drawn in white (cells taken off) and in any other color (cells covered).
    std::int64_t whiteFillCount() const { return m_whiteFills; }
    std::int64_t colorFillCount() const { return m_colorFills; }

private:
    using Clock = std::chrono::steady_clock;

    QWidget* widget(Control control) const;
    // The program keeps whether it has ended; none attached to the window, it has not.
    bool ended() const;
    void lookAtTheClock(); // 最速 and unpaced
    void dispatch();
    void flushCanvas();
    void showFrame();
    void holdSearch();
    void beginMoveAfterPause();
    bool goesOnByItself();

    Form1& m_form;
    Canvas& m_canvas;   // Picture1, at hand for the search's drawing
    SearchPace& m_pace; // as the speed menu sets it
    SearchStatus& m_status;
    bool m_panelShown = false;
    bool m_holding = false;
    bool m_firstMoveAfterPause = false; // the pause has ended, and no cell is drawn since
    bool m_failureBoxAlways = false;
    bool m_paced = true;
    SteadyFrameClock m_steadyClock;
    FrameClock* m_clock = &m_steadyClock; // the pace's, also for the showing time and the bell
    FramePacer m_framePacer;
    // Since when the pattern that stands has counted its showing time; none while it does not.
    std::optional<FrameClock::TimePoint> m_showingSince;
    bool m_wakeForShowing = false; // the clock is asked to wake the pause
    std::optional<FrameClock::TimePoint> m_lastBell;
    std::int64_t m_bells = 0;

    std::int64_t m_dispatches = 0;
    std::int64_t m_waits = 0;
    std::int64_t m_flushes = 0;
    std::int64_t m_holds = 0;
    std::int64_t m_holdWaits = 0;
    std::int64_t m_whiteFills = 0;
    std::int64_t m_colorFills = 0;
    int m_pumpsToLook = 1; // the first pump looks
    Clock::time_point m_lastDispatch{};
};
