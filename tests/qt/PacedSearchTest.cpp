// Tests of the search paced in the window: frames of 30 moves on the period, exact pauses, events within a frame.
#include "PacedSession.h"

#include "app/qt/Canvas.h"
#include "app/qt/FramePacer.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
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

// Where the keyboard's focus was when Tab was pressed; a guard, so that a widget of an earlier
// case's window, gone with it, reads as none.
QPointer<QWidget> g_focusAtAct;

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
    g_focusAtAct = nullptr;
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
