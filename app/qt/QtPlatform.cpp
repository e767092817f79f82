// The Qt platform: controls by name, the canvas, the event pump and its pace, file input and the way out.
#include "app/qt/QtPlatform.h"

#include "app/qt/Canvas.h"
#include "app/qt/DesktopBell.h"
#include "app/qt/Form1.h"
#include "app/qt/MenuKeys.h"
#include "app/qt/SearchStatus.h"
#include "app/qt/SpeedMenu.h"
#include "core/Failure.h"
#include "core/Program.h"
#include "platform/DiskInput.h"
#include "platform/ErrorOutput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QThread>

QtPlatform::QtPlatform(Form1& form)
    : m_form(form), m_canvas(*form.Picture1()), m_pace(form.speedMenu()->pace()), m_status(*form.searchStatus()),
      m_framePacer(m_steadyClock, m_pace, [&form] {
          const QScreen* screen = form.screen();
          return screen != nullptr ? screen->refreshRate() : 0.0;
      })
{
    m_status.setClock(m_steadyClock);
}

QWidget* QtPlatform::widget(Control control) const
{
    switch (control) {
    case Control::Form1:
        return &m_form;
    case Control::Label1:
        return m_form.Label1();
    case Control::Frame1:
        return m_form.Frame1();
    case Control::Label2:
        return m_form.Label2();
    case Control::Text1:
        return m_form.Text1();
    case Control::Command1:
        return m_form.Command1();
    case Control::Command2:
        return m_form.Command2();
    case Control::Command3:
        return m_form.Command3();
    case Control::Picture1:
        return m_form.Picture1();
    }
    throw RunFailure{"不明なコントロールです (" + std::to_string(static_cast<int>(control)) + ")"};
}

bool QtPlatform::ended() const
{
    const Program* program = m_form.program();
    return program != nullptr && program->ended();
}

void QtPlatform::setVisible(Control control, bool visible)
{
    widget(control)->setVisible(visible);
    if (control != Control::Frame1)
        return;
    const bool pauseEnds = m_panelShown && !visible;
    m_panelShown = visible;
    m_showingSince.reset();
    if (m_wakeForShowing) {
        m_wakeForShowing = false;
        m_clock->cancelWake();
    }
    if (pauseEnds) {
        m_status.pauseEnded();
        m_firstMoveAfterPause = true;
    }
}

void QtPlatform::setText(Control control, const std::string& text)
{
    const QString qtext = QString::fromStdString(text);
    QWidget* target = widget(control);
    if (auto* edit = qobject_cast<QLineEdit*>(target))
        edit->setText(qtext);
    else if (auto* label = qobject_cast<QLabel*>(target))
        label->setText(qtext);
    else if (auto* button = qobject_cast<QPushButton*>(target))
        button->setText(qtext);
    else if (control == Control::Form1)
        m_form.setWindowTitle(qtext);
    else
        throw RunFailure{std::string("コントロール ") + controlName(control) + " には文字列を設定できません"};
}

void QtPlatform::setFocus(Control control)
{
    QWidget* target = widget(control);
    // Styles draw the focus only in a window the keyboard has moved the focus in, and Qt forgets
    // that whenever the window is activated. The focus is given for the keyboard's sake, so it
    // shows from the first pause on, without the user pressing Tab first.
    if (!m_form.testAttribute(Qt::WA_KeyboardFocusChange)) {
        m_form.setAttribute(Qt::WA_KeyboardFocusChange);
        if (target->hasFocus())
            target->update();
    }
    if (target->hasFocus())
        return;
    // A button loses its press with its focus, and the focus may be given between the press and
    // the release of a click: leave it where it is while the user holds a button down.
    if (auto* pressed = qobject_cast<QAbstractButton*>(QApplication::focusWidget()); pressed && pressed->isDown())
        return;
    // Nor while the menus have the keyboard, after Alt or F10 or with a menu open, or have just
    // had it: the bar would lose it, and the menus could not be used at a pause.
    if (MenuKeys::haveKeyboard(m_form))
        return;
    target->setFocus(Qt::OtherFocusReason);
}

bool QtPlatform::focusLeft(Control control) const
{
    return m_form.focusLeft(*widget(control));
}

void QtPlatform::setCanvasScale(float width, float height, float top, float left)
{
    m_canvas.setScale(width, height, top, left);
}

void QtPlatform::drawRect(float x1, float y1, float x2, float y2, std::int32_t color, RectKind kind,
                          SecondCorner corner)
{
    if (m_firstMoveAfterPause) [[unlikely]]
        beginMoveAfterPause();
    if (corner == SecondCorner::Relative) {
        x2 += x1;
        y2 += y1;
    }
    if (kind == RectKind::Filled)
        ++(color == RGB(255, 255, 255) ? m_whiteFills : m_colorFills);
    m_canvas.drawRect(x1, y1, x2, y2, color, kind);
}

void QtPlatform::beginMoveAfterPause()
{
    // The search's next move comes straight after the pause, with no pump before it: held, it
    // waits here for the hold to end or a step to grant it, as it would at a pump.
    m_firstMoveAfterPause = false;
    if (m_pace.mayMove())
        return;
    holdSearch();
    if (ended())
        throw ProgramEnd{};
}

