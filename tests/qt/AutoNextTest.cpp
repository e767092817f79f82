// Going on by itself at each pattern, the bell's bound, the status bar, and the end that stays, on a test's clock.
#include "PacedSession.h"
#include "WindowSession.h"

#include "app/qt/Canvas.h"
#include "app/qt/SearchStatus.h"
#include "app/qt/SpeedMenu.h"
#include "core/FormState.h"
#include "search/Tilings.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Speed = SearchPace::Speed;
using TimePoint = FrameClock::TimePoint;
using namespace std::chrono_literals;

const std::chrono::nanoseconds kPeriod(std::llround(1e9 / 60)); // the offscreen screen's

// Runs action two passes of Qt's loop from now: after the wait that is running has looked at
// what the pass before changed.
void later(std::function<void()> action)
{
    post([action = std::move(action)]() mutable { post(std::move(action)); });
}

// When the pattern panel hides, on the session's clock: the end of each pause.
class PauseEnds final : public QObject {
public:
    explicit PauseEnds(PacedSession& s) : m_s(s) { s.form.Frame1()->installEventFilter(this); }
    std::vector<TimePoint> times;
    std::vector<bool> canvasShown; // nothing drawn was kept from the screen when the pause ended

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide) {
            times.push_back(m_s.clock.now());
            canvasShown.push_back(!m_s.form.Picture1()->hasPending());
        }
        return false;
    }

private:
    PacedSession& m_s;
};

// Runs action from the event loop once the search holds.
void whenHeld(PacedSession& s, std::function<void()> action)
{
    post([&s, action = std::move(action)]() mutable {
        if (s.program.ended())
            return;
        if (s.qt.holding())
            action();
        else
            whenHeld(s, std::move(action));
    });
}

void quitAt(PacedSession& s)
{
    post([&s] { s.form.m2()->trigger(); });
}

struct ShowingCase {
    const char* name;
    Speed speed;
    std::chrono::nanoseconds showing;
};

void PrintTo(const ShowingCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShowingTime : public QtTest, public testing::WithParamInterface<ShowingCase> {};

// Each pattern stands for its speed's showing time, then the search goes on as after Next.
TEST_P(ShowingTime, APatternStandsForItsSpeedsTimeThenGoesOnByItself)
{
    const ShowingCase& c = GetParam();
    PacedSession s;
    PauseEnds ends(s);
    s.speed().speedAction(c.speed)->trigger();
    s.speed().m39()->trigger();
    ASSERT_TRUE(s.speed().pace().autoNext());
    s.onPause = [&](int pattern) {
        if (pattern == 3)
            quitAt(s);
    };
    EXPECT_EQ(s.runAndPressRun(), 0);
    ASSERT_EQ(s.pauses, 3);
    ASSERT_EQ(ends.times.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ((ends.times[i] - s.pauseTimes[i]).count(), c.showing.count()) << "pattern " << i + 1;
        EXPECT_TRUE(ends.canvasShown[i]) << "pattern " << i + 1 << " was not on the screen";
    }
    EXPECT_TRUE(s.speed().pace().autoNext());
}

INSTANTIATE_TEST_SUITE_P(Speeds, ShowingTime,
                         testing::Values(ShowingCase{"Slow", Speed::Slow, 3s}, ShowingCase{"Normal", Speed::Normal, 2s},
                                         ShowingCase{"Fast", Speed::Fast, 1s},
                                         ShowingCase{"Fastest", Speed::Fastest, kPeriod}),
                         [](const testing::TestParamInfo<ShowingCase>& info) { return std::string(info.param.name); });

// The bells that the rule of one in kBellInterval gives for patterns that came at these times.
int boundedBells(const std::vector<TimePoint>& patterns)
{
    int bells = 0;
    std::optional<TimePoint> last;
    for (const TimePoint at : patterns) {
        if (!last || at - *last >= QtPlatform::kBellInterval) {
            ++bells;
            last = at;
        }
    }
    return bells;
}

using AutoNext = QtTest;

// At 最速 the patterns come a frame or two apart: each is on the screen for one frame, and the
// bell sounds at most twice a second, however many come.
TEST_F(AutoNext, FastestShowsEveryPatternForOneFrameAndBoundsTheBell)
{
    constexpr int kPatterns = 60;
    PacedSession s;
    PauseEnds ends(s);
    s.speed().m34()->trigger();
    s.speed().m39()->trigger();
    s.onPause = [&](int pattern) {
        if (pattern == kPatterns)
            quitAt(s);
    };
    EXPECT_EQ(s.runAndPressRun(), 0);
    ASSERT_EQ(s.pauses, kPatterns);
    ASSERT_EQ(ends.times.size(), static_cast<std::size_t>(kPatterns));
    for (int i = 0; i + 1 < kPatterns; ++i) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_EQ((ends.times[k] - s.pauseTimes[k]).count(), kPeriod.count()) << "pattern " << i + 1;
        EXPECT_TRUE(ends.canvasShown[k]) << "pattern " << i + 1 << " was not on the screen";
    }
    const int bells = boundedBells(s.pauseTimes);
    EXPECT_EQ(s.qt.bellCount(), bells);
    EXPECT_LT(bells, kPatterns / 2) << "the patterns came too slowly to test the bound";
    const auto span = s.pauseTimes.back() - s.pauseTimes.front();
    EXPECT_LE(bells, 1 + span / QtPlatform::kBellInterval);
}

