// The running program paced on a test's clock, with the frames it showed and the board at each pause.
#include "PacedSession.h"

#include "app/qt/Canvas.h"
#include "app/qt/SpeedMenu.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// Puts the program together and cuts its drawing into frames. A wake asked for with no new cells
// since the last cut belongs to the same wait and adds no frame; with 10 cells at the last cut and
// 15 now, a frame of 5 is recorded.
PacedSession::PacedSession()
{
    form.attach(program);
    qt.setFrameClock(clock);
    form.Frame1()->installEventFilter(this);
    clock.onWakeAsked = [this] {
        const std::int64_t cells = cellsDrawn();
        if (cells == m_cellsAtLastCut)
            return; // the same wait, woken by an event
        frames.push_back({cells - m_cellsAtLastCut, clock.asked.back(), pauses, form.Picture1()->hasPending()});
        // The cut moves before onFrame runs, so cells drawn from inside the callback count towards
        // the next frame.
        m_cellsAtLastCut = cells;
        if (onFrame)
            onFrame(static_cast<int>(frames.size()));
    };
}

int PacedSession::runAndPressRun()
{
    post([this] {
        if (!QTest::qWaitForWindowActive(&form))
            ADD_FAILURE() << "the window never became active";
        clickButton(form.Command1());
    });
    return runForm(form, program);
}

std::int64_t PacedSession::cellsDrawn() const
{
    return qt.colorFillCount() + qt.whiteFillCount();
}

SpeedMenu& PacedSession::speed()
{
    return *form.speedMenu();
}

void PacedSession::key(Qt::Key key)
{
    // No widget has the focus while the application is inactive; the form takes the key then.
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target != nullptr ? target : &form, key);
}

// Takes each showing of the panel as one pause. It returns false, so that the panel still handles
// the event itself.
bool PacedSession::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::Show)
        return false;
    ++pauses;
    pauseTimes.push_back(clock.now());
    cellsAtPause.push_back(cellsDrawn());
    shownAtPause.push_back(cellsDrawn() - m_cellsAtLastCut);
    // Cells already credited to this pause must not be counted again in the next frame.
    m_cellsAtLastCut = cellsDrawn();
    pictures.push_back(form.Picture1()->picture());
    if (onPause) {
        onPause(pauses);
    } else {
        ADD_FAILURE() << "the search reached pattern " << pauses;
        // Posted, so that the quit comes after the Show event has been handled.
        post([this] { form.m2()->trigger(); });
    }
    return false;
}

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