void QtPlatform::moveDrawn()
{
    m_pace.moveMade();
}

// The live loop, a line for each of its modes. Besides these, the pause waits in waitForEvents,
// and a hold can begin with the first move after it (beginMoveAfterPause).
void QtPlatform::pumpEvents()
{
    // Held: the board shown and Qt's loop asleep, until the hold ends or a step grants a move.
    if (!m_pace.mayMove()) [[unlikely]]
        return holdSearch();
    // Paced at a speed with a limit: nothing until the frame holds its moves; then the canvas is
    // shown and Qt's loop runs until the next frame is due.
    if (m_paced && m_pace.frameLimit() > 0) {
        if (m_pace.frameFull()) [[unlikely]]
            showFrame();
        return;
    }
    // 最速, and unpaced: nothing but once in kPumpsPerLook pumps.
    if (--m_pumpsToLook > 0) [[likely]]
        return;
    lookAtTheClock();
}

void QtPlatform::lookAtTheClock()
{
    m_pumpsToLook = kPumpsPerLook;
    // 最速: every move drawn into the canvas as it comes, the canvas shown once a frame, and the
    // speed asked again for each.
    if (m_paced && m_framePacer.unlimitedFrameOver()) {
        flushCanvas();
        m_status.frameShown();
    }
    if (Clock::now() - m_lastDispatch >= kDispatchInterval)
        dispatch();
}

void QtPlatform::dispatch()
{
    if (!m_paced)
        flushCanvas();
    ++m_dispatches;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_lastDispatch = Clock::now();
}

void QtPlatform::flushCanvas()
{
    if (!m_canvas.hasPending())
        return;
    ++m_flushes;
    m_canvas.flush();
}

void QtPlatform::showFrame()
{
    flushCanvas();
    m_status.frameShown();
    m_framePacer.waitForNextFrame([this] { return ended(); });
}

void QtPlatform::holdSearch()
{
    ++m_holds;
    // As at a pause: the board as it stands on the screen, and Qt's loop asleep until the user
    // does something.
    flushCanvas();
    m_status.holdBegan();
    m_holding = true;
    while (!ended() && !m_pace.mayMove()) {
        ++m_holdWaits;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    m_holding = false;
    m_status.holdEnded();
    m_lastDispatch = Clock::now();
    m_framePacer.restart();
}

void QtPlatform::waitForEvents()
{
    ++m_waits;
    // The board as it stands must be on the screen while the program waits for the user.
    flushCanvas();
    // One pass of Qt's loop at least, which paints the pattern; asleep, unless its showing time is
    // over already. Whatever the pass did (Next, a key that changed the speed or the hold), the
    // time is asked again after it: over, the pattern goes on; if not, the clock wakes a later pass.
    const bool over = goesOnByItself();
    QCoreApplication::processEvents(over ? QEventLoop::AllEvents : QEventLoop::WaitForMoreEvents);
    if (!ended() && goesOnByItself())
        m_form.Command2()->click();
    m_lastDispatch = Clock::now();
    m_framePacer.restart();
}

bool QtPlatform::goesOnByItself()
{
    if (!m_panelShown || !m_pace.autoNext() || m_pace.held()) {
        m_showingSince.reset();
        if (m_wakeForShowing) {
            m_wakeForShowing = false;
            m_clock->cancelWake();
        }
        return false;
    }
    const FrameClock::TimePoint now = m_clock->now();
    if (!m_showingSince)
        m_showingSince = now;
    const std::chrono::nanoseconds showing = m_pace.speed() == SearchPace::Speed::Fastest
                                                 ? m_framePacer.period()
                                                 : std::chrono::nanoseconds(SearchPace::showingTime(m_pace.speed()));
    const FrameClock::TimePoint due = *m_showingSince + showing;
    if (now >= due)
        return true;
    m_wakeForShowing = true;
    m_clock->wakeAt(due);
    return false;
}

void QtPlatform::beep()
{
    const FrameClock::TimePoint now = m_clock->now();
    if (m_lastBell && now - *m_lastBell < kBellInterval)
        return;
    m_lastBell = now;
    ++m_bells;
    if (!DesktopBell::ring())
        QApplication::beep();
}

OpenedInput QtPlatform::openInput(const std::string& name)
{
    return openFromDisk(name);
}

void QtPlatform::endProgram(int status)
{
    m_form.hide();
    // Leaves the event loop once the logic has unwound back to it. Before any loop runs (a
    // failure at start-up) there is nothing to leave, and the caller checks the program instead;
    // exit() then would only make the next loop to start return at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(status);
}

void QtPlatform::reportFailure(const std::string& message)
{
    ErrorOutput::write("itanarabe: " + message + "\n");
    const QString platform = QGuiApplication::platformName();
    if (!m_failureBoxAlways && (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")))
        return;
    // The board as it stands stays on the screen behind the box.
    flushCanvas();
    // Plain text: the message may quote the data file, and rich text there could lay out a box
    // too tall for the screen or load a picture.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("itanarabe"), QString::fromStdString(message),
                    QMessageBox::Ok, &m_form);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
