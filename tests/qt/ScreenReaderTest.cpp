// Tests of what the window tells a screen reader, read through Qt's accessibility interface.
#include "WindowSession.h"

#include "app/qt/Canvas.h"

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <utility>

namespace {

using ScreenReader = QtTest;

// Gives null after recording the failure, so each caller still has to check the result before
// using it.
QAccessibleInterface* accessible(QWidget* widget)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
    if (interface == nullptr)
        ADD_FAILURE() << "no accessible interface for " << widget->objectName().toStdString();
    return interface;
}

TEST_F(ScreenReader, EveryControlIsNamedInTheWindowsLanguageWithTheRoleOfWhatItIs)
{
    struct Case {
        const char* control;
        // A plain function pointer, which lambdas without captures convert to. Their stated return
        // type turns the different widget classes into QWidget*, so all the controls fit in one
        // table.
        QWidget* (*widget)(const Form1&);
        QAccessible::Role role;
        const char* name;
    };
    const Case cases[] = {
        {"Picture1", [](const Form1& f) -> QWidget* { return f.Picture1(); }, QAccessible::Graphic, "盤面"},
        {"Frame1", [](const Form1& f) -> QWidget* { return f.Frame1(); }, QAccessible::Grouping, "パターン"},
        {"Text1", [](const Form1& f) -> QWidget* { return f.Text1(); }, QAccessible::EditableText, "パターン番号"},
        {"Label2", [](const Form1& f) -> QWidget* { return f.Label2(); }, QAccessible::StaticText, "パターン番号"},
        {"Label1", [](const Form1& f) -> QWidget* { return f.Label1(); }, QAccessible::StaticText, "板　並　べ"},
        {"Command1", [](const Form1& f) -> QWidget* { return f.Command1(); }, QAccessible::Button, "実行"},
        {"Command2", [](const Form1& f) -> QWidget* { return f.Command2(); }, QAccessible::Button, "次へ"},
        {"Command3", [](const Form1& f) -> QWidget* { return f.Command3(); }, QAccessible::Button, "中止"},
    };
    Form1 form;
    // The panel starts hidden and would make the controls on it invisible to a screen reader as
    // well, so it is shown by hand here.
    form.Frame1()->show();
    form.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        QAccessibleInterface* interface = accessible(c.widget(form));
        ASSERT_NE(interface, nullptr);
        EXPECT_EQ(interface->text(QAccessible::Name).toStdString(), c.name);
        EXPECT_EQ(interface->role(), c.role);
        EXPECT_FALSE(interface->state().invisible);
    }
}

TEST_F(ScreenReader, NumberBoxIsLabelledByItsHeadingAndReadOnly)
{
    Form1 form;
    QAccessibleInterface* box = accessible(form.Text1());
    QAccessibleInterface* heading = accessible(form.Label2());
    ASSERT_NE(box, nullptr);
    ASSERT_NE(heading, nullptr);
    const auto labels = box->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    // Qt keeps one interface for each widget, so comparing pointers is enough. The link is checked
    // from both ends: the box has to name the heading as its label, and the heading has to name
    // the box as what it labels.
    EXPECT_EQ(labels.first().first, heading);
    const auto labelled = heading->relations(QAccessible::Labelled);
    ASSERT_EQ(labelled.size(), 1);
    EXPECT_EQ(labelled.first().first, box);
    EXPECT_TRUE(box->state().readOnly);
}

// Whoever asks, hidden or at a pause, the number box is read and never written: no editing
// interface, and its value is not set either (Qt's AT-SPI bridge sets that where a text object
// offers no editing). While hidden it is also disabled.
TEST_F(ScreenReader, TheNumberBoxIsReadButNeverWrittenThroughItsAccessibleInterface)
{
    Form1 form;
    form.show();
    form.Text1()->setText(QStringLiteral("    7"));
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "at a pause" : "hidden");
        form.Frame1()->setVisible(shown);
        QAccessibleInterface* box = accessible(form.Text1());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->role(), QAccessible::EditableText);
        EXPECT_EQ(box->editableTextInterface(), nullptr);
        EXPECT_TRUE(box->state().readOnly);
        EXPECT_FALSE(box->state().editable);
        EXPECT_EQ(box->state().disabled != 0, !shown);
        box->setText(QAccessible::Value, QStringLiteral("<b>99</b>\u200f"));
        box->setText(QAccessible::Name, QStringLiteral("x"));
        EXPECT_EQ(form.Text1()->text(), QStringLiteral("    7"));
        EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("    7"));
        EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("パターン番号"));
        QAccessibleTextInterface* text = box->textInterface();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->characterCount(), 5);
        EXPECT_EQ(text->text(0, 5), QStringLiteral("    7"));
        EXPECT_EQ(text->text(4, -1), QStringLiteral("7"));
        EXPECT_EQ(text->text(-3, 99), QStringLiteral("    7")) << "a range outside the text is cut to it";
        EXPECT_EQ(text->text(4, 2), QString());
        EXPECT_TRUE(text->characterRect(5).isNull());
        EXPECT_TRUE(text->characterRect(-1).isNull());
        text->setSelection(0, 4, 99);
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(4, 5));
        text->removeSelection(0);
        EXPECT_EQ(text->selectionCount(), 0);
    }
}

