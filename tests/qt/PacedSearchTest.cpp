// Tests of the search paced in the window: frames of 30 moves on the period, exact pauses, events within a frame.
#include "WindowSession.h"

#include "FakeFrameClock.h"
#include "app/qt/Canvas.h"
#include "app/qt/FramePacer.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <ostream>
#include <vector>

namespace {

using TimePoint = FrameClock::TimePoint;

const std::chrono::nanoseconds kPeriod(std::llround(1e9 / 60)); // the offscreen screen's

// The program as main builds it, paced on the test's clock, with the frames it showed: a frame
// ends where the pacer first asks to be woken after something was drawn, or at a pause.
class PacedSession final : public QObject {
public:
    PacedSession()
    {
        form.attach(program);
        qt.setFrameClock(clock);
        form.Frame1()->installEventFilter(this);
        clock.onWakeAsked = [this] {
            const std::int64_t cells = cellsDrawn();
            if (cells == m_cellsAtLastCut)
                return; // the same wait, woken by an event
            frames.push_back({cells - m_cellsAtLastCut, clock.asked.back(), pauses, form.Picture1()->hasPending()});
            m_cellsAtLastCut = cells;
            if (onFrame)
                onFrame(static_cast<int>(frames.size()));
        };
    }

    // As main runs it, with a click on Run once the window can take the keyboard.
    int runAndPressRun()
    {
        post([this] {
            if (!QTest::qWaitForWindowActive(&form))
                ADD_FAILURE() << "the window never became active";
            clickButton(form.Command1());
        });
        return runForm(form, program);
    }
    std::int64_t cellsDrawn() const { return qt.colorFillCount() + qt.whiteFillCount(); }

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
    std::vector<std::int64_t> shownAtPause; // cells of the frame each pause cut short
    std::vector<QImage> pictures;           // the canvas at each pause
    int pauses = 0;
    std::function<void(int frame)> onFrame;   // inside the wait that ends that frame
    std::function<void(int pattern)> onPause; // as the panel shows; without it, a pause is a failure

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        // What was drawn since the last frame is shown with the pause.
        ++pauses;
        pauseTimes.push_back(clock.now());
        shownAtPause.push_back(cellsDrawn() - m_cellsAtLastCut);
        m_cellsAtLastCut = cellsDrawn();
        pictures.push_back(form.Picture1()->picture());
        if (onPause) {
            onPause(pauses);
        } else {
            ADD_FAILURE() << "the search reached pattern " << pauses;
            post([this] { form.m2()->trigger(); });
        }
        return false;
    }

private:
    std::int64_t m_cellsAtLastCut = 0;
};

// The canvas's picture at each of the first patterns, with the search unpaced.
std::vector<QImage> unpacedPictures(int patterns)
{
    WindowSession session;
    std::vector<QImage> pictures;
    session.platform.atOtherPauses([&](int pattern) {
        pictures.push_back(session.form.Picture1()->picture());
        QPushButton* next = pattern < patterns ? session.form.Command2() : session.form.Command3();
        post([next] { clickButton(next); });
    });
    EXPECT_EQ(session.runAndPressRun(), 0);
    return pictures;
}

using PacedSearch = QtTest;

TEST_F(PacedSearch, FramesHoldTheConstantsMovesOnTheDisplaysPeriodAndEveryPauseShowsTheExactBoard)
{
    constexpr int kPatterns = 3;
    const std::vector<QImage> expected = unpacedPictures(kPatterns);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kPatterns));

    PacedSession paced;
    Form1& form = paced.form;
    paced.onPause = [&](int pattern) {
        QPushButton* next = pattern < kPatterns ? form.Command2() : form.Command3();
        post([next] { clickButton(next); });
    };
    EXPECT_EQ(paced.runAndPressRun(), 0);
    const std::vector<QImage>& pictures = paced.pictures;

    ASSERT_EQ(pictures.size(), expected.size());
    for (std::size_t i = 0; i < pictures.size(); ++i)
        EXPECT_TRUE(pictures[i] == expected[i]) << "the board at pattern " << i + 1 << " is not the unpaced one";

    // Every frame shown by a wait was full: the constant's moves, five cells each, and no more.
    ASSERT_FALSE(paced.frames.empty());
    for (std::size_t i = 0; i < paced.frames.size(); ++i) {
        EXPECT_EQ(paced.frames[i].cells, FramePacer::kCellsPerFrame) << "frame " << i + 1;
        EXPECT_FALSE(paced.frames[i].keptFromTheScreen) << "frame " << i + 1 << " was not shown";
    }
    for (const std::int64_t cells : paced.shownAtPause)
        EXPECT_LE(cells, FramePacer::kCellsPerFrame);

    // The first pattern after as many frames as its moves fill.
    const std::int64_t movesToFirst =
        std::count_if(paced.frames.begin(), paced.frames.end(), [](const auto& f) { return f.pausesBefore == 0; }) *
            FramePacer::kMovesPerFrame +
        paced.shownAtPause[0] / FramePacer::kCellsPerMove;
    EXPECT_EQ(movesToFirst, 10508) << "placements and removals up to the first pattern";

    // Frames fall a period apart; the first after Run and after each pause is shown as soon as it
    // is full, and the one after it is due a period after the search went on.
    for (std::size_t i = 0; i < paced.frames.size(); ++i) {
        const auto& frame = paced.frames[i];
        const bool firstOfRun = i == 0 || paced.frames[i - 1].pausesBefore != frame.pausesBefore;
        if (!firstOfRun) {
            EXPECT_EQ((frame.due - paced.frames[i - 1].due).count(), kPeriod.count()) << "frame " << i + 1;
        } else if (frame.pausesBefore > 0) {
            EXPECT_EQ(frame.due - paced.pauseTimes[static_cast<std::size_t>(frame.pausesBefore - 1)], kPeriod)
                << "frame " << i + 1 << ", the first after pause " << frame.pausesBefore;
        }
    }
}

