// Tests of the pace the user sets: the model, the menu 「速度」, its keys and what a screen reader is told.
#include "WindowSession.h"

#include "app/qt/Canvas.h"
#include "app/qt/SearchPace.h"
#include "app/qt/SpeedMenu.h"

#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace {

using Speed = SearchPace::Speed;

// The switch has no default, so a compiler that checks enumerations can point out a speed added
// later. The question mark covers a value outside the enumeration.
const char* nameOf(Speed speed)
{
    switch (speed) {
    case Speed::Slow:
        return "Slow";
    case Speed::Normal:
        return "Normal";
    case Speed::Fast:
        return "Fast";
    case Speed::Fastest:
        return "Fastest";
    }
    return "?";
}

TEST(SearchPaceModel, EachStartIsAtTheNormalPaceOfThirtyMovesAFrame)
{
    const SearchPace pace;
    EXPECT_EQ(pace.speed(), Speed::Normal);
    EXPECT_EQ(pace.movesPerFrame(), 30);
    EXPECT_FALSE(pace.held());
    // A new pace is not held, so moves are allowed without any step being granted.
    EXPECT_TRUE(pace.mayMove());
}

TEST(SearchPaceModel, MovesPerFrameOfEachSpeedAndFasterAndSlowerStepThroughThemStoppingAtTheEnds)
{
    struct Case {
        Speed speed;
        int moves; // 0: no limit
        Speed faster;
        Speed slower;
    };
    const Case cases[] = {
        {Speed::Slow, 10, Speed::Normal, Speed::Slow},
        {Speed::Normal, 30, Speed::Fast, Speed::Slow},
        {Speed::Fast, 100, Speed::Fastest, Speed::Normal},
        {Speed::Fastest, 0, Speed::Fastest, Speed::Fast},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.speed));
        // Each row starts from a pace of its own and sets its speed first, so the rows do not
        // depend on their order.
        SearchPace pace;
        pace.setSpeed(c.speed);
        EXPECT_EQ(pace.movesPerFrame(), c.moves);
        EXPECT_EQ(SearchPace::movesPerFrame(c.speed), c.moves);
        // Both the returned speed and the stored one are checked, as faster moves the pace and
        // also reports where it arrived. From Normal this gives Fast; from Fastest it stays at
        // Fastest.
        EXPECT_EQ(pace.faster(), c.faster);
        EXPECT_EQ(pace.speed(), c.faster);
        // The speed is set again because faster has just changed it. Otherwise slower would start
        // from Fast in the row for Normal and return Normal instead of Slow.
        pace.setSpeed(c.speed);
        EXPECT_EQ(pace.slower(), c.slower);
        EXPECT_EQ(pace.speed(), c.slower);
    }
}

TEST(SearchPaceModel, HeldNoMoveButThoseStepsGrantOneEachAndReleasingForgetsTheRest)
{
    SearchPace pace;
    pace.step();
    EXPECT_EQ(pace.stepsLeft(), 0) << "a step while the search goes on is nothing";
    // A move made while nothing is held uses up no step and does not hinder the next one.
    pace.moveMade();
    EXPECT_TRUE(pace.mayMove());

    pace.setHeld(true);
    EXPECT_FALSE(pace.mayMove());
    pace.step();
    EXPECT_TRUE(pace.mayMove());
    pace.moveMade();
    EXPECT_FALSE(pace.mayMove()) << "one step, one move";

    // Steps add up while held: three are granted, two moves leave one, and the third move leaves
    // none, so moving is refused again.
    pace.step();
    pace.step();
    pace.step();
    EXPECT_EQ(pace.stepsLeft(), 3);
    pace.moveMade();
    pace.moveMade();
    EXPECT_TRUE(pace.mayMove());
    pace.moveMade();
    EXPECT_FALSE(pace.mayMove());
    // A fourth move on three steps must not bring the count to -1, or the next step would merely
    // restore it to 0 and grant nothing.
    pace.moveMade();
    EXPECT_EQ(pace.stepsLeft(), 0) << "never below none";

    // One step is left unused on purpose, so that the release has something to forget.
    pace.step();
    pace.setHeld(false);
    EXPECT_EQ(pace.stepsLeft(), 0);
    pace.setHeld(true);
    EXPECT_FALSE(pace.mayMove()) << "a step granted before the release is not kept for the next hold";

    // The speed is changed in the middle of a hold and must last beyond the release, while the
    // hold must not notice the change.
    pace.setSpeed(Speed::Fast);
    EXPECT_TRUE(pace.held()) << "the speed and the hold are apart";
    pace.setHeld(false);
    EXPECT_EQ(pace.speed(), Speed::Fast);
}

