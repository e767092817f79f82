// The status bar at the foot of the window: what the search has found and done, its speed and hold.
#pragma once

#include "app/qt/FramePacer.h"
#include "core/SearchWatcher.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>

class Program;
class QMainWindow;
class QStatusBar;
class SpeedMenu;
class TilingRecord;

// The time a run has searched, pauses and holds left out: it runs from Run until the search has
// tried everything, stopped while a pattern stands and while the search is held.
class SearchTime {
public:
    using TimePoint = FrameClock::TimePoint;

    // Run: from zero, running.
    void start(TimePoint now);
    // A pause or a hold begins; nothing while stopped already.
    void stop(TimePoint now);
    // It ends: running again, unless the run is over or none has started.
    void resume(TimePoint now);
    // The search has tried everything: stopped for good, until the next start.
    void finish(TimePoint now);
    std::chrono::nanoseconds total(TimePoint now) const;

private:
    std::chrono::nanoseconds m_total{0};
    TimePoint m_since{};
    bool m_running = false;
    bool m_inRun = false;
};

// A field of the status bar: one line of text in the window's font and the palette's text color.
// A screen reader reads its text, as a label's, when it asks; unlike a label's, a new text is not
// sent to it as a changed name, so a field that changes every second while the search runs keeps
// a screen reader no busier than a bar it does not read.
class StatusField final : public QWidget {
    Q_OBJECT
public:
    explicit StatusField(QWidget* parent = nullptr);
    const QString& text() const { return m_text; }
    // Repaints the field when the text is new.
    void setText(const QString& text);
    // The width it asks for at the least, whatever its text.
    void setLeastWidth(int width);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    int m_leastWidth = 0;
};

// The figures in words, as the bar shows them.
namespace StatusText {
QString patterns(std::int64_t count);           // 「パターン 317」
QString tilings(std::int64_t count);            // 「敷き詰め 149」
QString moves(std::int64_t count);              // 「手数 1,234,567」
QString time(std::chrono::nanoseconds elapsed); // 「時間 1:02:03」, whole seconds
} // namespace StatusText

// The bar and its fields, made on the window as it is built (before its size is fixed, so that
// the window grows by the bar's height below everything else). Left, taking the room that is
// left: the last pattern's verdict while it stands (「新しい敷き詰め (3 番目)」,
// 「パターン 149 の上下反転」), and 「すべて調べました」 once the search has tried everything.
// Then, each in a field of its own: patterns found, distinct tilings, moves made (placements and
// removals), the time searched, and the pace: the speed, then 「自動」 while patterns go on by
// themselves and 「一時停止中」 while held (「最速 自動 一時停止中」), in one field so that the
// verdict keeps its room in a window of fixed width.
//
// The figures change only when told: at a frame the search shows (frameShown) once the time
// searched has reached its next whole second, at each pattern, at a hold and at the end, and when
// the speed menu changes the speed, hold or going on by itself. A figure that changed at every
// frame could not be read, and each change is a repaint of its field: with the time's second the
// moves are enough to see the count run.
// Nothing in it wakes the program: at a pause or held, it stands. Its labels are read by a screen
// reader on request, as any status bar's; Qt tells a change of a label's text away from the focus
// as nothing at all (StatusField).
//
// It is the watcher of the window's tiling record (TilingRecord, whose watcher the program's is):
// told of each run, pattern and end after the record, and tells the window's other parts by
// its signals.
class SearchStatus final : public QObject, public SearchWatcher {
    Q_OBJECT
public:
    SearchStatus(QMainWindow& window, SpeedMenu& speed, const TilingRecord& tilings);

    // The program whose moves and patterns it shows.
    void attach(const Program& program) { m_program = &program; }
    // The clock the time searched is read from; until given one, no time is counted.
    void setClock(FrameClock& clock) { m_clock = &clock; }

    void searchStarted(const FormState& state) override;
    void patternFound(const FormState& state) override;
    void searchFinished(const FormState& state) override;

    // From the platform: a frame of the search is on its way to the screen; a pause has ended;
    // the search is held, and goes on.
    void frameShown();
    void pauseEnded();
    void holdBegan();
    void holdEnded();

    // The verdict of the pattern that stands, in words; empty while none does.
    const QString& verdict() const { return m_verdict; }
    std::chrono::nanoseconds searched() const;

    QStatusBar* bar() const { return m_bar; }
    StatusField* messageLabel() const { return m_message; }
    StatusField* patternsLabel() const { return m_patterns; }
    StatusField* tilingsLabel() const { return m_tilings; }
    StatusField* movesLabel() const { return m_moves; }
    StatusField* timeLabel() const { return m_time; }
    StatusField* paceLabel() const { return m_pace; }
    // Times the figures were put into the labels, for the tests and the bench.
    std::int64_t refreshCount() const { return m_refreshes; }

    static constexpr const char* kFinished = "すべて調べました";
    static constexpr const char* kHeld = "一時停止中";
    static constexpr const char* kAutoNext = "自動";

signals:
    // A run has started, its catalog empty.
    void runStarted();
    // Pattern number pattern is in the catalog, its verdict in verdict(); its number shows next.
    void patternCatalogued(int pattern);
    // The search has tried everything; the catalog holds the run's tilings.
    void runFinished();

private:
    void refresh();
    void showPace();
    FrameClock::TimePoint now() const;

    SpeedMenu& m_speedMenu;
    const TilingRecord& m_tilingRecord;
    const Program* m_program = nullptr;
    FrameClock* m_clock = nullptr;
    SearchTime m_searchTime;
    QString m_verdict;

    QStatusBar* m_bar = nullptr;
    StatusField* m_message = nullptr;
    StatusField* m_patterns = nullptr;
    StatusField* m_tilings = nullptr;
    StatusField* m_moves = nullptr;
    StatusField* m_time = nullptr;
    StatusField* m_pace = nullptr;

    // What the labels show, so that a frame that changed nothing formats nothing.
    std::int64_t m_shownPatterns = -1;
    std::int64_t m_shownTilings = -1;
    std::int64_t m_shownMoves = -1;
    std::int64_t m_shownSeconds = -1;
    std::int64_t m_refreshes = 0;
};
