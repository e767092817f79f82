// Tests of the menus from the keyboard: Alt and F10 before Run, during the search and at a pause.
#include "WindowSession.h"

#include "app/qt/Canvas.h"
#include "app/qt/MenuKeys.h"
#include "app/qt/PictureMenu.h"
#include "app/qt/SpeedMenu.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Typed where Qt sends a key of the keyboard: to the open menu, or else to the focused control,
// the window's shortcuts first.
void type(Form1& form, Qt::Key key)
{
    QWidget* target = QApplication::activePopupWidget();
    if (target != nullptr && target->focusWidget() != nullptr)
        target = target->focusWidget();
    if (target == nullptr)
        target = QApplication::focusWidget();
    if (target == nullptr)
        target = &form;
    QTest::keyClick(target, key);
}

enum class Opening { AltThenDown, F10 };

void openSizeMenu(Form1& form, Opening opening)
{
    if (opening == Opening::AltThenDown) {
        type(form, Qt::Key_Alt);
        type(form, Qt::Key_Down);
    } else {
        type(form, Qt::Key_F10);
    }
}

// Open from the keyboard: the first item highlighted, so that Down goes to 30.
void expectSizeMenuOpen(Form1& form, const char* when)
{
    SCOPED_TRACE(when);
    EXPECT_EQ(QApplication::activePopupWidget(), form.m1());
    EXPECT_TRUE(form.m1()->isVisible());
    EXPECT_EQ(form.m1()->activeAction(), form.m11());
}

// Runs keys as they come from the keyboard: each batch its own event, after which the loop that
// handled it goes on at once, as it does after the window system's events. (After a posted event
// alone, a pause's wait would sleep on until some later event.)
void postKeys(std::function<void()> keys)
{
    post([keys = std::move(keys)] {
        keys();
        QAbstractEventDispatcher::instance()->wakeUp();
    });
}

std::string focusName()
{
    QWidget* focus = QApplication::focusWidget();
    return focus == nullptr                ? "nothing"
           : focus->objectName().isEmpty() ? focus->metaObject()->className()
                                           : focus->objectName().toStdString();
}

// Offscreen, a menu that opens asks for what the plugin cannot do.
class MenuKeysTest : public QtTest {
protected:
    void SetUp() override
    {
        QtTest::SetUp();
        allowQtWarning("This plugin does not support grabbing the keyboard");
        allowQtWarning("This plugin does not support raise()");
        allowQtWarning(kOffscreenSizeHintWarning);
    }
};

enum class Moment { BeforeRun, Search, Pause };
enum class Choice { Size30, Quit, Leave };

struct MenuCase {
    const char* name;
    Moment moment;
    Opening opening;
    Choice choice;
};

void PrintTo(const MenuCase& c, std::ostream* os)
{
    *os << c.name;
}

// Runs steps one after another, each handled from its own pass of the loop the program is in
// at that moment: the window's own loop before Run, the search's pump, the pause's wait.
class Steps {
public:
    Steps(WindowSession& session, Moment moment) : m_session(session), m_moment(moment) {}

    void add(std::function<void()> step) { m_steps.push_back(std::move(step)); }
    void start() { next(0); }

private:
    void next(std::size_t i)
    {
        if (i == m_steps.size() || m_session.program.ended())
            return;
        const auto run = [this, i] {
            m_steps[i]();
            next(i + 1);
        };
        // Delivered inside the search's own pump, some pumps later: Qt's loop is run there and then,
        // since the platform itself runs it only once a while of the clock has passed, and the
        // search may reach its first pattern within a few of those.
        if (m_moment == Moment::Search)
            m_session.platform.atPump(m_session.platform.pumps() + 50, [run] {
                postKeys(run);
                QCoreApplication::processEvents();
            });
        else
            postKeys(run);
    }

    WindowSession& m_session;
    Moment m_moment;
    std::vector<std::function<void()>> m_steps;
};

class MenusFromTheKeyboard : public MenuKeysTest, public testing::WithParamInterface<MenuCase> {};