using SpeedMenuItems = QtTest;

TEST_F(SpeedMenuItems, TheMenuStandsBetweenTheSizeMenuAndQuitWithItsItemsInOrder)
{
    Form1 form;
    SpeedMenu& speed = *form.speedMenu();
    const QList<QAction*> bar = form.menuBar()->actions();
    ASSERT_EQ(bar.size(), 4);
    EXPECT_EQ(bar[0], form.m1()->menuAction());
    EXPECT_EQ(bar[1], speed.m3()->menuAction());
    EXPECT_EQ(bar[1]->text(), QStringLiteral("速度"));
    EXPECT_EQ(bar[3], form.m2());

    const QList<QAction*> items = speed.m3()->actions();
    // The size is asserted first, because the table below reads items 4 and 7 and the loop runs
    // over all nine rows.
    ASSERT_EQ(items.size(), 9);
    struct Item {
        QAction* action;
        const char* text;
        bool checkable;
        const char* key;
    };
    // The separators have no accessor of their own, so their rows take the action from the list
    // itself. For them the check of identity says nothing, and isSeparator below does the work.
    const Item expected[] = {
        {speed.m31(), "ゆっくり", true, "1"},
        {speed.m32(), "ふつう", true, "2"},
        {speed.m33(), "はやく", true, "3"},
        {speed.m34(), "最速", true, "4"},
        {items[4], "", false, ""},
        {speed.m36(), "一時停止", true, "P"},
        {speed.m37(), "1 手進める", false, "."},
        {items[7], "", false, ""},
        {speed.m39(), "自動で次へ", true, "A"},
    };
    for (int i = 0; i < items.size(); ++i) {
        const Item& e = expected[i];
        SCOPED_TRACE(testing::Message() << "item " << i + 1 << " " << e.text);
        EXPECT_EQ(items[i], e.action);
        EXPECT_EQ(items[i]->text(), QString::fromUtf8(e.text));
        EXPECT_EQ(items[i]->isCheckable(), e.checkable);
        // PortableText spells keys the same way in each language and on each platform, so the
        // expected strings hold wherever the test runs.
        EXPECT_EQ(items[i]->shortcut().toString(QKeySequence::PortableText), QLatin1String(e.key));
        EXPECT_FALSE(items[i]->text().contains(QLatin1Char('&'))); // no mnemonic
    }
    EXPECT_TRUE(items[4]->isSeparator());
    EXPECT_TRUE(items[7]->isSeparator());
    // The list's value function gives an empty sequence when there is no second shortcut, so a
    // missing Pause key fails the comparison instead of reading past the end.
    EXPECT_EQ(speed.m36()->shortcuts().value(1), QKeySequence(Qt::Key_Pause)) << "Pause holds as P does";

    // The speeds are one exclusive group, ふつう checked at the start; hold is off and a step
    // can be chosen only while held.
    for (QAction* action : {speed.m31(), speed.m32(), speed.m33(), speed.m34()}) {
        // Without this check a speed with no group would compare null with null below and seem to
        // share a group.
        ASSERT_NE(action->actionGroup(), nullptr);
        EXPECT_EQ(action->actionGroup(), speed.m31()->actionGroup());
        // The comparison covers both sides: ふつう must be checked and the other three must not be.
        EXPECT_EQ(action->isChecked(), action == speed.m32()) << action->text().toStdString();
    }
    EXPECT_TRUE(speed.m31()->actionGroup()->isExclusive());
    EXPECT_FALSE(speed.m36()->isChecked());
    EXPECT_FALSE(speed.m37()->isEnabled());
    EXPECT_FALSE(speed.m39()->isChecked()) << "off at every start";
    EXPECT_FALSE(speed.pace().autoNext());
}