// Next in the showing time goes on at once; held at a pattern, it stands until released and then
// has its time again; turned off, the pattern waits for Next; turned on at a pattern, its time
// counts from then.
TEST_F(AutoNext, NextHoldAndTurningItOffOrOnAtAPattern)
{
    PacedSession s;
    PauseEnds ends(s);
    s.speed().m39()->trigger(); // at ふつう: 2 s
    // The test's clock moves on to a wake-up's time when the wake-up comes, even one the program
    // no longer waits for: held back then (a pattern left with Next, held, or not going on by
    // itself), it keeps the time the test gives.
    bool nextClicked = false;
    s.clock.holdWhile = [&] {
        const SearchPace& pace = s.speed().pace();
        return s.form.Frame1()->isVisible() && (nextClicked || pace.held() || !pace.autoNext());
    };
    bool stoodHeld = false;
    bool stoodOff = false;
    s.onPause = [&](int pattern) {
        switch (pattern) {
        case 1: // Next at once
            post([&] {
                nextClicked = true;
                clickButton(s.form.Command2());
            });
            break;
        case 2: // held for 10 s
            nextClicked = false;
            post([&] {
                s.speed().m36()->trigger();
                later([&] {
                    s.clock.advance(10s);
                    stoodHeld = s.form.Frame1()->isVisible() && !s.clock.wakeStands();
                    s.speed().m36()->trigger();
                });
            });
            break;
        case 3: // turned off, Next after 10 s
            post([&] {
                s.speed().m39()->trigger();
                later([&] {
                    s.clock.advance(10s);
                    stoodOff = s.form.Frame1()->isVisible() && !s.clock.wakeStands();
                    clickButton(s.form.Command2());
                });
            });
            break;
        case 4: // turned on again after 5 s
            post([&] {
                s.clock.advance(5s);
                s.speed().m39()->trigger();
            });
            break;
        default:
            quitAt(s);
        }
    };
    EXPECT_EQ(s.runAndPressRun(), 0);
    ASSERT_EQ(s.pauses, 5);
    ASSERT_EQ(ends.times.size(), 5u);
    const auto stood = [&](std::size_t i) { return ends.times[i] - s.pauseTimes[i]; };
    EXPECT_EQ(stood(0).count(), 0) << "Next in the showing time";
    EXPECT_TRUE(stoodHeld) << "held, the pattern went on or a wake-up stood";
    EXPECT_EQ(stood(1), std::chrono::nanoseconds(12s)) << "released after 10 s, then its 2 s";
    EXPECT_TRUE(stoodOff) << "turned off, the pattern went on or a wake-up stood";
    EXPECT_EQ(stood(2), std::chrono::nanoseconds(10s)) << "turned off, it waited for Next";
    EXPECT_EQ(stood(3), std::chrono::nanoseconds(7s)) << "turned on after 5 s, then its 2 s";
    EXPECT_FALSE(s.speed().pace().held());
}