TEST_P(MenusFromTheKeyboard, OpenTheSizeMenuOrReachQuit)
{
    const MenuCase c = GetParam();
    WindowSession session;
    Form1& form = session.form;
    Steps steps(session, c.moment);
    QWidget* focusBefore = nullptr;
    std::int64_t waitsAtOpen = 0;

    steps.add([&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        EXPECT_EQ(session.program.searchRunning, c.moment != Moment::BeforeRun);
        EXPECT_EQ(form.Frame1()->isVisible(), c.moment == Moment::Pause);
        focusBefore = QApplication::focusWidget();
        waitsAtOpen = session.qt.waitCount();
        if (c.opening == Opening::F10) {
            type(form, Qt::Key_F10);
            expectSizeMenuOpen(form, "as it opens");
            return;
        }
        type(form, Qt::Key_Alt);
        EXPECT_TRUE(form.menuBar()->hasFocus());
        EXPECT_EQ(form.menuBar()->activeAction(), form.m1()->menuAction());
    });
    if (c.opening == Opening::AltThenDown) {
        // A key of its own, as a hand types it: the program runs on between the two.
        steps.add([&] {
            if (c.moment == Moment::Pause) {
                EXPECT_GT(session.qt.waitCount(), waitsAtOpen) << "the pause has waited again meanwhile";
            }
            EXPECT_TRUE(form.menuBar()->hasFocus()) << "the bar still has the keyboard";
            type(form, Qt::Key_Down);
            expectSizeMenuOpen(form, "as it opens");
            waitsAtOpen = session.qt.waitCount();
        });
    }
    steps.add([&] {
        expectSizeMenuOpen(form, "a pass later");
        if (c.moment == Moment::Pause) {
            EXPECT_GT(session.qt.waitCount(), waitsAtOpen) << "the pause has waited again meanwhile";
        }
        if (c.choice == Choice::Quit) {
            // Right opens the speed menu beside it, Right the picture menu, and Right again goes on
            // to Quit on the bar.
            type(form, Qt::Key_Right);
            EXPECT_EQ(QApplication::activePopupWidget(), form.speedMenu()->m3());
            type(form, Qt::Key_Right);
            EXPECT_EQ(QApplication::activePopupWidget(), form.pictureMenu()->m4());
            type(form, Qt::Key_Right);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            EXPECT_EQ(form.menuBar()->activeAction(), form.m2());
            type(form, Qt::Key_Return);
            EXPECT_TRUE(session.program.ended()) << "Return chose Quit";
            return;
        }
        if (c.choice == Choice::Leave) {
            type(form, Qt::Key_Escape);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            EXPECT_TRUE(form.menuBar()->hasFocus()) << "the first Escape goes back to the bar";
            EXPECT_EQ(form.menuBar()->activeAction(), form.m1()->menuAction());
            type(form, Qt::Key_Escape);
            EXPECT_EQ(session.program.state.CellSize, 50) << "nothing chosen";
            return;
        }
        type(form, Qt::Key_Down);
        EXPECT_EQ(form.m1()->activeAction(), form.m12());
        type(form, Qt::Key_Return);
        EXPECT_EQ(session.program.state.CellSize, 30);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    });
    steps.add([&] {
        // The offscreen plugin makes an open menu the active window, and may leave it so once
        // the menu has closed (under X a menu never is): the window's own focus shows once the
        // window is active again.
        if (QApplication::activeWindow() != &form) {
            form.activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }));
        }
        // Back where it was: on Next at a pause, where the pause put it as it began.
        EXPECT_EQ(focusName(), c.moment == Moment::Pause ? "Command2" : focusBefore->objectName().toStdString());
        EXPECT_FALSE(form.menuBar()->hasFocus());
        EXPECT_EQ(form.menuBar()->activeAction(), nullptr);
        form.m2()->trigger();
    });

    if (c.moment == Moment::Pause)
        session.platform.atPause(1, [&] { steps.start(); });
    else if (c.moment == Moment::Search)
        session.platform.atPump(200, [&] { steps.start(); });
    else
        steps.start();
    // Before the first pause comes, a search's steps are long done.
    session.platform.atOtherPauses([&](int pattern) {
        ADD_FAILURE() << "pause " << pattern << " came before the steps were done";
        form.m2()->trigger();
    });
    EXPECT_EQ(c.moment == Moment::BeforeRun ? session.run() : session.runAndPressRun(), 0);
    EXPECT_TRUE(session.program.ended());
    EXPECT_EQ(session.program.exitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, MenusFromTheKeyboard,
    testing::Values(MenuCase{"AltSizeBeforeRun", Moment::BeforeRun, Opening::AltThenDown, Choice::Size30},
                    MenuCase{"F10SizeBeforeRun", Moment::BeforeRun, Opening::F10, Choice::Size30},
                    MenuCase{"AltQuitBeforeRun", Moment::BeforeRun, Opening::AltThenDown, Choice::Quit},
                    MenuCase{"F10QuitBeforeRun", Moment::BeforeRun, Opening::F10, Choice::Quit},
                    MenuCase{"AltSizeDuringSearch", Moment::Search, Opening::AltThenDown, Choice::Size30},
                    MenuCase{"F10SizeDuringSearch", Moment::Search, Opening::F10, Choice::Size30},
                    MenuCase{"AltQuitDuringSearch", Moment::Search, Opening::AltThenDown, Choice::Quit},
                    MenuCase{"F10QuitDuringSearch", Moment::Search, Opening::F10, Choice::Quit},
                    MenuCase{"AltSizeAtPause", Moment::Pause, Opening::AltThenDown, Choice::Size30},
                    MenuCase{"F10SizeAtPause", Moment::Pause, Opening::F10, Choice::Size30},
                    MenuCase{"AltQuitAtPause", Moment::Pause, Opening::AltThenDown, Choice::Quit},
                    MenuCase{"F10QuitAtPause", Moment::Pause, Opening::F10, Choice::Quit},
                    MenuCase{"AltLeaveBeforeRun", Moment::BeforeRun, Opening::AltThenDown, Choice::Leave},
                    MenuCase{"F10LeaveBeforeRun", Moment::BeforeRun, Opening::F10, Choice::Leave},
                    MenuCase{"AltLeaveDuringSearch", Moment::Search, Opening::AltThenDown, Choice::Leave},
                    MenuCase{"F10LeaveDuringSearch", Moment::Search, Opening::F10, Choice::Leave},
                    MenuCase{"AltLeaveAtPause", Moment::Pause, Opening::AltThenDown, Choice::Leave},
                    MenuCase{"F10LeaveAtPause", Moment::Pause, Opening::F10, Choice::Leave}),
    [](const testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

// A menu reached by Left or Right from the one beside it is kept open only while no window of
// the program has the keyboard (KWin's moment between two keys); with the keyboard somewhere,
// closing it closes it, whichever way it is asked to, and the bar is left as after any menu.
TEST_F(MenuKeysTest, AMenuOpenedAlongTheBarClosesAsAnyOtherWhileAWindowHasTheKeyboard)
{
    struct Case {
        const char* name;
        Qt::Key along; // from the size menu to the speed menu and back
        int keysAlong;
        bool byClose; // close() as Qt asks of a popup when the user clicks elsewhere, or Escape twice
    };
    const Case cases[] = {
        {"Right, then closed", Qt::Key_Right, 1, true},
        {"Right, Left, then closed", Qt::Key_Right, 2, true},
        {"Right, then Escape", Qt::Key_Right, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowSession session;
        Form1& form = session.form;
        postKeys([&] {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
            QWidget* focusBefore = QApplication::focusWidget();
            type(form, Qt::Key_F10);
            expectSizeMenuOpen(form, "as it opens");
            for (int i = 0; i < c.keysAlong; ++i)
                type(form, i % 2 == 0 ? c.along : Qt::Key_Left);
            QMenu* reached = c.keysAlong % 2 == 1 ? form.speedMenu()->m3() : form.m1();
            ASSERT_EQ(QApplication::activePopupWidget(), reached);
            ASSERT_NE(QGuiApplication::focusWindow(), nullptr) << "some window of the program has the keyboard";
            if (c.byClose) {
                EXPECT_TRUE(reached->close()) << "the close was refused";
            } else {
                type(form, Qt::Key_Escape);
                type(form, Qt::Key_Escape);
            }
            EXPECT_FALSE(reached->isVisible());
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            postKeys([&, focusBefore] {
                if (QApplication::activeWindow() != &form) {
                    form.activateWindow();
                    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }));
                }
                EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "nothing opened it again";
                EXPECT_EQ(QApplication::focusWidget(), focusBefore) << "the focus went back: " << focusName();
                form.m2()->trigger();
            });
        });
        EXPECT_EQ(session.run(), 0);
        EXPECT_TRUE(session.program.ended());
    }
}