TEST_F(SpeedMenuItems, ChoosingAnItemSetsThePaceAndTheCheckMarkFollows)
{
    Form1 form;
    SpeedMenu& speed = *form.speedMenu();
    // The order makes each choice a real change, starting from ふつう and never naming the same speed
    // twice running.
    for (const Speed s : {Speed::Fastest, Speed::Slow, Speed::Fast, Speed::Normal}) {
        SCOPED_TRACE(nameOf(s));
        speed.speedAction(s)->trigger();
        EXPECT_EQ(speed.pace().speed(), s);
        for (const Speed other : SearchPace::kSpeeds)
            EXPECT_EQ(speed.speedAction(other)->isChecked(), other == s) << nameOf(other);
    }
    // The checked speed chosen again stays chosen.
    speed.m32()->trigger();
    // Triggering a checkable action normally flips it, but in an exclusive group the checked one
    // stays checked.
    EXPECT_TRUE(speed.m32()->isChecked());
    EXPECT_EQ(speed.pace().speed(), Speed::Normal);

    speed.m36()->trigger();
    EXPECT_TRUE(speed.pace().held());
    // The step item follows the hold: it is enabled by the first trigger of 一時停止 and disabled
    // again by the second.
    EXPECT_TRUE(speed.m37()->isEnabled());
    speed.m37()->trigger();
    speed.m37()->trigger();
    // No search runs here to use the steps up, so two choices leave two. The release then brings
    // the count back to 0.
    EXPECT_EQ(speed.pace().stepsLeft(), 2);
    speed.m36()->trigger();
    EXPECT_FALSE(speed.pace().held());
    EXPECT_FALSE(speed.m37()->isEnabled());
    EXPECT_EQ(speed.pace().stepsLeft(), 0);
}

