// The status bar of the window: the search's figures, its speed, hold and going on by itself.
#include "app/qt/SearchStatus.h"

#include "app/qt/SpeedMenu.h"
#include "core/Program.h"
#include "search/Tilings.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QPainter>
#include <QPalette>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>

void SearchTime::start(TimePoint now)
{
    m_total = std::chrono::nanoseconds(0);
    m_since = now;
    m_running = true;
    m_inRun = true;
}

void SearchTime::stop(TimePoint now)
{
    if (!m_running)
        return;
    m_total += now - m_since;
    m_running = false;
}

void SearchTime::resume(TimePoint now)
{
    if (m_running || !m_inRun)
        return;
    m_since = now;
    m_running = true;
}

void SearchTime::finish(TimePoint now)
{
    stop(now);
    m_inRun = false;
}

std::chrono::nanoseconds SearchTime::total(TimePoint now) const
{
    return m_running ? m_total + (now - m_since) : m_total;
}

namespace StatusText {

namespace {
// Digits in groups of three, as figures of this size are written.
QString grouped(std::int64_t count)
{
    QString digits = QString::number(count < 0 ? 0 : count);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}
} // namespace

QString patterns(std::int64_t count)
{
    return QStringLiteral("パターン ") + grouped(count);
}

QString tilings(std::int64_t count)
{
    return QStringLiteral("敷き詰め ") + grouped(count);
}

QString moves(std::int64_t count)
{
    return QStringLiteral("手数 ") + grouped(count);
}

QString time(std::chrono::nanoseconds elapsed)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    const std::int64_t whole = seconds < 0 ? 0 : seconds;
    return QStringLiteral("時間 %1:%2:%3")
        .arg(whole / 3600)
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace StatusText

namespace {

// A status field's text as a screen reader reads it, asked for when it asks.
class StatusFieldAccessible final : public QAccessibleWidget {
public:
    explicit StatusFieldAccessible(StatusField* field) : QAccessibleWidget(field, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const StatusField*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* statusFieldFactory(const QString& className, QObject* object)
{
    auto* field = qobject_cast<StatusField*>(object);
    if (field == nullptr || className != QLatin1String(StatusField::staticMetaObject.className()))
        return nullptr;
    return new StatusFieldAccessible(field);
}

} // namespace

StatusField::StatusField(QWidget* parent) : QWidget(parent)
{
    QAccessible::installFactory(statusFieldFactory); // Qt keeps a factory once, however often it is given
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StatusField::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Of a fixed size, as the figures' fields are, it lays nothing out again.
    updateGeometry();
    update();
}

void StatusField::setLeastWidth(int width)
{
    m_leastWidth = width;
    updateGeometry();
}

QSize StatusField::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(std::max(metrics.horizontalAdvance(m_text) + 4, m_leastWidth), metrics.height() + 2);
}

void StatusField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(&painter, rect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, palette(),
                          isEnabled(), m_text, QPalette::WindowText);
}

namespace {

// A field of the bar, wide enough for the widest text it is given here, so that the fields keep
// their places as the figures grow. A field for a figure of the search has a fixed size, so that a
// new figure repaints the field alone and lays nothing out again; the pace's grows with its words.
enum class FieldSize { Fixed, AtLeast };
StatusField* addField(QStatusBar& bar, const char* name, const QString& widest, FieldSize size = FieldSize::Fixed)
{
    auto* label = new StatusField(&bar);
    label->setObjectName(QLatin1String(name));
    label->setText(widest);
    const QSize room = label->sizeHint();
    if (size == FieldSize::Fixed)
        label->setFixedSize(room);
    else
        label->setLeastWidth(room.width());
    label->setText(QString());
    bar.addPermanentWidget(label);
    return label;
}

} // namespace

SearchStatus::SearchStatus(QMainWindow& window, SpeedMenu& speed, const TilingRecord& tilings)
    : QObject(&window), m_speedMenu(speed), m_tilingRecord(tilings)
{
    m_bar = window.statusBar();
    m_bar->setObjectName(QStringLiteral("status"));
    // The desktop's text color, as the menu bar has it, rather than the form's white.
    QPalette palette = m_bar->palette();
    palette.setColor(QPalette::WindowText, QApplication::palette(m_bar).color(QPalette::WindowText));
    m_bar->setPalette(palette);
    m_bar->setAccessibleName(QStringLiteral("状況"));
    // The window's size is fixed; a grip would only promise otherwise.
    m_bar->setSizeGripEnabled(false);
    m_message = new StatusField(m_bar);
    m_message->setObjectName(QStringLiteral("statusMessage"));
    m_bar->addWidget(m_message, 1);
    // Room for the figures of the shipped file's whole search; a larger one's push the verdict.
    m_patterns = addField(*m_bar, "statusPatterns", StatusText::patterns(9'999));
    m_tilings = addField(*m_bar, "statusTilings", StatusText::tilings(9'999));
    m_moves = addField(*m_bar, "statusMoves", StatusText::moves(99'999'999));
    m_time = addField(*m_bar, "statusTime", StatusText::time(std::chrono::hours(99)));
    m_pace = addField(*m_bar, "statusPace", speed.m31()->text(), FieldSize::AtLeast);
    refresh();
    showPace();

    // After the menu's own handlers, so that the pace has changed when the bar shows it.
    for (QAction* action : {speed.m31(), speed.m32(), speed.m33(), speed.m34(), speed.fasterAction(),
                            speed.slowerAction(), speed.m36(), speed.m39()})
        connect(action, &QAction::triggered, this, &SearchStatus::showPace);
    connect(speed.m36(), &QAction::toggled, this, &SearchStatus::showPace);
    connect(speed.m39(), &QAction::toggled, this, &SearchStatus::showPace);
}

FrameClock::TimePoint SearchStatus::now() const
{
    return m_clock != nullptr ? m_clock->now() : FrameClock::TimePoint{};
}

std::chrono::nanoseconds SearchStatus::searched() const
{
    return m_searchTime.total(now());
}

void SearchStatus::frameShown()
{
    if (std::chrono::duration_cast<std::chrono::seconds>(searched()).count() != m_shownSeconds)
        refresh();
}

void SearchStatus::refresh()
{
    // Hidden (the bench's measure of what the bar costs), it formats and shows nothing.
    if (!m_bar->isVisibleTo(m_bar->window()))
        return;
    ++m_refreshes;
    const std::int64_t patterns = m_program != nullptr ? m_program->state.PatternCount : 0;
    const std::int64_t tilings = m_tilingRecord.catalog().distinctCount();
    const std::int64_t moves = m_program != nullptr ? m_program->moves : 0;
    const std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(searched()).count();
    if (patterns != m_shownPatterns) {
        m_shownPatterns = patterns;
        m_patterns->setText(StatusText::patterns(patterns));
    }
    if (tilings != m_shownTilings) {
        m_shownTilings = tilings;
        m_tilings->setText(StatusText::tilings(tilings));
    }
    if (moves != m_shownMoves) {
        m_shownMoves = moves;
        m_moves->setText(StatusText::moves(moves));
    }
    if (seconds != m_shownSeconds) {
        m_shownSeconds = seconds;
        m_time->setText(StatusText::time(std::chrono::seconds(seconds)));
    }
}

void SearchStatus::showPace()
{
    const SearchPace& pace = m_speedMenu.pace();
    QString text = m_speedMenu.speedAction(pace.speed())->text();
    if (pace.autoNext())
        text += QLatin1Char(' ') + QString::fromUtf8(kAutoNext);
    if (pace.held())
        text += QLatin1Char(' ') + QString::fromUtf8(kHeld);
    m_pace->setText(text);
}

void SearchStatus::searchStarted(const FormState&)
{
    m_searchTime.start(now());
    m_verdict.clear();
    m_message->setText(QString());
    refresh();
    emit runStarted();
}

void SearchStatus::patternFound(const FormState& state)
{
    m_searchTime.stop(now());
    m_verdict = QString::fromStdString(verdictText(m_tilingRecord.verdict()));
    m_message->setText(m_verdict);
    refresh();
    emit patternCatalogued(state.PatternCount);
}

void SearchStatus::pauseEnded()
{
    m_verdict.clear();
    m_message->setText(QString());
    m_searchTime.resume(now());
}

void SearchStatus::holdBegan()
{
    m_searchTime.stop(now());
    refresh();
}

void SearchStatus::holdEnded()
{
    m_searchTime.resume(now());
}

void SearchStatus::searchFinished(const FormState&)
{
    m_searchTime.finish(now());
    m_message->setText(QString::fromUtf8(kFinished));
    refresh();
    emit runFinished();
}
