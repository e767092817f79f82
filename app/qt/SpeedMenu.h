// The menu 「速度」: the search's speed, its hold and single moves, with their keys.
#pragma once

#include "app/qt/Accessibility.h"
#include "app/qt/SearchPace.h"

#include <QObject>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

// Made on the window's menu bar where it stands next; the window owns it. Its items: the four
// speeds in one exclusive group, the current one checked; after a separator, the hold
// (checkable) and one move, which is enabled only while held; after another, going on by itself
// at each pattern (checkable, off at every start). Each has its key beside it; the
// keys for a step faster and a step slower through the speeds belong to the window and have no
// item. None of the keys is one a control or the menus use (Return, Enter, Space, Tab, Alt,
// F10, the arrows), and all of them work wherever the window has the keyboard: before Run,
// while the search runs, held and at a pause. Every change of speed or hold is told to a screen
// reader once, by a notice in `noticeParent`: the speed's name, 「一時停止」 or 「再開」.
class SpeedMenu final : public QObject {
public:
    SpeedMenu(QMainWindow& window, QMenuBar& bar, QWidget& noticeParent);

    // What the pump reads. Changed only through the menu and its keys, so that the check marks
    // always tell it.
    const SearchPace& pace() const { return m_pace; }
    SearchPace& pace() { return m_pace; }

    QMenu* m3() const { return m_m3; }
    QAction* m31() const { return m_m31; } // ゆっくり
    QAction* m32() const { return m_m32; } // ふつう
    QAction* m33() const { return m_m33; } // はやく
    QAction* m34() const { return m_m34; } // 最速
    QAction* m36() const { return m_m36; } // 一時停止 (m35 is the separator)
    QAction* m37() const { return m_m37; } // 1 手進める
    QAction* m39() const { return m_m39; } // 自動で次へ (m38 is the separator before it)
    QAction* speedAction(SearchPace::Speed speed) const;
    // The keys for a step faster or slower: actions of the window, in no menu.
    QAction* fasterAction() const { return m_faster; }
    QAction* slowerAction() const { return m_slower; }

    // What a screen reader is told of the changes.
    const Notice& notice() const { return m_notice; }
    static constexpr const char* kHeldNews = "一時停止";
    static constexpr const char* kReleasedNews = "再開";
    static constexpr const char* kAutoNextOnNews = "自動で次へ オン";
    static constexpr const char* kAutoNextOffNews = "自動で次へ オフ";

private:
    void showSpeed();
    void tellSpeed();
    void setHeld(bool held);

    SearchPace m_pace;
    Notice m_notice;
    QMenu* m_m3 = nullptr;
    QActionGroup* m_speeds = nullptr;
    QAction* m_m31 = nullptr;
    QAction* m_m32 = nullptr;
    QAction* m_m33 = nullptr;
    QAction* m_m34 = nullptr;
    QAction* m_m36 = nullptr;
    QAction* m_m37 = nullptr;
    QAction* m_m39 = nullptr;
    QAction* m_faster = nullptr;
    QAction* m_slower = nullptr;
};