// The keys of the menu and the window, typed into whichever control has the focus: each does
// what its item does, and none of them reaches the control.
TEST_F(SpeedMenuItems, EveryKeyWorksWhereverTheFocusIsAndTakesNoKeyTheControlsOrMenusUse)
{
    // The control is given as a function of the form because the table is built before the form
    // exists.
    struct Focus {
        const char* name;
        std::function<QWidget*(Form1&)> widget;
    };
    const Focus foci[] = {
        {"canvas", [](Form1& f) -> QWidget* { return f.Picture1(); }},
        {"Run", [](Form1& f) -> QWidget* { return f.Command1(); }},
        {"Next", [](Form1& f) -> QWidget* { return f.Command2(); }},
        {"Abort", [](Form1& f) -> QWidget* { return f.Command3(); }},
        {"number box", [](Form1& f) -> QWidget* { return f.Text1(); }},
    };
    // The predicate looks at the pace alone, after the reset below has set ふつう with hold and
    // automatic going on both off.
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* what;
        std::function<bool(const SearchPace&)> done; // from ふつう, not held
    };
    // The key 2 is left out, since it chooses the speed that each round starts from and its effect
    // could not be seen. The last row must be one that holds, because the checks after the loop
    // begin with the search held.
    const Key keys[] = {
        {Qt::Key_1, Qt::NoModifier, "1: ゆっくり", [](const SearchPace& p) { return p.speed() == Speed::Slow; }},
        {Qt::Key_3, Qt::NoModifier, "3: はやく", [](const SearchPace& p) { return p.speed() == Speed::Fast; }},
        {Qt::Key_4, Qt::NoModifier, "4: 最速", [](const SearchPace& p) { return p.speed() == Speed::Fastest; }},
        {Qt::Key_Plus, Qt::NoModifier, "+: faster", [](const SearchPace& p) { return p.speed() == Speed::Fast; }},
        {Qt::Key_Plus, Qt::KeypadModifier, "keypad +", [](const SearchPace& p) { return p.speed() == Speed::Fast; }},
        {Qt::Key_Minus, Qt::NoModifier, "-: slower", [](const SearchPace& p) { return p.speed() == Speed::Slow; }},
        {Qt::Key_Minus, Qt::KeypadModifier, "keypad -", [](const SearchPace& p) { return p.speed() == Speed::Slow; }},
        {Qt::Key_A, Qt::NoModifier, "A: on by itself", [](const SearchPace& p) { return p.autoNext(); }},
        {Qt::Key_P, Qt::NoModifier, "P: hold", [](const SearchPace& p) { return p.held(); }},
        {Qt::Key_Pause, Qt::NoModifier, "Pause: hold", [](const SearchPace& p) { return p.held(); }},
    };
    Form1 form;
    SpeedMenu& speed = *form.speedMenu();
    // A hidden widget cannot take the focus, so the panel is shown here by hand for the controls
    // that appear with it.
    form.Frame1()->show();
    form.Text1()->setText(QStringLiteral("    1"));
    form.show();
    // Focus and shortcuts both depend on an active window, so typing any earlier would test
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (const Focus& focus : foci) {
        SCOPED_TRACE(focus.name);
        QWidget* target = focus.widget(form);
        target->setFocus(Qt::TabFocusReason);
        // Asserted because a key sent while another control has the focus would not test the place
        // that is named.
        ASSERT_EQ(QApplication::focusWidget(), target);
        for (const Key& key : keys) {
            SCOPED_TRACE(key.what);
            // The state is brought back to the start before each key. The hold and 自動で次へ are
            // toggles, so they are triggered only when checked; triggered blindly they would be
            // switched on.
            speed.m32()->trigger();
            if (speed.m36()->isChecked())
                speed.m36()->trigger();
            if (speed.m39()->isChecked())
                speed.m39()->trigger();
            QTest::keyClick(target, key.key, key.modifiers);
            EXPECT_TRUE(key.done(speed.pace()));
            // A key such as the full stop or 1 must not move the focus either, or the next key
            // would go to another control.
            EXPECT_EQ(QApplication::focusWidget(), target);
        }
        // Held: the full stop makes one move, P again goes on.
        QTest::keyClick(target, Qt::Key_Period);
        // The hold left by the last key of the table makes this step count. P then releases and
        // forgets it, so the second full stop must leave the count at 0.
        EXPECT_EQ(speed.pace().stepsLeft(), 1);
        QTest::keyClick(target, Qt::Key_P);
        EXPECT_FALSE(speed.pace().held());
        QTest::keyClick(target, Qt::Key_Period);
        EXPECT_EQ(speed.pace().stepsLeft(), 0) << "a step is only for a held search";
        // The box was filled before the first key, so a digit or sign that slipped through to it
        // would show up in the text.
        EXPECT_EQ(form.Text1()->text(), QStringLiteral("    1")) << "a key reached the number box";
    }

    // The keys the controls and the menus use are none of these.
    std::vector<QKeySequence> ours;
    for (QAction* action : speed.m3()->actions())
        for (const QKeySequence& key : action->shortcuts())
            ours.push_back(key);
    for (QAction* action : {speed.fasterAction(), speed.slowerAction()})
        for (const QKeySequence& key : action->shortcuts())
            ours.push_back(key);
    // Faster and slower are no items of the menu and are added separately. The exact count makes a
    // shortcut that is added or lost fail here, and it also keeps the loops below from running
    // over an empty list.
    EXPECT_EQ(ours.size(), 12u);
    // The comparison takes the key without its modifiers, so even a combination such as
    // Ctrl+Return would be refused.
    for (const int used : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Space), int(Qt::Key_Tab),
                           int(Qt::Key_Backtab), int(Qt::Key_Alt), int(Qt::Key_F10), int(Qt::Key_Escape),
                           int(Qt::Key_Up), int(Qt::Key_Down), int(Qt::Key_Left), int(Qt::Key_Right)})
        for (const QKeySequence& key : ours)
            EXPECT_NE(key[0].key(), Qt::Key(used)) << key.toString().toStdString();
}