// What a user does during a paced wait, and whether it has happened.
struct DuringAWait {
    const char* name;
    std::function<void(Form1&)> act; // runs inside the wait, and posts what the user does
    std::function<bool(PacedSession&)> happened;
    bool ends;
};

QWidget* g_focusAtAct = nullptr; // where the keyboard's focus was when Tab was pressed

void PrintTo(const DuringAWait& c, std::ostream* os)
{
    *os << c.name;
}

void postKey(QWidget* target, Qt::Key key)
{
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

const DuringAWait kUserActions[] = {
    {"Quit", [](Form1& form) { post([&form] { form.m2()->trigger(); }); },
     [](PacedSession& s) { return s.program.ended(); }, true},
    {"CloseTheWindow", [](Form1& form) { post([&form] { form.close(); }); },
     [](PacedSession& s) { return s.program.ended(); }, true},
    {"SizeMenu30", [](Form1& form) { post([&form] { form.m12()->trigger(); }); },
     [](PacedSession& s) { return s.program.state.CellSize == 30; }, false},
    {"TabKey",
     [](Form1&) {
         g_focusAtAct = QApplication::focusWidget();
         postKey(g_focusAtAct, Qt::Key_Tab);
     },
     [](PacedSession&) { return g_focusAtAct != nullptr && QApplication::focusWidget() != g_focusAtAct; }, false},
};

class PacedWait : public QtTest, public testing::WithParamInterface<DuringAWait> {};

TEST_P(PacedWait, WhatTheUserDoesIsHandledWithinTheFrame)
{
    const DuringAWait& c = GetParam();
    constexpr int kActAtFrame = 20;
    PacedSession paced;
    Form1& form = paced.form;
    bool handledInFrame = false;
    TimePoint dueAtAct{};
    if (c.ends)
        paced.clock.holdWhile = [&] { return paced.program.ended(); };
    paced.onFrame = [&](int frame) {
        if (frame == kActAtFrame) {
            ASSERT_FALSE(c.happened(paced)) << "before it was done";
            dueAtAct = paced.clock.asked.back();
            c.act(form);
        } else if (frame == kActAtFrame + 1) {
            handledInFrame = c.happened(paced);
            post([&] { form.m2()->trigger(); });
        }
    };
    EXPECT_EQ(paced.runAndPressRun(), 0);
    const std::int64_t cellsAtEnd = paced.cellsDrawn();

    ASSERT_GE(paced.frames.size(), static_cast<std::size_t>(kActAtFrame));
    if (c.ends) {
        EXPECT_TRUE(c.happened(paced));
        EXPECT_EQ(paced.frames.size(), static_cast<std::size_t>(kActAtFrame)) << "the search went on";
        EXPECT_EQ(cellsAtEnd, kActAtFrame * FramePacer::kCellsPerFrame) << "drawn after the end";
        EXPECT_LT(paced.clock.now(), dueAtAct) << "the wait went on to the frame's end";
        EXPECT_FALSE(paced.clock.wakeStands());
    } else {
        EXPECT_TRUE(handledInFrame) << "not handled before the next frame was drawn";
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, PacedWait, testing::ValuesIn(kUserActions),
                         [](const testing::TestParamInfo<DuringAWait>& info) { return std::string(info.param.name); });

} // namespace