// The figures in words.
TEST(StatusTexts, FiguresAreGroupedAndTheTimeIsHoursMinutesSeconds)
{
    EXPECT_EQ(StatusText::patterns(9356).toStdString(), "パターン 9,356");
    EXPECT_EQ(StatusText::patterns(0).toStdString(), "パターン 0");
    EXPECT_EQ(StatusText::tilings(2339).toStdString(), "敷き詰め 2,339");
    EXPECT_EQ(StatusText::moves(51'697'830).toStdString(), "手数 51,697,830");
    EXPECT_EQ(StatusText::moves(999).toStdString(), "手数 999");
    EXPECT_EQ(StatusText::moves(1000).toStdString(), "手数 1,000");
    EXPECT_EQ(StatusText::time(0s).toStdString(), "時間 0:00:00");
    EXPECT_EQ(StatusText::time(3599999ms).toStdString(), "時間 0:59:59");
    EXPECT_EQ(StatusText::time(3600s + 62s).toStdString(), "時間 1:01:02");
    EXPECT_EQ(StatusText::time(-5s).toStdString(), "時間 0:00:00");
}

TEST(SearchTimeModel, PausesAndHoldsAreLeftOutAndTheEndStopsIt)
{
    const TimePoint t0{1000s};
    SearchTime time;
    EXPECT_EQ(time.total(t0).count(), 0);
    time.resume(t0);
    EXPECT_EQ(time.total(t0 + 5s).count(), 0) << "nothing before a run";
    time.start(t0);
    EXPECT_EQ(time.total(t0 + 3s), std::chrono::nanoseconds(3s));
    time.stop(t0 + 3s); // a pause
    time.stop(t0 + 4s); // a hold inside it changes nothing
    EXPECT_EQ(time.total(t0 + 10s), std::chrono::nanoseconds(3s));
    time.resume(t0 + 10s);
    time.resume(t0 + 11s); // running already
    EXPECT_EQ(time.total(t0 + 12s), std::chrono::nanoseconds(5s));
    time.finish(t0 + 12s);
    time.resume(t0 + 20s);
    EXPECT_EQ(time.total(t0 + 30s), std::chrono::nanoseconds(5s)) << "stopped for good at the end";
    time.start(t0 + 30s);
    EXPECT_EQ(time.total(t0 + 31s), std::chrono::nanoseconds(1s)) << "counted anew";
}

using StatusBar = QtTest;

