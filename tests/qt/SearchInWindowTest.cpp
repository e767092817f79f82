// Tests of the search as the window shows it: drawing, the pattern panel, Next, the size menu, the ends.
#include "WindowSession.h"

#include "app/qt/Canvas.h"
#include "app/qt/SpeedMenu.h"
#include "draw/BoardDrawing.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <chrono>
#include <map>
#include <utility>

namespace {

using SearchInWindow = QtTest;

// Color each playing cell should have with the pieces of the stack on the board.
std::map<std::pair<int, int>, std::int32_t> cellsOnTheBoard(const FormState& s)
{
    // The map is keyed by cell, so two pieces sharing a cell would leave one entry too few. The
    // number of entries therefore shows whether the pieces lie apart.
    std::map<std::pair<int, int>, std::int32_t> cells;
    // Levels from Depth upwards are not read. Each piece below it gives five cells, its offsets 0
    // to 4 for the orientation on the stack added to its position there.
    for (int depth = 0; depth < s.Depth; ++depth) {
        const int orient = s.StackOrient[depth];
        for (int i = 0; i <= 4; ++i)
            cells[{s.StackX[depth] + s.OffX[orient][i], s.StackY[depth] + s.OffY[orient][i]}] =
                pieceColor(s.PieceOf[orient]);
    }
    return cells;
}

// Cells are numbered from 1, hence x - 1. With the left edge at 100 and cells of 50, column 10 has
// its centre at 100 + 9 * 50 + 25 = 575.
float cellCentreX(int x, int size)
{
    return static_cast<float>(kBoardLeft + (x - 1) * size) + size / 2.0f;
}
// With the top edge at 70 and cells of 50, row 6 has its centre at 70 + 5 * 50 + 25 = 345.
float cellCentreY(int y, int size)
{
    return static_cast<float>(kBoardTop + (y - 1) * size) + size / 2.0f;
}

TEST_F(SearchInWindow, FirstPatternShowsTheFullBoardInPieceColorsInsideTheFrame)
{
    WindowSession session;
    Form1& form = session.form;
    // The handler has to be in place before runAndPressRun, which comes back with the exit status
    // once the run is over.
    session.platform.atPause(1, [&] {
        const FormState& s = session.program.state;
        const auto cells = cellsOnTheBoard(s);
        // The board is 10 by 6 cells, so 60 different cells mean that it is full and that no two
        // pieces overlap.
        EXPECT_EQ(cells.size(), 60u);
        for (const auto& [cell, color] : cells) {
            SCOPED_TRACE(testing::Message() << "cell " << cell.first << "," << cell.second);
            // The centre is sampled to keep clear of the edges between cells. No size is chosen in
            // this test, so the cells have the size of 50 that a new window starts with.
            EXPECT_EQ(canvasPixel(form, cellCentreX(cell.first, 50), cellCentreY(cell.second, 50)), pixelColor(color));
        }
        const QRgb black = qRgb(0, 0, 0);
        // The cells span 100 to 600 across and 70 to 370 down. The frame lies outside them, two
        // units thick at the left, top and right and three at the bottom, from 370 to 373.
        EXPECT_TRUE(canvasAreaIs(form, 98, 68, 100, 372, black)) << "left";
        EXPECT_TRUE(canvasAreaIs(form, 98, 68, 602, 70, black)) << "top";
        EXPECT_TRUE(canvasAreaIs(form, 600, 68, 602, 372, black)) << "right";
        EXPECT_TRUE(canvasAreaIs(form, 98, 370, 602, 373, black)) << "bottom, one unit thicker";
        const QRgb white = qRgb(255, 255, 255);
        // The white areas stop some units short of the frame, at 60 against its top edge of 68 and
        // at 90 against its left edge of 98, so they test the background and not the exact edge.
        EXPECT_TRUE(canvasAreaIs(form, 0, 0, 640, 60, white)) << "above the frame";
        EXPECT_TRUE(canvasAreaIs(form, 0, 380, 640, 400, white)) << "below the frame";
        EXPECT_TRUE(canvasAreaIs(form, 0, 0, 90, 400, white)) << "left of the frame";
        // The click is posted, so it arrives after this handler has returned and the pause is
        // waiting for events. Without it nothing would end the pause.
        post([&] { clickButton(form.Command3()); });
    });
    EXPECT_EQ(session.runAndPressRun(), 0);
}

TEST_F(SearchInWindow, PanelAppearsOnlyAtAPatternWithItsNumberAndFocusOnNext)
{
    WindowSession session;
    Form1& form = session.form;
    // At pump 100 the search is still before its first pattern, so this looks at the panel before
    // it has been needed at all.
    session.platform.atPump(100, [&] { EXPECT_FALSE(form.Frame1()->isVisible()); });
    const auto expectPause = [&](const char* text) {
        EXPECT_TRUE(form.Frame1()->isVisible());
        EXPECT_TRUE(form.Command2()->isVisible());
        EXPECT_TRUE(form.Command3()->isVisible());
        EXPECT_EQ(form.Text1()->text(), QString::fromLatin1(text));
        // The first check asks which control the window would give the focus to, the second which
        // one really has it. The second also fails when the window is not active.
        EXPECT_EQ(form.focusWidget(), form.Command2());
        EXPECT_EQ(QApplication::focusWidget(), form.Command2());
    };
    session.platform.atPause(1, [&] {
        expectPause("    1");
        post([&] { clickButton(form.Command2()); });
    });
    session.platform.atPause(2, [&] {
        expectPause("    2");
        post([&] { clickButton(form.Command3()); });
    });
    EXPECT_EQ(session.runAndPressRun(), 0);
    // Two pauses exactly: Next led on to another pattern, and Command3 ended the run before a
    // third.
    EXPECT_EQ(session.platform.pauses(), 2);
    EXPECT_EQ(session.platform.pumpsWithPanelShown(), 0);
}

TEST_F(SearchInWindow, NextTakesTheLastPieceOffAndGoesOn)
{
    WindowSession session;
    Form1& form = session.form;
    // Declared outside the handlers because the first writes it and the second reads it. It must
    // live until runAndPressRun returns.
    std::int64_t pumpsAtFirstPause = 0;
    session.platform.atPause(1, [&] {
        pumpsAtFirstPause = session.platform.pumps();
        post([&] { clickButton(form.Command2()); });
    });
    session.platform.atPause(2, [&] {
        // More pumps between the pauses mean that the search really ran on, and did not just show
        // the same pattern again with a higher number.
        EXPECT_GT(session.platform.pumps(), pumpsAtFirstPause);
        EXPECT_EQ(session.program.state.PatternCount, 2);
        EXPECT_EQ(session.program.state.NextFlag, 0) << "cleared by the first pause";
        post([&] { clickButton(form.Command3()); });
    });
    EXPECT_EQ(session.runAndPressRun(), 0);
}

TEST_F(SearchInWindow, SecondPressOfRunIsIgnoredDuringTheSearchAndThePause)
{
    WindowSession session;
    Form1& form = session.form;
    // Rectangles have to be kept from the start, because the checks below count those drawn since
    // the run began.
    session.platform.keepDrawn();
    const auto outlines = [&] {
        int n = 0;
        for (const CanvasRect& r : session.platform.drawn())
            n += r.kind == RectKind::Outline ? 1 : 0;
        return n;
    };
    // The click is made directly here, not posted, so that the values taken before and after it
    // enclose just what the click does. The state s is a reference and is read anew, while depth
    // and drawn are copies.
    session.platform.atPump(5000, [&] {
        const FormState& s = session.program.state;
        const int depth = s.Depth;
        const std::size_t drawn = session.platform.drawn().size();
        clickButton(form.Command1());
        EXPECT_EQ(s.Depth, depth);
        EXPECT_EQ(session.platform.drawn().size(), drawn);
        // One frame is three outlines, so a search begun again would bring the count to six.
        EXPECT_EQ(outlines(), 3) << "the frame is drawn once";
    });
    session.platform.atPause(1, [&] {
        EXPECT_EQ(form.Text1()->text(), QStringLiteral("    1"));
        // Posted events arrive in order, so Run is pressed while the pause still waits and Next
        // comes after it. Had Run started the search anew, the next pause would not show 2.
        post([&] { clickButton(form.Command1()); });
        post([&] { clickButton(form.Command2()); });
    });
    session.platform.atPause(2, [&] {
        EXPECT_EQ(form.Text1()->text(), QStringLiteral("    2"));
        EXPECT_EQ(outlines(), 3);
        post([&] { clickButton(form.Command3()); });
    });
    EXPECT_EQ(session.runAndPressRun(), 0);
}

TEST_F(SearchInWindow, SizeChosenBeforeRunSetsTheFrameAndTheCells)
{
    struct Case {
        QAction* (Form1::*item)() const;
        int size;
    };
    const Case cases[] = {{&Form1::m11, 20}, {&Form1::m12, 30}, {&Form1::m13, 40}, {&Form1::m14, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Each size gets a session of its own, so that neither the size nor the kept rectangles of
        // one case reach the next.
        WindowSession session;
        Form1& form = session.form;
        session.platform.keepDrawn();
        const int s = c.size;
        session.platform.atPump(100, [&] {
            const std::vector<CanvasRect>& drawn = session.platform.drawn();
            ASSERT_GE(drawn.size(), 4u);
            // For a size of 20 the right edge is 100 + 10 * 20 = 300 and the bottom edge 70 + 6 *
            // 20 = 190, so the outermost outline runs from 98,68 to 302,193.
            const float right = static_cast<float>(kBoardLeft + 10 * s);
            const float bottom = static_cast<float>(kBoardTop + 6 * s);
            // The order of drawing is part of what is tested: the three outlines of the frame come
            // first, at indexes 0 to 2, and the first cell follows at index 3.
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(drawn[i].kind, RectKind::Outline);
            EXPECT_EQ(drawn[0].x2, right + 1);
            EXPECT_EQ(drawn[0].y2, bottom + 1);
            EXPECT_EQ(drawn[2].x1, 98);
            EXPECT_EQ(drawn[2].y1, 68);
            EXPECT_EQ(drawn[2].x2, right + 2);
            EXPECT_EQ(drawn[2].y2, bottom + 3);
            // The first cell painted is the anchor of the first piece, at cell (1, 1).
            EXPECT_EQ(drawn[3].kind, RectKind::Filled);
            EXPECT_EQ(drawn[3].x1, 100);
            EXPECT_EQ(drawn[3].y1, 70);
            EXPECT_EQ(drawn[3].x2, 100 + s);
            EXPECT_EQ(drawn[3].y2, 70 + s);
            // Quitting from inside the pump ends the run here, so no pause has to be reached for
            // any of the sizes.
            form.m2()->trigger();
        });
        // Posted before the run begins, so that the chosen size already stands when the frame is
        // drawn. The parentheses are needed because the call binds more tightly than the member
        // pointer.
        post([&] { (form.*c.item)()->trigger(); });
        EXPECT_EQ(session.runAndPressRun(), 0);
    }
}

TEST_F(SearchInWindow, SizeChangedDuringTheSearchAffectsOnlyCellsDrawnAfterwards)
{
    WindowSession session;
    Form1& form = session.form;
    session.platform.keepDrawn();
    std::size_t drawnBeforeChange = 0;
    QRgb bottomRightCell = 0;
    session.platform.atPause(1, [&] {
        // This count divides the kept rectangles: indexes below it were drawn at size 50, those
        // from it on must have size 20.
        drawnBeforeChange = session.platform.drawn().size();
        bottomRightCell = canvasPixel(form, cellCentreX(10, 50), cellCentreY(6, 50));
        // The size is posted ahead of Next. In the other order the search could draw some cells at
        // the old size after the count was taken.
        post([&] { form.m11()->trigger(); });
        post([&] { clickButton(form.Command2()); });
    });
    session.platform.atPause(2, [&] {
        const std::vector<CanvasRect>& drawn = session.platform.drawn();
        // Without a rectangle drawn after the change, the loop below would pass and say nothing
        // about the new size.
        ASSERT_GT(drawn.size(), drawnBeforeChange);
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const CanvasRect& r = drawn[i];
            if (r.kind == RectKind::Outline) {
                EXPECT_LT(i, 3u) << "the frame is not drawn again";
                continue;
            }
            const float expected = i < drawnBeforeChange ? 50 : 20;
            EXPECT_EQ(r.x2 - r.x1, expected) << "rectangle " << i;
            EXPECT_EQ(r.y2 - r.y1, expected) << "rectangle " << i;
        }
        // Nothing drawn at the small size reaches there: the old cell and the old frame remain.
        EXPECT_EQ(canvasPixel(form, cellCentreX(10, 50), cellCentreY(6, 50)), bottomRightCell);
        // At size 20 the board ends at 300 across, so the right side of the old frame at 600 stays
        // untouched.
        EXPECT_TRUE(canvasAreaIs(form, 600, 68, 602, 372, qRgb(0, 0, 0)));
        post([&] { clickButton(form.Command3()); });
    });
    EXPECT_EQ(session.runAndPressRun(), 0);
}

// The ways the program ends while it runs, each immediate and with status 0.
enum class During { BeforeRun, Search, Pause };
// Abort is paired below with Pause alone, since its button belongs to the panel, which is hidden
// while the search runs.
enum class By { Quit, Abort, CloseWindow };

struct EndCase {
    const char* name;
    During during;
    By by;
};

// GoogleTest finds this function by the argument's type, so it must stay in the namespace of
// EndCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class EndingTheProgram : public QtTest, public testing::WithParamInterface<EndCase> {};

TEST_P(EndingTheProgram, EndsAtOnceWithStatusZero)
{
    const EndCase c = GetParam();
    WindowSession session;
    Form1& form = session.form;
    session.platform.keepDrawn();

    // The value -1 means that the ending event has not run. It is told apart from a real count by
    // the ASSERT_GE after the run.
    std::int64_t pumpsAtEnd = -1;
    std::size_t drawnAtEnd = 0;
    bool searchWasRunning = false;
    bool paused = false;
    // The two flags are read before the action, which may change them, and the two counts right
    // after it. Anything that the search still did later would make the final counts differ from
    // these.
    const auto end = [&] {
        searchWasRunning = session.program.searchRunning;
        paused = form.Frame1()->isVisible();
        switch (c.by) {
        case By::Quit:
            form.m2()->trigger();
            break;
        case By::Abort:
            clickButton(form.Command3());
            break;
        case By::CloseWindow:
            form.close();
            break;
        }
        pumpsAtEnd = session.platform.pumps();
        drawnAtEnd = session.platform.drawn().size();
        // An ending that fails is recorded and followed by Quit, so that the test comes back with
        // a failure instead of hanging.
        if (!session.program.ended()) {
            ADD_FAILURE() << "the program went on";
            form.m2()->trigger(); // rather than wait for ever
        }
    };

    int status = -1;
    switch (c.during) {
    case During::BeforeRun:
        // Run is not pressed in this case: session.run only delivers events, and the ending is
        // already waiting among them.
        post(end);
        status = session.run();
        break;
    case During::Search:
        // Posted from inside the search, so that the search's own pump has to deliver it.
        session.platform.atPump(2000, [&] { post(end); });
        // Should a pattern be found before the posted ending is delivered, Next sends the search
        // on, so the pause does not hold up the test.
        session.platform.atOtherPauses([&](int) { post([&] { clickButton(form.Command2()); }); });
        status = session.runAndPressRun();
        break;
    case During::Pause:
        session.platform.atPause(1, [&] { post(end); });
        status = session.runAndPressRun();
        break;
    }

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(session.program.ended());
    EXPECT_EQ(session.program.exitStatus(), 0);
    EXPECT_FALSE(form.isVisible());
    ASSERT_GE(pumpsAtEnd, 0) << "the ending event never ran";
    // The pause counts as part of the search, so the flag is expected to be true there as well.
    EXPECT_EQ(searchWasRunning, c.during != During::BeforeRun);
    if (c.during == During::Pause) {
        EXPECT_TRUE(paused);
    }
    // Nothing more of the search ran once the program had ended.
    EXPECT_EQ(session.platform.pumps(), pumpsAtEnd);
    EXPECT_EQ(session.platform.drawn().size(), drawnAtEnd);
}

// The generator's result becomes part of the test's name, so each name must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Ways, EndingTheProgram,
                         testing::Values(EndCase{"QuitBeforeRun", During::BeforeRun, By::Quit},
                                         EndCase{"CloseBeforeRun", During::BeforeRun, By::CloseWindow},
                                         EndCase{"QuitDuringSearch", During::Search, By::Quit},
                                         EndCase{"CloseDuringSearch", During::Search, By::CloseWindow},
                                         EndCase{"QuitDuringPause", During::Pause, By::Quit},
                                         EndCase{"AbortDuringPause", During::Pause, By::Abort},
                                         EndCase{"CloseDuringPause", During::Pause, By::CloseWindow}),
                         [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Every rectangle drawn, painted one by one onto a white image of the canvas's pixel size.
QImage paintedInOrder(QSize size, const std::vector<CanvasRect>& drawn)
{
    // A QImage made from a size and a format starts with undefined pixels, so the fill is needed
    // before painting. The format matters too, as the result is compared with other images.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The canvas measures 640 by 400 in its own units, and the mapping turns these into pixels of
    // the given size. Later rectangles cover earlier ones, so the order of the loop counts.
    const CanvasMapping mapping(size, 640, 400, 0, 0);
    for (const CanvasRect& rect : drawn)
        mapping.paint(image, rect);
    return image;
}

// The canvas's part of what the window system was last given to show of the window; null where
// the offscreen platform gives it at another size than the picture's (at ratios other than 1).
QImage canvasOnScreen(Form1& form)
{
    Canvas& canvas = *form.Picture1();
    // The grab may come in another format, so it is converted to the one used for the expected
    // image.
    const QImage window = form.screen()->grabWindow(form.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QRect area(canvas.mapTo(&form, QPoint(0, 0)), canvas.size());
    if (window.size() != form.size() || canvas.picture().size() != area.size())
        return {};
    return window.copy(area);
}

// Empty when the canvas's picture, and the screen where it can be compared, are every rectangle
// drawn so far painted in order. The repaint that the platform asked for may wait on a timer of
// Qt's or among the events posted before the test's: the screen is looked at again until it
// shows the picture, or until a deadline far beyond that.
std::string pictureDifference(WindowSession& session)
{
    Canvas& canvas = *session.form.Picture1();
    const QImage expected = paintedInOrder(canvas.picture().size(), session.platform.drawn());
    // The picture is compared once, without waiting, since only the screen may lag behind it. The
    // expected image comes from the kept rectangles, so the session must have called keepDrawn
    // before the run.
    if (canvas.picture() != expected)
        return "the picture is not every rectangle painted in order";
    const QDeadlineTimer deadline(std::chrono::seconds(10));
    for (;;) {
        QCoreApplication::sendPostedEvents();
        const QImage screen = canvasOnScreen(session.form);
        // A null image means that the screen cannot be compared, and the check of the picture
        // above then stands alone.
        if (screen.isNull() || screen == expected)
            return {};
        if (deadline.hasExpired())
            return "the screen is not every rectangle painted in order";
        // sendPostedEvents does not fire timers, so a short nested loop of 2 ms lets a repaint
        // waiting on one go ahead before the next look.
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Runs action once the search is held again after holdsBefore holds.
void whenHeldAfter(WindowSession& session, std::int64_t holdsBefore, std::function<void()> action)
{
    // The function polls by posting itself again, which lets the search take its step between two
    // looks. The session is captured by reference and must outlive the posted calls; mutable
    // allows the action to be moved onward.
    post([&session, holdsBefore, action = std::move(action)]() mutable {
        if (session.program.ended())
            return;
        // Holding alone is not enough, as the old hold may still stand just after a step was asked
        // for. With 3 holds before, the action waits until the count is at least 4.
        if (session.qt.holding() && session.qt.holdCount() > holdsBefore) {
            action();
        } else {
            whenHeldAfter(session, holdsBefore, std::move(action));
        }
    });
}

} // namespace

TEST_F(SearchInWindow, HeldAfterEachStepAfterASizeChangeAndAtThePauseTheScreenIsEveryRectanglePaintedInOrder)
{
    WindowSession session;
    session.platform.keepDrawn();
    SpeedMenu& speed = *session.form.speedMenu();
    std::vector<std::string> differences;
    int steps = 0;
    // A std::function can name itself in its own body, as a lambda held by auto could not. It
    // captures by reference, so copies of it share the same counter and list.
    std::function<void()> step = [&] {
        differences.push_back(pictureDifference(session));
        // The comparison comes before the change of size, so the first four looks see cells of one
        // size. At the eighth look the hold ends, after one look on holding and seven after steps.
        if (++steps == 4)
            session.form.m11()->trigger(); // the next steps' cells are of another size
        if (steps == 8) {
            speed.m36()->trigger(); // the hold ends
            return;
        }
        // The count is read before the step is asked for. Read afterwards, it might already
        // include the new hold, and the wait would not end.
        const std::int64_t holds = session.qt.holdCount();
        speed.m37()->trigger();
        whenHeldAfter(session, holds, step);
    };
    session.platform.atPump(5000, [&] {
        speed.m36()->trigger();
        whenHeldAfter(session, 0, step);
    });
    // Checked from inside the pause's wait, once it has shown the board.
    session.platform.atPause(1, [&] {
        post([&] {
            differences.push_back(pictureDifference(session));
            clickButton(session.form.Command3());
        });
    });
    EXPECT_EQ(session.runAndPressRun(), 0);
    // Eight looks while held and one at the pause make nine. A shorter list would mean that the
    // chain of steps broke off, which the loop below would not notice.
    ASSERT_EQ(differences.size(), 9u) << "held, after each of seven steps, and at the pause";
    for (std::size_t i = 0; i < differences.size(); ++i)
        EXPECT_EQ(differences[i], "") << (i == 0 ? "held" : i == 8 ? "at the pause" : "after a step");
}