// A menu opened with the pointer and closed with Escape leaves the keyboard where it was: at a
// pause Return then presses Next, not the bar's item that Qt highlights for the keyboard.
TEST_F(MenuKeysTest, AMenuOpenedWithThePointerAndClosedWithEscapeGivesTheKeyboardBack)
{
    struct Case {
        const char* name;
        bool atAPause;
    };
    const Case cases[] = {{"before Run", false}, {"at a pause", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowSession session;
        Form1& form = session.form;
        QMenuBar* bar = form.menuBar();
        int nextPressed = 0;
        const auto escapeFromTheSpeedMenu = [&](QWidget* focused) {
            EXPECT_EQ(QApplication::focusWidget(), focused);
            QTest::mouseClick(bar, Qt::LeftButton, {},
                              bar->actionGeometry(form.speedMenu()->m3()->menuAction()).center());
            EXPECT_EQ(QApplication::activePopupWidget(), form.speedMenu()->m3()) << "opened by the pointer";
            type(form, Qt::Key_Escape);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            postKeys([&, focused] {
                // Offscreen, the window is made active again only some events after the popup.
                if (QApplication::activeWindow() != &form) {
                    form.activateWindow();
                    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }));
                }
                EXPECT_EQ(QApplication::focusWidget(), focused) << "the keyboard is on " << focusName();
                EXPECT_EQ(bar->activeAction(), nullptr) << "an item of the bar still highlighted";
                EXPECT_FALSE(MenuKeys::haveKeyboard(form));
                type(form, Qt::Key_Return);
                EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Return opened a menu again";
                if (QWidget* popup = QApplication::activePopupWidget()) {
                    popup->close();
                    form.m2()->trigger();
                } else if (!c.atAPause) {
                    form.m2()->trigger();
                }
            });
        };
        if (c.atAPause) {
            session.platform.atPause(1, [&] { postKeys([&] { escapeFromTheSpeedMenu(form.Command2()); }); });
            session.platform.atPause(2, [&] {
                ++nextPressed;
                post([&] { form.m2()->trigger(); });
            });
            EXPECT_EQ(session.runAndPressRun(), 0);
            EXPECT_EQ(nextPressed, 1) << "Return did not press Next";
        } else {
            postKeys([&] {
                ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
                escapeFromTheSpeedMenu(form.Picture1());
            });
            EXPECT_EQ(session.run(), 0);
        }
        EXPECT_TRUE(session.program.ended());
    }
}