// The bar below the client area: the window grows by its height and nothing above moves; every
// field has its room, with all of them showing, on any style and scale.
TEST_F(StatusBar, SitsBelowEverythingElseWithRoomForEachField)
{
    Form1 form;
    SearchStatus& status = *form.searchStatus();
    QWidget* client = form.centralWidget();
    form.speedMenu()->m36()->trigger();
    form.speedMenu()->m39()->trigger();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QStatusBar* bar = form.statusBar();
    EXPECT_EQ(bar, status.bar());
    EXPECT_EQ(client->y(), form.menuBar()->height()) << "the client area moved";
    EXPECT_EQ(client->size(), QSize(663, 450));
    EXPECT_EQ(bar->y(), client->y() + client->height());
    EXPECT_EQ(form.height(), bar->y() + bar->height()) << "the window did not grow by the bar";
    EXPECT_EQ(bar->width(), form.width());
    EXPECT_FALSE(bar->isSizeGripEnabled());
    status.messageLabel()->setText(QString::fromStdString(verdictText({TilingRelation::HalfTurn, 2339, 9356})));
    QApplication::processEvents();
    status.patternsLabel()->setText(StatusText::patterns(9356));
    status.tilingsLabel()->setText(StatusText::tilings(2339));
    status.movesLabel()->setText(StatusText::moves(51'697'830));
    status.timeLabel()->setText(StatusText::time(3600s * 9));
    QApplication::processEvents();
    for (StatusField* field :
         {status.patternsLabel(), status.tilingsLabel(), status.movesLabel(), status.timeLabel(), status.paceLabel()}) {
        SCOPED_TRACE(field->objectName().toStdString());
        EXPECT_TRUE(field->isVisible());
        EXPECT_GE(field->width(), field->minimumWidth());
        EXPECT_GE(field->width(), field->sizeHint().width()) << "cut";
        EXPECT_TRUE(bar->rect().contains(field->geometry()));
    }
    EXPECT_GE(status.messageLabel()->width(), status.messageLabel()->sizeHint().width()) << "the verdict is cut";
    EXPECT_EQ(status.paceLabel()->text(), QStringLiteral("ふつう 自動 一時停止中"));
    form.speedMenu()->m36()->trigger();
    EXPECT_EQ(status.paceLabel()->text(), QStringLiteral("ふつう 自動"));
    form.speedMenu()->m39()->trigger();
    form.speedMenu()->m34()->trigger();
    EXPECT_EQ(status.paceLabel()->text(), QStringLiteral("最速"));
    QTest::keyClick(form.Picture1(), Qt::Key_Minus);
    EXPECT_EQ(status.paceLabel()->text(), QStringLiteral("はやく"));
    QTest::keyClick(form.Picture1(), Qt::Key_P);
    EXPECT_EQ(status.paceLabel()->text(), QStringLiteral("はやく 一時停止中"));
    QAccessibleInterface* accessibleBar = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(accessibleBar, nullptr);
    EXPECT_EQ(accessibleBar->role(), QAccessible::StatusBar);
    // Each field is read as its text, asked for when a screen reader asks.
    QAccessibleInterface* moves = QAccessible::queryAccessibleInterface(status.movesLabel());
    ASSERT_NE(moves, nullptr);
    EXPECT_EQ(moves->role(), QAccessible::StaticText);
    EXPECT_EQ(moves->parent(), accessibleBar);
    EXPECT_EQ(moves->text(QAccessible::Name), QStringLiteral("手数 51,697,830"));
    status.movesLabel()->setText(StatusText::moves(7));
    EXPECT_EQ(moves->text(QAccessible::Name), QStringLiteral("手数 7"));
}