// To a screen reader the speeds are radio buttons, one of a group, and the hold a check box: Qt's
// AT-SPI bridge tells a checkable menu item only once it is checked. Each is the menu's child at
// its own place, as the menu's item at the bar is the menu's parent.
TEST_F(SpeedMenuItems, TheSpeedsAreRadioButtonsAndTheHoldACheckBoxAmongTheMenusItems)
{
    Form1 form;
    SpeedMenu& speed = *form.speedMenu();
    form.show();
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(speed.m3());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    const QAccessible::Role roles[] = {QAccessible::RadioButton, QAccessible::RadioButton, QAccessible::RadioButton,
                                       QAccessible::RadioButton, QAccessible::Separator,   QAccessible::CheckBox,
                                       QAccessible::MenuItem,    QAccessible::Separator,   QAccessible::CheckBox};
    const char* names[] = {"ゆっくり", "ふつう", "はやく", "最速", "", "一時停止", "1 手進める", "", "自動で次へ"};
    const char* keys[] = {"1", "2", "3", "4", "", "P", ".", "", "A"};
    // The count is asserted before the loop, since the arrays of roles, names and keys are read at
    // the same index as the children.
    ASSERT_EQ(menu->childCount(), static_cast<int>(std::size(roles)));
    for (int i = 0; i < menu->childCount(); ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* item = menu->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), roles[i]);
        // Behind each accessible child stands the menu's own action at the same index, which ties
        // the tree a screen reader sees to the real menu.
        EXPECT_EQ(item->object(), speed.m3()->actions().at(i));
        EXPECT_EQ(item->text(QAccessible::Name).toStdString(), names[i]);
        EXPECT_EQ(item->text(QAccessible::Accelerator).toStdString(), keys[i]);
        // Going down by child and back by indexOfChild and parent must agree. A screen reader
        // walks the tree in both directions and would lose its place otherwise.
        EXPECT_EQ(menu->indexOfChild(item), i);
        EXPECT_EQ(item->parent(), menu);
        EXPECT_TRUE(item->state().invisible) << "the menu is closed";
    }
    QAccessibleInterface* opener = menu->parent();
    ASSERT_NE(opener, nullptr);
    // The parent is the entry in the menu bar, whose object is the action that opens the menu, and
    // its first child leads back to the same menu.
    EXPECT_EQ(opener->object(), speed.m3()->menuAction());
    EXPECT_EQ(opener->text(QAccessible::Name), QStringLiteral("速度"));
    EXPECT_EQ(opener->child(0), menu);

    // Pressed as a screen reader presses it, an item chooses as a click does; the step does
    // nothing while the search is not held.
    QAccessibleInterface* fastest = menu->child(3);
    ASSERT_NE(fastest->actionInterface(), nullptr);
    // Just the press action is offered, with no separate toggle, although the item is checkable.
    EXPECT_EQ(fastest->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    fastest->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(speed.pace().speed(), Speed::Fastest);
    EXPECT_TRUE(fastest->state().checked);
    EXPECT_FALSE(menu->child(1)->state().checked);
    QAccessibleInterface* step = menu->child(6);
    // The step is disabled while nothing is held, so it offers no action. Pressing it all the same
    // must grant no step.
    EXPECT_TRUE(step->actionInterface()->actionNames().isEmpty());
    step->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(speed.pace().stepsLeft(), 0);

    // The size menu's items stay plain items.
    QAccessibleInterface* sizes = QAccessible::queryAccessibleInterface(form.m1());
    ASSERT_NE(sizes, nullptr);
    // The four sizes serve as the counterpart: the roles given to the items of 速度 must not spread
    // to the other menu.
    ASSERT_EQ(sizes->childCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sizes->child(i)->role(), QAccessible::MenuItem);
}

// The shows of one widget.
class ShowCounter final : public QObject {
public:
    // The filter sees the widget's events before the widget does. Qt drops it when the counter is
    // destroyed, so the counter may go before the widget.
    explicit ShowCounter(QWidget* widget) { widget->installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        // Returning false passes the event on. With true the widget would never handle its own
        // show event, and the counting would change what is counted.
        return false;
    }
};

