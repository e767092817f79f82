// The window's menus from the keyboard: F10, and the focus given back once the menus are done.
#include "app/qt/MenuKeys.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QWindow>

namespace {

QMenuBar* menuBarOf(const QMainWindow& window)
{
    return qobject_cast<QMenuBar*>(window.menuWidget());
}

bool usable(const QAction* action)
{
    return action->isVisible() && action->isEnabled() && !action->isSeparator();
}

} // namespace

MenuKeys::MenuKeys(QMainWindow& window) : QObject(&window), m_window(window)
{
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), &window);
    connect(f10, &QShortcut::activated, this, &MenuKeys::openFirstMenu);
    QMenuBar* bar = menuBarOf(window);
    if (bar == nullptr)
        return;
    bar->installEventFilter(this);
    // The window coming back: a bar left with the focus and nothing highlighted gives it back.
    window.installEventFilter(this);
    for (QAction* action : bar->actions()) {
        QMenu* menu = action->menu();
        if (menu == nullptr)
            continue;
        connect(menu, &QMenu::aboutToHide, this, &MenuKeys::giveFocusBackSoon);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            m_openedAlong = m_movingAlong ? menu : nullptr;
            m_movingAlong = false;
        });
        menu->installEventFilter(this);
    }
    // Once the keyboard is on a window that shows, the menu opened along the bar is as any other.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        if (now != nullptr && now->isVisible())
            m_openedAlong = nullptr;
    });
    // A menu that opens takes the focus from the bar and gives it back when it closes: only a
    // control of the window itself counts, coming to the bar or taking over from it.
    connect(qApp, &QApplication::focusChanged, this, [this, bar](QWidget* old, QWidget* now) {
        if (now == bar && old != nullptr && old->window() == &m_window)
            m_focusBefore = old;
        else if (old == bar && now != nullptr && now->window() == &m_window)
            m_focusBefore = nullptr;
    });
}

bool MenuKeys::haveKeyboard(const QMainWindow& window)
{
    if (QApplication::activePopupWidget() != nullptr)
        return true;
    // The bar as the window's focus, whether or not the window is active just now: KWin takes the
    // keyboard from the window for a few milliseconds as a menu closes (leave, then enter), and
    // meanwhile the bar, though no longer focused, is where the keyboard comes back to, with the
    // item the user went on to (Quit, say) still highlighted for Return. Given by F10, the bar
    // also keeps the focus for a moment once its menus are done; giveFocusBack ends that.
    const QMenuBar* bar = menuBarOf(window);
    return bar != nullptr && window.focusWidget() == bar;
}

void MenuKeys::openFirstMenu()
{
    m_openedWithPointer = false;
    QMenuBar* bar = menuBarOf(m_window);
    if (bar == nullptr)
        return;
    QAction* first = nullptr;
    for (QAction* action : bar->actions()) {
        if (usable(action) && action->menu() != nullptr) {
            first = action;
            break;
        }
    }
    if (first == nullptr)
        return;
    // The bar takes the keyboard as Alt gives it: without it, Left and Right would leave the
    // menu for an item of the bar that the keyboard does not reach, and Return would press the
    // focused button instead of choosing that item.
    bar->setFocus(Qt::MenuBarFocusReason);
    bar->setActiveAction(first);
    QMenu* menu = first->menu();
    if (!menu->isVisible())
        return;
    for (QAction* item : menu->actions()) {
        if (usable(item)) {
            menu->setActiveAction(item);
            break;
        }
    }
}

bool MenuKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (qobject_cast<QMenu*>(watched) != nullptr) {
        // KWin moves the keyboard to a menu only with the next key, the one that goes on along the
        // bar; Qt takes the window's activation from it a moment later, once that menu is already
        // gone and the next one open, finds no window of the program that shows with the keyboard
        // and closes the menus as for a window left. The menu the user just went on to stays: the
        // keyboard comes to it with the next key.
        const QWindow* keyboard = QGuiApplication::focusWindow();
        if (event->type() == QEvent::Close && watched == m_openedAlong &&
            (keyboard == nullptr || !keyboard->isVisible())) {
            event->ignore();
            return true;
        }
        watchMenu(watched, event);
        return false;
    }
    if (watched == &m_window) {
        if (event->type() == QEvent::WindowActivate)
            giveFocusBackSoon();
        return false;
    }
    // The ways the bar is left from itself: Escape, Alt again, a command of the bar chosen.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // The pointer opens the menus; the keyboard is where it was, not on the bar.
        QWidget* focus = m_window.focusWidget();
        if (QApplication::activePopupWidget() == nullptr && focus != watched)
            m_focusAtPointer = focus;
        m_openedWithPointer = true;
        break;
    }
    case QEvent::KeyPress:
        m_openedWithPointer = false;
        giveFocusBackSoon();
        break;
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
        giveFocusBackSoon();
        break;
    default:
        break;
    }
    return false;
}

void MenuKeys::watchMenu(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Qt hands Left and Right on to the bar, which closes this menu and opens the next.
        const int key = static_cast<QKeyEvent*>(event)->key();
        m_movingAlong = key == Qt::Key_Left || key == Qt::Key_Right;
        // Escape closes the menu and gives the bar the keyboard with the menu's item highlighted.
        // That is where a menu opened from the keyboard came from; one the pointer opened came from
        // the window, and Return there would open the menu again instead of pressing the button
        // that had the focus.
        m_escapedFromPointer = key == Qt::Key_Escape && m_openedWithPointer;
        if (watched == m_openedAlong)
            m_openedAlong = nullptr;
        break;
    }
    case QEvent::MouseButtonPress:
        m_movingAlong = false;
        if (watched == m_openedAlong)
            m_openedAlong = nullptr;
        break;
    case QEvent::Hide:
        // The menu closing on the way along: the next one opens straight after.
        if (watched == m_openedAlong)
            m_openedAlong = nullptr;
        break;
    default:
        break;
    }
}

void MenuKeys::giveFocusBackSoon()
{
    // Once Qt is done with the key or the closing menu: the bar leaves its keyboard use after
    // the handlers that tell of them.
    QMetaObject::invokeMethod(this, &MenuKeys::giveFocusBack, Qt::QueuedConnection);
}

void MenuKeys::giveFocusBack()
{
    // Qt gives the focus back itself when Alt gave the bar the keyboard. Given by F10, the bar
    // keeps it once its menus are done, with nothing highlighted: no key but Tab does anything
    // there, and no style shows where the focus is.
    // The window's focus, whether or not it is the active window just now.
    QMenuBar* bar = menuBarOf(m_window);
    if (bar == nullptr || QApplication::activePopupWidget() != nullptr)
        return;
    if (m_escapedFromPointer) {
        m_escapedFromPointer = false;
        m_openedWithPointer = false;
        QWidget* back = m_focusAtPointer.data();
        m_focusAtPointer = nullptr;
        m_focusBefore = nullptr;
        // The focus leaving the bar ends its keyboard use and the highlight.
        if (m_window.focusWidget() == bar) {
            if (back != nullptr && back->isVisible() && back->isEnabled())
                back->setFocus(Qt::MenuBarFocusReason);
            else
                bar->clearFocus();
        }
        return;
    }
    if (m_window.focusWidget() != bar || bar->activeAction() != nullptr)
        return;
    QWidget* back = m_focusBefore.data();
    m_focusBefore = nullptr;
    if (back != nullptr && back->isVisible() && back->isEnabled())
        back->setFocus(Qt::MenuBarFocusReason);
    else
        bar->clearFocus();
}