// While the search runs the figures are the search's own, changed at the frame that reaches each
// second of the time searched; the time leaves out pauses and holds; at a pause and held nothing
// changes or asks to be woken.
TEST_F(StatusBar, FiguresAreTheSearchsOwnOnceAFrameWithPausesAndHoldsLeftOut)
{
    PacedSession s;
    SearchStatus& status = *s.form.searchStatus();
    status.setClock(s.clock);
    std::optional<TimePoint> runAt;
    std::chrono::nanoseconds leftOut{0};
    std::int64_t frames = 0;
    std::int64_t refreshesBefore = 0;
    QObject::connect(&status, &SearchStatus::runStarted, [&] {
        runAt = s.clock.now();
        refreshesBefore = status.refreshCount(); // the start's own
    });
    std::int64_t refreshesAtFrames = 0;
    int frameFaults = 0;
    int holdFaults = 0;
    s.onFrame = [&](int frame) {
        ++frames;
        // Changed at this frame: the search's own moves and the second it has reached.
        if (status.refreshCount() != refreshesBefore) {
            ++refreshesAtFrames;
            frameFaults += status.movesLabel()->text() != StatusText::moves(s.program.moves);
            frameFaults += status.timeLabel()->text() != StatusText::time(status.searched());
        }
        refreshesBefore = status.refreshCount();
        frameFaults += s.program.moves * FramePacer::kCellsPerMove != s.cellsDrawn();
        if (frame == 100) {
            s.speed().m36()->trigger();
            whenHeld(s, [&] {
                holdFaults += !status.paceLabel()->text().endsWith(QStringLiteral("一時停止中"));
                refreshesBefore = status.refreshCount(); // the hold's own
                const std::int64_t refreshes = status.refreshCount();
                const std::size_t asked = s.clock.asked.size();
                s.clock.advance(7s);
                leftOut += 7s;
                later([&, refreshes, asked] {
                    holdFaults += status.refreshCount() != refreshes;
                    holdFaults += s.clock.asked.size() != asked;
                    s.speed().m36()->trigger();
                });
            });
        }
    };
    std::vector<std::string> faults;
    s.onPause = [&](int pattern) {
        const auto expect = [&](bool ok, const char* what) {
            if (!ok)
                faults.push_back("pattern " + std::to_string(pattern) + ": " + what);
        };
        refreshesBefore = status.refreshCount(); // the pattern's own
        const TilingCatalog& catalog = s.form.tilings();
        expect(status.patternsLabel()->text() == StatusText::patterns(pattern), "patterns");
        expect(catalog.patternCount() == pattern, "catalogued");
        expect(status.tilingsLabel()->text() == StatusText::tilings(catalog.distinctCount()), "tilings");
        expect(status.movesLabel()->text() == StatusText::moves(s.program.moves), "moves");
        expect(status.messageLabel()->text().toStdString() == verdictText(s.form.tilingRecord().verdict()), "verdict");
        expect(status.verdict() == status.messageLabel()->text(), "verdict told");
        expect(runAt.has_value() && status.searched() == s.clock.now() - *runAt - leftOut, "time searched");
        expect(status.timeLabel()->text() == StatusText::time(status.searched()), "time shown");
        if (pattern == 3) {
            quitAt(s);
            return;
        }
        const std::int64_t refreshes = status.refreshCount();
        const std::size_t asked = s.clock.asked.size();
        s.clock.advance(5s);
        leftOut += 5s;
        later([&, refreshes, asked, expect] {
            expect(status.refreshCount() == refreshes, "changed at the pause");
            expect(s.clock.asked.size() == asked, "a wake-up asked at the pause");
            clickButton(s.form.Command2());
        });
    };
    EXPECT_EQ(s.runAndPressRun(), 0);
    EXPECT_EQ(s.pauses, 3);
    EXPECT_EQ(faults, std::vector<std::string>{});
    EXPECT_EQ(frameFaults, 0);
    EXPECT_EQ(holdFaults, 0);
    // Once a second searched at the frames, once a pattern, once at the start and at the hold.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(status.searched()).count();
    EXPECT_GT(frames, 300);
    EXPECT_GE(refreshesAtFrames, seconds - s.pauses - 2);
    EXPECT_LE(refreshesAtFrames, seconds + 1);
    EXPECT_LE(status.refreshCount(), refreshesAtFrames + s.pauses + 4);
    EXPECT_GE(leftOut, std::chrono::nanoseconds(17s)) << "the hold came after the first pattern";
}

using TheEnd = QtTest;