using PauseAndMenus = MenuKeysTest;

TEST_F(PauseAndMenus, APauseThatComesWhileAMenuIsOpenLeavesItOpenAndTakesTheFocusOnceItCloses)
{
    for (const Opening opening : {Opening::AltThenDown, Opening::F10}) {
        SCOPED_TRACE(opening == Opening::F10 ? "F10" : "Alt, Down");
        WindowSession session;
        Form1& form = session.form;
        std::int64_t waitsAtPause = 0;
        session.platform.atPump(200, [&] {
            postKeys([&] {
                ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
                openSizeMenu(form, opening);
                expectSizeMenuOpen(form, "during the search");
            });
        });
        session.platform.atPause(1, [&] {
            expectSizeMenuOpen(form, "at the pause");
            EXPECT_NE(QApplication::focusWidget(), form.Command2());
            waitsAtPause = session.qt.waitCount();
            postKeys([&] {
                expectSizeMenuOpen(form, "a pass later");
                EXPECT_GT(session.qt.waitCount(), waitsAtPause);
                type(form, Qt::Key_Escape);
                EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
                EXPECT_TRUE(form.menuBar()->hasFocus()) << "back on the bar, its menu highlighted";
                EXPECT_EQ(form.menuBar()->activeAction(), form.m1()->menuAction());
                postKeys([&] {
                    EXPECT_TRUE(form.menuBar()->hasFocus()) << "the pause leaves the bar its keyboard";
                    type(form, Qt::Key_Escape);
                    // The focus goes back from the bar once Qt is done with the key, and the
                    // pass of the pause after that gives it to Next.
                    postKeys([&] {
                        postKeys([&] {
                            ASSERT_EQ(focusName(), "Command2");
                            type(form, Qt::Key_Return); // Next
                        });
                    });
                });
            });
        });
        session.platform.atPause(2, [&] {
            EXPECT_EQ(focusName(), "Command2");
            post([&] { clickButton(form.Command3()); });
        });
        EXPECT_EQ(session.runAndPressRun(), 0);
        EXPECT_EQ(session.platform.pauses(), 2);
    }
}