// A screen reader reads each item's check; every change of speed or hold by key is told once, by
// a notification that shows anew named with it, the focused canvas left as it was (Orca 43 cannot
// speak the changed description of a focused object as Qt 6.4 sends it).
TEST_F(SpeedMenuItems, AScreenReaderHearsTheChecksAndEveryChangeByKeyOnce)
{
    Form1 form;
    SpeedMenu& speed = *form.speedMenu();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(speed.m3());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->childCount(), 9);
    // The state is fetched anew at each call, because an accessible state is a snapshot and does
    // not follow later changes.
    const auto state = [&](int child) { return menu->child(child)->state(); };
    // The result holds the six checkable items in menu order: the four speeds, the hold and 自動で次へ.
    // Items 4 and 7 are separators and item 6 is the step, which has no check.
    const auto checks = [&] {
        std::vector<bool> checked;
        for (const int i : {0, 1, 2, 3, 5, 8})
            checked.push_back(state(i).checked != 0);
        return checked;
    };
    for (const int i : {0, 1, 2, 3, 5, 8})
        EXPECT_TRUE(state(i).checkable) << "item " << i + 1;
    EXPECT_EQ(checks(), (std::vector<bool>{false, true, false, false, false, false}));
    EXPECT_TRUE(state(6).disabled) << "1 手進める while the search goes on";

    QWidget* noticeWidget = speed.notice().widget();
    ASSERT_NE(noticeWidget, nullptr);
    QAccessibleInterface* notice = QAccessible::queryAccessibleInterface(noticeWidget);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->role(), QAccessible::Notification);
    // The notice exists from the start but is hidden, so that the first change can be announced by
    // showing it.
    EXPECT_TRUE(notice->state().invisible) << "nothing told before a change";
    EXPECT_FALSE(notice->state().focusable);
    // Installed after the window is shown and before the first key, so the count begins at 0 for
    // the cases below.
    const ShowCounter counter(noticeWidget);
    QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(form.Picture1());
    ASSERT_NE(canvas, nullptr);
    form.Picture1()->setFocus(Qt::OtherFocusReason);

    struct Case {
        Qt::Key key;
        const char* told;
        std::vector<bool> checked;
    };
    // The rows form a chain, each starting from the state the row before it left. Minus while held
    // moves 最速 to はやく and leaves the hold on; minus at ゆっくり changes nothing but is still told.
    const Case cases[] = {
        {Qt::Key_4, "最速", {false, false, false, true, false, false}},
        {Qt::Key_P, "一時停止", {false, false, false, true, true, false}},
        {Qt::Key_Minus, "はやく", {false, false, true, false, true, false}},
        {Qt::Key_P, "再開", {false, false, true, false, false, false}},
        {Qt::Key_A, "自動で次へ オン", {false, false, true, false, false, true}},
        {Qt::Key_1, "ゆっくり", {true, false, false, false, false, true}},
        {Qt::Key_Minus, "ゆっくり", {true, false, false, false, false, true}},
        {Qt::Key_A, "自動で次へ オフ", {true, false, false, false, false, false}},
        {Qt::Key_Plus, "ふつう", {false, true, false, false, false, false}},
    };
    int shows = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        QTest::keyClick(form.Picture1(), c.key);
        EXPECT_EQ(checks(), c.checked);
        // The expected count grows by one for each key. This catches a change that is told twice
        // and also one that is not told, including the row that repeats ゆっくり with the same text.
        EXPECT_EQ(counter.shows, ++shows) << "told once";
        EXPECT_FALSE(notice->state().invisible);
        EXPECT_EQ(notice->text(QAccessible::Name).toStdString(), c.told);
        // Name and description of the canvas must both stay as they were, so that the notice is
        // the one place where the change is told.
        EXPECT_EQ(canvas->text(QAccessible::Description), QString()) << "the focused canvas changed";
        EXPECT_EQ(canvas->text(QAccessible::Name), QStringLiteral("盤面"));
        EXPECT_EQ(QApplication::focusWidget(), form.Picture1());
    }
    // The chain ended with the hold off, so this trigger switches it on, and the step item's state
    // must follow.
    speed.m36()->trigger();
    EXPECT_FALSE(state(6).disabled) << "1 手進める while held";
    // The notice is there for screen readers alone: it counts as shown, yet its rectangle is empty
    // and it covers nothing of the window.
    EXPECT_TRUE(notice->rect().isEmpty()) << "nothing on the screen";
}

} // namespace
