// The running program paced on a test's clock, with the frames it showed and the board at each pause.
#pragma once

#include "WindowSession.h"

#include "FakeFrameClock.h"

#include <QImage>
#include <QObject>

#include <cstdint>
#include <functional>
#include <vector>

class QEvent;
class SpeedMenu;

// The program as main builds it, paced on the test's clock. A frame ends where the pacer first
// asks to be woken after something was drawn, or at a pause, which shows what was drawn since.
class PacedSession final : public QObject {
public:
    using TimePoint = FrameClock::TimePoint;

    PacedSession();

    // As main runs it, with a click on Run once the window can take the keyboard.
    int runAndPressRun();
    std::int64_t cellsDrawn() const;
    SpeedMenu& speed();
    // A key as the keyboard gives it, to the control with the focus.
    void key(Qt::Key key);

    struct Frame {
        std::int64_t cells;
        TimePoint due; // of the next frame, as the wait asked to be woken
        int pausesBefore;
        bool keptFromTheScreen; // drawn into the canvas but not shown when the wait began
    };

    FakeFrameClock clock;
    Form1 form;
    QtPlatform qt{form};
    Program program{qt};
    std::vector<Frame> frames;
    std::vector<TimePoint> pauseTimes;
    std::vector<std::int64_t> cellsAtPause; // all the cells drawn when each pause began
    std::vector<std::int64_t> shownAtPause; // cells of the frame each pause cut short
    std::vector<QImage> pictures;           // the canvas at each pause
    int pauses = 0;
    std::function<void(int frame)> onFrame;   // inside the wait that ends that frame
    std::function<void(int pattern)> onPause; // as the panel shows; without it, a pause is a failure

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::int64_t m_cellsAtLastCut = 0;
};

// The canvas's picture at each of the first patterns, with the search unpaced: Next at the
// patterns before the last, Abort at it.
std::vector<QImage> unpacedPictures(int patterns);