// The pause's rule itself: what the Qt platform does with the focus for each state of the menus.
TEST_F(PauseAndMenus, FocusGoesToNextUnlessTheMenuBarHasTheFocusOrAMenuIsOpen)
{
    struct Case {
        const char* name;
        std::function<void(Form1&)> arrange;
        bool keptFromNext;
    };
    const Case cases[] = {
        {"nothing of the menus", [](Form1&) {}, false},
        {"Alt: the bar has the keyboard", [](Form1& f) { type(f, Qt::Key_Alt); }, true},
        {"Alt, Down: a menu is open", [](Form1& f) { openSizeMenu(f, Opening::AltThenDown); }, true},
        {"F10: a menu is open", [](Form1& f) { openSizeMenu(f, Opening::F10); }, true},
        {"Alt, Right, Right, Right: Quit highlighted on the bar",
         [](Form1& f) {
             type(f, Qt::Key_Alt);
             type(f, Qt::Key_Right);
             type(f, Qt::Key_Right);
             type(f, Qt::Key_Right);
         },
         true},
        // As F10 leaves it for a moment once its menus are done, until the focus is given back.
        {"the bar focused with nothing highlighted", [](Form1& f) { f.menuBar()->setFocus(Qt::OtherFocusReason); },
         true},
        {"an item of the bar highlighted without the keyboard", [](Form1& f) { f.menuBar()->setActiveAction(f.m2()); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form1 form;
        QtPlatform platform(form);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        platform.setVisible(Control::Frame1, true);
        form.Picture1()->setFocus(Qt::OtherFocusReason);
        c.arrange(form);
        QWidget* before = QApplication::focusWidget();
        QWidget* popup = QApplication::activePopupWidget();
        EXPECT_EQ(MenuKeys::haveKeyboard(form), c.keptFromNext);
        platform.setFocus(Control::Command2);
        if (c.keptFromNext) {
            EXPECT_EQ(QApplication::focusWidget(), before);
            EXPECT_EQ(QApplication::activePopupWidget(), popup);
        } else {
            EXPECT_EQ(QApplication::focusWidget(), form.Command2());
        }
        if (QWidget* open = QApplication::activePopupWidget())
            open->close();
    }
}

// Whether the pause takes the focus back: only once it has left the panel, with the window active
// and the menus done.
TEST_F(PauseAndMenus, FocusHasLeftThePanelOnlyForTheWindowsOtherControlsOrNoneWhileTheWindowIsActive)
{
    struct Case {
        const char* name;
        std::function<void(Form1&)> arrange;
        bool left;
    };
    const Case cases[] = {
        {"on Next", [](Form1& f) { f.Command2()->setFocus(Qt::TabFocusReason); }, false},
        {"on Abort", [](Form1& f) { f.Command3()->setFocus(Qt::TabFocusReason); }, false},
        {"on the number box", [](Form1& f) { f.Text1()->setFocus(Qt::TabFocusReason); }, false},
        {"on the canvas", [](Form1& f) { f.Picture1()->setFocus(Qt::TabFocusReason); }, true},
        {"on Run", [](Form1& f) { f.Command1()->setFocus(Qt::TabFocusReason); }, true},
        {"on no control",
         [](Form1& f) {
             if (QWidget* focus = f.focusWidget())
                 focus->clearFocus();
         },
         true},
        {"Alt: on the bar", [](Form1& f) { type(f, Qt::Key_Alt); }, false},
        {"F10: a menu open", [](Form1& f) { openSizeMenu(f, Opening::F10); }, false},
        {"the bar focused, nothing highlighted", [](Form1& f) { f.menuBar()->setFocus(Qt::OtherFocusReason); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form1 form;
        QtPlatform platform(form);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        platform.setVisible(Control::Frame1, true);
        form.Command2()->setFocus(Qt::OtherFocusReason);
        c.arrange(form);
        EXPECT_EQ(platform.focusLeft(Control::Frame1), c.left);
        if (QWidget* open = QApplication::activePopupWidget())
            open->close();
    }
}

// While another window has the keyboard, as for the moment KWin takes it away as a menu closes,
// the window's focus is the user's: on the bar with Quit highlighted, it stays there for Return.
TEST_F(PauseAndMenus, AnInactiveWindowsFocusIsLeftWhereItIsEvenOnTheBar)
{
    for (const bool onBar : {false, true}) {
        SCOPED_TRACE(onBar ? "the bar, Quit highlighted" : "the canvas");
        Form1 form;
        QtPlatform platform(form);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        platform.setVisible(Control::Frame1, true);
        if (onBar) {
            type(form, Qt::Key_Alt);
            type(form, Qt::Key_Right);
            type(form, Qt::Key_Right);
            type(form, Qt::Key_Right);
            ASSERT_EQ(form.menuBar()->activeAction(), form.m2());
        } else {
            form.Picture1()->setFocus(Qt::OtherFocusReason);
        }
        QWidget* const before = form.focusWidget();
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        ASSERT_FALSE(form.isActiveWindow());
        EXPECT_FALSE(platform.focusLeft(Control::Frame1));
        if (onBar) {
            EXPECT_TRUE(MenuKeys::haveKeyboard(form));
            platform.setFocus(Control::Command2);
            EXPECT_EQ(form.focusWidget(), before) << "the pause's start leaves the bar its focus";
        }
        other.hide();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        EXPECT_EQ(platform.focusLeft(Control::Frame1), !onBar);
    }
}

} // namespace