// The records of the shipped file (in the folder the tests run in) that the first pattern uses,
// in the file's order, then records of piece 0 to fill the table: a search that finds that
// tiling and ends within a few thousand moves.
std::string firstPatternsTable()
{
    std::vector<int> used;
    {
        WindowSession first;
        first.platform.atPause(1, [&] {
            for (int d = 0; d < kPieceCount; ++d)
                used.push_back(first.program.state.StackOrient[d]);
            post([&] { clickButton(first.form.Command3()); });
        });
        EXPECT_EQ(first.runAndPressRun(), 0);
    }
    QFile file(QStringLiteral("ita_data2.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    std::string text;
    int records = 0;
    for (int n = 1; n <= kOrientationCount && n <= lines.size(); ++n) {
        if (std::find(used.begin(), used.end(), n) == used.end())
            continue;
        text += lines[n - 1].trimmed().toStdString() + "\n";
        ++records;
    }
    EXPECT_EQ(records, kPieceCount);
    for (; records < kOrientationCount; ++records)
        text += "0,0,0,0,1,0,2,0,3,0,4\n";
    return text;
}

// When the search has tried everything the window stays, with the last board and the totals in the
// status bar; Run starts again from the start and counts anew; closing the window then ends the
// program with status 0.
TEST_F(TheEnd, TheWindowStaysWithTheTotalsAndRunStartsAgain)
{
    const std::string table = firstPatternsTable();
    WindowSession s;
    FakeFrameClock clock;
    s.qt.setFrameClock(clock);
    s.platform.serve(table);
    SearchStatus& status = *s.form.searchStatus();
    s.form.speedMenu()->m34()->trigger();
    s.form.speedMenu()->m39()->trigger();
    int pausesOfRun = 0;
    std::vector<std::string> firstVerdicts;
    s.platform.atOtherPauses([&](int) {
        ++pausesOfRun;
        firstVerdicts.push_back(status.messageLabel()->text().toStdString());
        EXPECT_EQ(status.patternsLabel()->text(), StatusText::patterns(pausesOfRun));
    });
    int runs = 0;
    std::int64_t firstMoves = 0;
    int firstPatterns = 0;
    std::vector<std::string> faults;
    QObject::connect(&status, &SearchStatus::runFinished, [&] {
        ++runs;
        post([&] {
            const auto expect = [&](bool ok, const char* what) {
                if (!ok)
                    faults.push_back("run " + std::to_string(runs) + ": " + what);
            };
            const int patterns = s.program.state.PatternCount;
            expect(!s.program.ended() && s.form.isVisible() && !s.form.Frame1()->isVisible(), "the window stays");
            expect(!s.program.searchRunning, "the search is over");
            expect(patterns == pausesOfRun && patterns >= 1, "patterns");
            expect(status.messageLabel()->text() == QString::fromUtf8(SearchStatus::kFinished), "told");
            expect(status.patternsLabel()->text() == StatusText::patterns(patterns), "patterns shown");
            expect(status.tilingsLabel()->text() == StatusText::tilings(s.form.tilings().distinctCount()),
                   "tilings shown");
            expect((s.program.moves + firstMoves) * 5 == s.qt.colorFillCount() + s.qt.whiteFillCount(), "moves");
            expect(status.movesLabel()->text() == StatusText::moves(s.program.moves), "moves shown");
            bool empty = true;
            for (int x = 1; x <= 10; ++x) {
                for (int y = 1; y <= 6; ++y)
                    empty = empty && canvasPixel(s.form, 75.0f + 50 * x, 45.0f + 50 * y) == qRgb(255, 255, 255);
            }
            expect(empty, "the last board, empty, is on the canvas");
            expect(!s.form.Picture1()->hasPending(), "the last board is on the screen");
            if (runs == 1) {
                firstMoves = s.program.moves;
                firstPatterns = patterns;
                pausesOfRun = 0;
                clickButton(s.form.Command1());
                return;
            }
            expect(s.program.moves == firstMoves && patterns == firstPatterns, "the second run counted anew");
            s.form.close();
        });
    });
    EXPECT_EQ(s.runAndPressRun(), 0);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(faults, std::vector<std::string>{});
    ASSERT_FALSE(firstVerdicts.empty());
    EXPECT_EQ(firstVerdicts.front(), "新しい敷き詰め (1 番目)");
    EXPECT_EQ(s.form.tilings().patternCount(), firstPatterns) << "the catalog of the last run";
}

// Pattern 317 of the shipped file is the first one seen before: the status bar and the
// notification say which it mirrors.
TEST_F(TheEnd, AnImageOfAnEarlierPatternIsNamedInTheStatusBarAndTheNotification)
{
    WindowSession s;
    SearchStatus& status = *s.form.searchStatus();
    std::string told;
    std::string shown;
    s.platform.atOtherPauses([&](int pattern) {
        if (pattern < 317) {
            post([&] { clickButton(s.form.Command2()); });
            return;
        }
        shown = status.messageLabel()->text().toStdString();
        for (QWidget* w : s.form.Frame1()->findChildren<QWidget*>()) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            if (a != nullptr && a->role() == QAccessible::Notification)
                told = a->text(QAccessible::Name).toStdString();
        }
        post([&] { clickButton(s.form.Command3()); });
    });
    EXPECT_EQ(s.runAndPressRun(), 0);
    EXPECT_EQ(shown, "パターン 149 の上下反転");
    EXPECT_EQ(told, "パターン番号 317、パターン 149 の上下反転");
}

} // namespace
