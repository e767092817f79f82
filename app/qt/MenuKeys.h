// The window's menus from the keyboard: F10 opens the first menu, and when the menus have the keyboard.
#pragma once

#include <QObject>
#include <QPointer>

class QEvent;
class QMainWindow;
class QMenu;
class QWidget;

// F10 opens the window's first menu with its first item highlighted, as desktops have it, the
// menu bar holding the keyboard as it does after Alt: Up and Down go through the menu, Left and
// Right along the bar (on to a command there, such as Quit, that Return then chooses), Escape
// back. Once the menus are done the focus goes back to where it was before. A menu opened with
// the pointer and closed with Escape leaves the keyboard to the window, where it was, rather than
// to the bar as Qt does after a menu opened from the keyboard. Made for a window whose menu bar
// holds its menus; the window owns it.
class MenuKeys final : public QObject {
public:
    explicit MenuKeys(QMainWindow& window);

    // True while a menu is open or the window's menu bar holds the window's focus (after Alt or
    // F10), also while the window is briefly inactive. Whatever moves the focus on its own leaves
    // it alone then: the focus taken from the bar ends its keyboard use, and the menus are the
    // user's until they are done.
    static bool haveKeyboard(const QMainWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openFirstMenu();
    void giveFocusBack();
    void giveFocusBackSoon();
    void watchMenu(QObject* watched, QEvent* event);

    QMainWindow& m_window;
    // Where the focus was when the menu bar took it.
    QPointer<QWidget> m_focusBefore;
    // Left or Right in an open menu of the bar, on the way to the next menu.
    bool m_movingAlong = false;
    // The menu that Left or Right just opened, until the keyboard settles on a window again.
    QPointer<QMenu> m_openedAlong;
    // Where the window's focus was when the pointer opened a menu of the bar, while the menus
    // so opened are the ones in use.
    QPointer<QWidget> m_focusAtPointer;
    bool m_openedWithPointer = false;
    // Escape in a menu the pointer opened: the keyboard goes back once Qt has closed it.
    bool m_escapedFromPointer = false;
};