// The panel's notification: the one accessible child of the panel with that role.
QAccessibleInterface* notificationOf(Form1& form)
{
    QAccessibleInterface* panel = accessible(form.Frame1());
    QAccessibleInterface* found = nullptr;
    for (int i = 0; panel != nullptr && i < panel->childCount(); ++i) {
        QAccessibleInterface* child = panel->child(i);
        if (child != nullptr && child->role() == QAccessible::Notification) {
            EXPECT_EQ(found, nullptr) << "a second notification in the panel";
            found = child;
        }
    }
    if (found == nullptr)
        ADD_FAILURE() << "no notification in the panel";
    return found;
}

// At every pause a notification shows with the panel, named with the pattern's number and which
// tiling it is (the later patterns' images are in the status bar's tests): a screen
// reader speaks it as it shows, also when the pattern came at once after Next and the focus's
// going and coming back reached it as no change. Next keeps its own name and no description.
TEST_F(ScreenReader, ANotificationShowsWithThePanelTellingThePatternsNumberAtEveryPause)
{
    WindowSession session;
    Form1& form = session.form;
    const auto expectTold = [&](const char* number, const char* verdict) {
        ASSERT_EQ(QApplication::focusWidget(), form.Command2());
        QAccessibleInterface* next = accessible(form.Command2());
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(next->state().focused);
        EXPECT_EQ(next->text(QAccessible::Name).toStdString(), "次へ");
        EXPECT_EQ(next->text(QAccessible::Description).toStdString(), "");
        QAccessibleInterface* news = notificationOf(form);
        ASSERT_NE(news, nullptr);
        EXPECT_FALSE(news->state().invisible) << "shown with the panel";
        EXPECT_FALSE(news->state().focusable);
        EXPECT_EQ(news->text(QAccessible::Name).toStdString(), std::string("パターン番号 ") + number + "、" + verdict);
        EXPECT_TRUE(news->rect().isEmpty()) << "nothing on the screen";
        QAccessibleInterface* box = accessible(form.Text1());
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->textInterface(), nullptr);
        const QString text = box->textInterface()->text(0, box->textInterface()->characterCount());
        EXPECT_EQ(text.trimmed().toStdString(), number);
        EXPECT_EQ(box->text(QAccessible::Value).trimmed().toStdString(), number);
    };
    form.show();
    QAccessibleInterface* news = notificationOf(form);
    ASSERT_NE(news, nullptr);
    EXPECT_TRUE(news->state().invisible) << "hidden with the panel before the first pattern";
    int searchLooks = 0;
    EXPECT_EQ(news->text(QAccessible::Name).toStdString(), "");
    session.platform.atPause(1, [&] {
        expectTold("1", "新しい敷き詰め (1 番目)");
        post([&] { clickButton(form.Command2()); });
        // Hidden again with the panel while the search goes on, to show anew at the next pause.
        session.platform.atPump(session.platform.pumps() + 10, [&] {
            QAccessibleInterface* hidden = notificationOf(form);
            ASSERT_NE(hidden, nullptr);
            EXPECT_TRUE(hidden->state().invisible) << "shown during the search";
            ++searchLooks;
        });
    });
    session.platform.atPause(2, [&] {
        expectTold("2", "新しい敷き詰め (2 番目)");
        post([&] { clickButton(form.Command3()); });
    });
    EXPECT_EQ(session.runAndPressRun(), 0);
    EXPECT_EQ(searchLooks, 1);
}

} // namespace
