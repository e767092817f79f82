// Tests of the Form1 window: layout, texts, colors, fonts, focus order, menus, icon and event wiring.
#include "WindowSession.h"

#include "app/qt/PictureMenu.h"
#include "app/qt/SpeedMenu.h"

#include "app/qt/Accessibility.h"
#include "app/qt/Canvas.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <memory>
#include <tuple>

namespace {

// Pairs a control's object name with a way to fetch it. The fetch is a function taking the form,
// so the table does not depend on one window.
struct ControlCase {
    const char* name;
    std::function<QWidget*(const Form1&)> control;
};

// Turns the names used in the test tables into controls, so that a table can be written as plain
// data and a failure can name the control. An unknown name fails the test and gives null; a caller
// that dereferences the result at once must pass a name from the table below.
QWidget* controlByName(const Form1& form, const std::string& name)
{
    // The accessors return different widget classes; wrapping each in a function that returns
    // QWidget* lets one table hold them.
    const std::vector<ControlCase> controls = {
        {"Label1", [](const Form1& f) { return f.Label1(); }},
        {"Frame1", [](const Form1& f) { return f.Frame1(); }},
        {"Label2", [](const Form1& f) { return f.Label2(); }},
        {"Text1", [](const Form1& f) { return f.Text1(); }},
        {"Command1", [](const Form1& f) { return f.Command1(); }},
        {"Command2", [](const Form1& f) { return f.Command2(); }},
        {"Command3", [](const Form1& f) { return f.Command3(); }},
        {"Picture1", [](const Form1& f) { return static_cast<QWidget*>(f.Picture1()); }},
    };
    for (const ControlCase& c : controls) {
        // name is a std::string, so this compares the characters and not two pointers.
        if (name == c.name)
            return c.control(form);
    }
    ADD_FAILURE() << "no control " << name;
    return nullptr;
}

using Form1Layout = QtTest;

TEST_F(Form1Layout, ControlsSitAtTheirPlacesInPixels)
{
    struct Case {
        const char* control;
        const char* parent;
        QRect pixels;
    };
    // Places are relative to the parent: Label2 at (8, 16) in a panel at (232, 0) stands at (240,
    // 16) in the client area.
    const Case cases[] = {
        {"Label1", "client", {16, 0, 185, 25}},   {"Frame1", "client", {232, 0, 313, 41}},
        {"Label2", "Frame1", {8, 16, 73, 17}},    {"Text1", "Frame1", {96, 16, 65, 18}},
        {"Command2", "Frame1", {200, 8, 41, 25}}, {"Command3", "Frame1", {264, 8, 41, 25}},
        {"Command1", "client", {568, 8, 73, 25}}, {"Picture1", "client", {24, 48, 600, 369}},
    };
    Form1 form;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        QWidget* control = controlByName(form, c.control);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), c.pixels);
        // The parent is checked along with the place, because the same numbers under another
        // parent would be a different spot in the window.
        EXPECT_EQ(control->parentWidget()->objectName(), QString::fromLatin1(c.parent));
        EXPECT_EQ(control->objectName(), QString::fromLatin1(c.control));
    }
}

TEST_F(Form1Layout, WindowIsTitledAndItsClientAreaHoldsEveryControl)
{
    Form1 form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Form1"));
    EXPECT_EQ(form.pos(), QPoint(133, 127));
    // The main window's layout places the menu bar and the client area as the window is shown, so
    // their sizes are read after this.
    form.show();
    QWidget* client = form.centralWidget();
    EXPECT_EQ(client->size(), QSize(663, 450));
    // Below the menu bar, not under it.
    EXPECT_GE(client->y(), form.menuBar()->height());
    const QRect inside(QPoint(0, 0), client->size());
    // Direct children only: the panel's own controls have places counted from the panel's corner,
    // which cannot be held against the client area's rectangle.
    for (QWidget* control : client->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        SCOPED_TRACE(control->objectName().toStdString());
        // The screen reader's notice has no face: nothing of it is drawn anywhere.
        if (control->objectName() == QLatin1String(Notice::kObjectName)) {
            EXPECT_TRUE(control->geometry().isEmpty());
            // QRect::contains answers false for a null rectangle, so a notice without a size
            // cannot go through the check below.
            continue;
        }
        EXPECT_TRUE(inside.contains(control->geometry()));
    }
    // The client area's own corner is mapped into the window's coordinates first, since
    // form.rect() is counted from the window's corner.
    EXPECT_TRUE(form.rect().contains(QRect(client->mapTo(&form, QPoint(0, 0)), client->size())));
}

TEST_F(Form1Layout, ControlsCarryTheirTexts)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Label1", "板　並　べ"}, {"Label2", "パターン番号"}, {"Command1", "実行"},
        {"Command2", "次へ"},     {"Command3", "中止"},       {"Text1", ""},
    };
    Form1 form;
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        QWidget* control = controlByName(form, name);
        QString shown;
        // The three widget classes share no base class with a text(), so each is tried in turn. A
        // control of none of them leaves shown empty, which would match Text1's entry alone.
        if (auto* label = qobject_cast<QLabel*>(control))
            shown = label->text();
        else if (auto* button = qobject_cast<QPushButton*>(control))
            shown = button->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            shown = edit->text();
        EXPECT_EQ(shown, QString::fromUtf8(text));
    }
}

TEST_F(Form1Layout, LabelsAreCentredAndTheNumberBoxRightAlignedAndReadOnly)
{
    Form1 form;
    EXPECT_EQ(form.Label1()->alignment(), Qt::AlignCenter);
    EXPECT_EQ(form.Label2()->alignment(), Qt::AlignCenter);
    // A line edit's alignment also carries a vertical flag, so the right-hand bit is tested by
    // itself. The labels must equal AlignCenter, which is the horizontal and the vertical centre
    // together.
    EXPECT_TRUE(form.Text1()->alignment() & Qt::AlignRight);
    EXPECT_TRUE(form.Text1()->isReadOnly());
}

TEST_F(Form1Layout, ControlsHaveTheirColors)
{
    struct Case {
        const char* control;
        QPalette::ColorRole role;
        QColor color;
    };
    // The role that holds a background depends on the widget: Window for a label or the panel,
    // Base for a line edit, Button for a push button. A color set under another role would not
    // count as the face.
    const Case cases[] = {
        {"Label1", QPalette::Window, {255, 255, 128}}, {"Label1", QPalette::WindowText, {255, 0, 0}},
        {"Frame1", QPalette::Window, {255, 192, 128}}, {"Text1", QPalette::Base, {192, 255, 192}},
        {"Text1", QPalette::Text, {255, 0, 0}},        {"Command1", QPalette::Button, {255, 0, 0}},
    };
    Form1 form;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        EXPECT_EQ(controlByName(form, c.control)->palette().color(c.role), c.color);
    }
}

// The palette test above shows which colors are asked for; this one grabs the widgets and reads
// pixels, so a style that ignores the palette fails here.
TEST_F(Form1Layout, ColoredControlsArePaintedInTheirColors)
{
    Form1 form;
    // The panel starts hidden, and its controls are disabled while it is. Showing it first has
    // Label2 and Text1 drawn in their enabled colors.
    form.Frame1()->show();
    form.show();
    // Corners, clear of text and of the widgets' own edges.
    EXPECT_EQ(pixelAt(form.Label1()->grab(), QPoint(2, 2)), QColor(255, 255, 128));
    // The panel's face, and Label2, which has no background of its own: the panel's color shows.
    const QPixmap panel = form.Frame1()->grab();
    EXPECT_EQ(pixelAt(panel, QPoint(4, 4)), QColor(255, 192, 128));
    // Label2's place is counted from the panel's corner, as are the pixels of the panel's picture,
    // so no mapping is needed: (8, 16) plus (1, 1) reads the panel's pixel (9, 17).
    EXPECT_EQ(pixelAt(panel, form.Label2()->geometry().topLeft() + QPoint(1, 1)), QColor(255, 192, 128));
    EXPECT_EQ(pixelAt(form.Text1()->grab(), QPoint(4, 9)), QColor(192, 255, 192));
    EXPECT_EQ(pixelAt(form.Command1()->grab(), QPoint(6, 12)), QColor(255, 0, 0));
}

// Compares Run with an ordinary button rather than with fixed pixels, because the edge and the
// focus mark belong to whatever style the test runs under. The steps build on each other:
// unfocused, focused, focus given away, held down, then the text.
TEST_F(Form1Layout, RunHasTheStylesEdgeAndFocusMarkRoundAFlatRedFaceWithBlackText)
{
    Form1 form;
    // A button of the style's own beside Run, on the same background, with the same size.
    QPushButton plain(QStringLiteral("実行"), form.centralWidget());
    // Moved down by Run's height and 8 more, 33 pixels, so Run at (568, 8) gets its twin at (568,
    // 41). The two do not overlap, and both blend their corners into the same parent.
    plain.setGeometry(form.Command1()->geometry().translated(0, form.Command1()->height() + 8));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Some styles draw the focus mark only in a window marked this way, and setFocus called from
    // code might otherwise change nothing that can be seen.
    form.setAttribute(Qt::WA_KeyboardFocusChange); // as Tab gives the focus
    QPushButton* run = form.Command1();
    // The edge: a corner, the outer pixel in the middle of the left side and of the top.
    const auto edge = [](QPushButton* button) {
        // Three single pixels stand for the edge, since the faces have different colors and whole
        // pictures could never match.
        const QImage image = button->grab().toImage();
        return std::tuple{QColor(image.pixel(0, 0)), QColor(image.pixel(0, image.height() / 2)),
                          QColor(image.pixel(image.width() / 2, 0))};
    };
    // Clear of the edge, of the text and of the marks styles draw inside the edge.
    const auto face = [](QPushButton* button) { return pixelAt(button->grab(), QPoint(6, 12)); };
    const QColor red(255, 0, 0);
    EXPECT_EQ(edge(run), edge(&plain)) << "without the focus";
    EXPECT_EQ(face(run), red);
    // Taken before Run gets the focus. It is the picture the focused one must differ from, the one
    // Run must return to, and the one the text's ink is counted in.
    const QImage unfocused = run->grab().toImage();

    run->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(run->hasFocus());
    // Kept for later, because one widget at a time has the focus: Run's focused edge must be read
    // before the plain button takes the focus and shows its own.
    const auto focusedRun = edge(run);
    const QImage focused = run->grab().toImage();
    plain.setFocus(Qt::TabFocusReason);
    EXPECT_EQ(focusedRun, edge(&plain)) << "with the focus";
    EXPECT_NE(focused, unfocused) << "the focus shows";
    EXPECT_EQ(run->grab().toImage(), unfocused) << "and goes with it";

    // setDown changes the look without emitting a click, so the held button can be grabbed at
    // leisure.
    run->setDown(true);
    const QColor pressed = face(run);
    EXPECT_LT(pressed.red(), 255) << "darker while held down";
    // Together with the check above, red may lie between 201 and 254: visibly darker, yet still
    // plainly the same red.
    EXPECT_GT(pressed.red(), 200);
    EXPECT_EQ(pressed.green(), 0);
    EXPECT_EQ(pressed.blue(), 0);

    // Legible: black text on the red face, whatever the desktop's button text.
    run->setDown(false);
    EXPECT_EQ(run->palette().color(QPalette::ButtonText), QColor(0, 0, 0));
    // Counts nearly black pixels, leaving out four at each side where the edge is drawn. qGray
    // weighs red at 11 parts in 32, so the pure red face comes out at 87, well over the limit of
    // 40, and does not count as text.
    int ink = 0;
    for (int y = 4; y < unfocused.height() - 4; ++y)
        for (int x = 4; x < unfocused.width() - 4; ++x)
            ink += qGray(unfocused.pixel(x, y)) < 40 ? 1 : 0;
    EXPECT_GT(ink, 20);
}

TEST_F(Form1Layout, FormTextIsWhiteWhilePanelAndMenuTextStayReadable)
{
    Form1 form;
    // A widget passes its palette on to children that set none of their own, so the form's white
    // text would reach the panel's label and the menus unless they had colors of their own. White
    // there could vanish against a light background.
    const QColor white(255, 255, 255);
    EXPECT_EQ(form.palette().color(QPalette::WindowText), white);
    EXPECT_NE(form.Label2()->palette().color(QPalette::WindowText), white);
    EXPECT_NE(form.menuBar()->palette().color(QPalette::WindowText), white);
    EXPECT_NE(form.menuBar()->palette().color(QPalette::ButtonText), white);
    EXPECT_NE(form.m1()->palette().color(QPalette::WindowText), white);
    EXPECT_NE(form.m1()->palette().color(QPalette::Text), white);
}

TEST_F(Form1Layout, HeadingIsEighteenPointBoldInAGothicFaceThatHasItsCharacters)
{
    Form1 form;
    const QFont font = form.Label1()->font();
    EXPECT_EQ(font.pointSize(), 18);
    EXPECT_TRUE(font.bold());
    ASSERT_FALSE(font.families().isEmpty());
    // The first family is the one preferred. The others in the list are fallbacks for a system
    // without it.
    EXPECT_EQ(font.families().first(), QStringLiteral("ＭＳ ゴシック"));
    // One of the asked-for faces is the one used, and it has every character: no boxes.
    const QString used = QFontInfo(font).family();
    EXPECT_TRUE(font.families().contains(used)) << used.toStdString();
    const QFontMetrics metrics(font);
    for (const QChar c : form.Label1()->text())
        EXPECT_TRUE(metrics.inFont(c)) << "U+" << std::hex << static_cast<int>(c.unicode());

    // Its ink sits in the middle of the label, the rows left free above and below it within one
    // pixel of the window's (the picture's rows are the screen's, which may be smaller).
    form.show();
    // Grabbed in the screen's pixels, so a pixel ratio of 2 gives twice the label's rows.
    const QImage image = form.Label1()->grab().toImage();
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The label is yellow with green at 255 and its text red with green at 0, so green
            // falls as ink covers a pixel. Below 160 means that somewhat more than a third is
            // covered, which leaves out the faintest smoothing.
            if (QColor(image.pixel(x, y)).green() < 160) {
                // first is set once, by the topmost row with ink, while last moves down with every
                // further one. One inked pixel settles a row, hence the break.
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    ASSERT_GE(first, 0) << "no ink";
    // With 25 rows and ink from row 4 to row 20, above is 4 and below is 25 - 1 - 20 = 4.
    const int above = first, below = image.height() - 1 - last;
    EXPECT_LE(std::abs(above - below), image.devicePixelRatio())
        << "rows free above " << above << ", below " << below << " at a pixel ratio of " << image.devicePixelRatio();
    EXPECT_GE(above, 1);
}

TEST_F(Form1Layout, MenusLabelsButtonsAndTheNumberBoxShareOneJapaneseGothicFaceAtNinePoints)
{
    Form1 form;
    form.Frame1()->show();
    form.show();
    // Which of these is installed differs between systems, so any one of them will do. What must
    // hold everywhere is that the widgets below agree on it.
    const QStringList gothicFaces = {QStringLiteral("MS UI Gothic"),     QStringLiteral("Yu Gothic UI"),
                                     QStringLiteral("Meiryo UI"),        QStringLiteral("IPAPGothic"),
                                     QStringLiteral("VL PGothic"),       QStringLiteral("TakaoPGothic"),
                                     QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAGothic")};
    struct Case {
        const char* what;
        QWidget* widget;
        QStringList texts;
    };
    // The texts are collected from the menus themselves, so an item added later has its characters
    // checked without a change here.
    QStringList menuTexts;
    for (QAction* action : form.m1()->actions())
        menuTexts << action->text();
    QStringList speedTexts;
    // The shortcut is drawn beside the item's text in its native form, so its characters need
    // glyphs too.
    for (QAction* action : form.speedMenu()->m3()->actions())
        speedTexts << action->text() << action->shortcut().toString(QKeySequence::NativeText);
    QStringList barTexts;
    for (QAction* action : form.menuBar()->actions())
        barTexts << action->text();
    const Case cases[] = {
        {"menu bar", form.menuBar(), barTexts},
        {"size menu", form.m1(), menuTexts},
        {"speed menu", form.speedMenu()->m3(), speedTexts},
        {"Label2", form.Label2(), {form.Label2()->text()}},
        {"Command1", form.Command1(), {form.Command1()->text()}},
        {"Command2", form.Command2(), {form.Command2()->text()}},
        {"Command3", form.Command3(), {form.Command3()->text()}},
        {"Text1", form.Text1(), {QStringLiteral("    1234567890")}},
    };
    // QFontInfo tells the font really used and not the one asked for, so a silent substitution
    // shows up here. Command2's face is the one the others are held against.
    const QString face = QFontInfo(form.Command2()->font()).family();
    EXPECT_TRUE(gothicFaces.contains(face)) << face.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QFontInfo info(c.widget->font());
        EXPECT_EQ(info.family(), face);
        EXPECT_EQ(info.pointSize(), 9);
        const QFontMetrics metrics(c.widget->font());
        for (const QString& text : c.texts)
            for (const QChar ch : text)
                EXPECT_TRUE(metrics.inFont(ch)) << "U+" << std::hex << static_cast<int>(ch.unicode());
    }
    // The heading keeps its own.
    EXPECT_EQ(form.Label1()->font().pointSize(), 18);
}

TEST_F(Form1Layout, PanelIsHiddenFromTheStartAndTheRestShows)
{
    Form1 form;
    form.show();
    EXPECT_FALSE(form.Frame1()->isVisible());
    // These four are children of the panel: isVisible is false for a widget whose parent is
    // hidden, even if nobody hid the widget itself.
    for (const char* name : {"Label2", "Text1", "Command2", "Command3"})
        EXPECT_FALSE(controlByName(form, name)->isVisible()) << name;
    for (const char* name : {"Label1", "Command1", "Picture1"})
        EXPECT_TRUE(controlByName(form, name)->isVisible()) << name;
}

TEST_F(Form1Layout, TabGoesThroughTheControlsInTheirOrderAndRoundThePanelWhileItShows)
{
    Form1 form;
    const QList<QWidget*> inOrder = {form.Label1(),   form.Picture1(), form.Command1(), form.Frame1(),
                                     form.Command2(), form.Command3(), form.Text1(),    form.Label2()};
    // The focus chain also runs through widgets that are not of interest here, such as the window
    // and its menu bar. This set filters them out.
    const QSet<QWidget*> ours(inOrder.begin(), inOrder.end());
    QList<QWidget*> chain;
    QWidget* w = form.Label1();
    // The chain is a ring, so the walk ends on coming back to Label1 or once as many as expected
    // were found. A control missing from it therefore gives a short list and not an endless loop.
    do {
        if (ours.contains(w))
            chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w != form.Label1() && chain.size() < inOrder.size());
    EXPECT_EQ(chain, inOrder);
    // These stand in the chain but refuse the focus, so of the eight widgets five are stops for
    // Tab: the canvas, the three buttons and the number box.
    for (QWidget* label : {static_cast<QWidget*>(form.Label1()), static_cast<QWidget*>(form.Label2()),
                           static_cast<QWidget*>(form.Frame1())})
        EXPECT_EQ(label->focusPolicy(), Qt::NoFocus) << label->objectName().toStdString();

    // The window opens with the focus on the first stop, the canvas.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::focusWidget(), form.Picture1());

    // Sends each Tab to whichever widget has the focus by then, so every expectation starts from
    // where the one before it ended, across calls too.
    const auto tabs = [&](const QList<QWidget*>& expected) {
        for (QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
        }
    };
    {
        SCOPED_TRACE("panel hidden");
        // From the canvas to Run and straight back: the hidden panel's controls are passed over
        // and the ring closes.
        tabs({form.Command1(), form.Picture1()});
    }
    {
        SCOPED_TRACE("panel shown");
        form.Frame1()->show();
        // Into the panel, then round its three stops, both ways.
        tabs({form.Command1(), form.Command2(), form.Command3(), form.Text1(), form.Command2()});
        // Starts on Command2, where the forward round ended, and going backwards wraps to Text1
        // first.
        for (QWidget* previous :
             std::initializer_list<QWidget*>{form.Text1(), form.Command3(), form.Command2(), form.Text1()}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            EXPECT_EQ(QApplication::focusWidget(), previous) << previous->objectName().toStdString();
        }
    }
}

// Its least and most sizes alike tell the desktop that its size is fixed, so that a tiling desktop
// floats it whole (tests/desktop has it under sway).
TEST_F(Form1Layout, WindowIsTheSizeItsLayoutAsksForNoSmallerAndNoLarger)
{
    Form1 form;
    form.show();
    const QSize opened = form.size();
    EXPECT_EQ(opened, form.sizeHint());
    EXPECT_EQ(form.minimumSize(), opened);
    EXPECT_EQ(form.maximumSize(), opened);
    // Remembered in the window's coordinates before the resizing starts, to show afterwards that
    // the client area neither moved nor changed.
    const QRect client(form.centralWidget()->mapTo(&form, QPoint(0, 0)), form.centralWidget()->size());
    EXPECT_GE(opened.height(), client.bottom() + 1) << "the client area whole, below the menu bar";
    // Three attempts: smaller both ways, larger both ways, and narrower but taller, so that each
    // direction is tried apart from the other. With the least and the most size equal, each
    // request must end at the opened size.
    form.resize(200, 150);
    EXPECT_EQ(form.size(), opened);
    form.resize(opened + QSize(40, 30));
    EXPECT_EQ(form.size(), opened);
    form.resize(opened.width() - 1, opened.height() + 10);
    EXPECT_EQ(form.size(), opened);
    // The controls keep their places whatever the size.
    EXPECT_EQ(QRect(form.centralWidget()->mapTo(&form, QPoint(0, 0)), form.centralWidget()->size()), client);
    EXPECT_EQ(form.Command1()->geometry(), QRect(568, 8, 73, 25));
}

// The speed menu and the picture menu between them have keys of their own (SpeedMenuTest,
// PictureMenuTest).
TEST_F(Form1Layout, MenuBarHasTheSizeMenuAndQuitWithoutChecksOrShortcuts)
{
    Form1 form;
    QList<QAction*> bar = form.menuBar()->actions();
    // An assertion and not an expectation, since the entries are indexed right below.
    ASSERT_EQ(bar.size(), 4);
    EXPECT_EQ(bar[0], form.m1()->menuAction());
    EXPECT_EQ(bar[0]->text(), QStringLiteral("板サイズ"));
    EXPECT_EQ(bar[1], form.speedMenu()->m3()->menuAction());
    EXPECT_EQ(bar[2], form.pictureMenu()->m4()->menuAction());
    // Takes out the speed and picture menus, turning size, speed, picture, Quit into size, Quit.
    // Quit is therefore at index 1 from here on, and the check for shortcuts further down leaves
    // the two menus out.
    bar.remove(1, 2);
    EXPECT_EQ(bar[1], form.m2());
    EXPECT_EQ(form.m2()->text(), QStringLiteral("終了"));
    EXPECT_EQ(form.m2()->menu(), nullptr); // a command on the bar, not a menu

    const QList<QAction*> items = form.m1()->actions();
    const QList<QAction*> expected = {form.m11(), form.m12(), form.m13(), form.m14()};
    EXPECT_EQ(items, expected);
    // The first text is written in full-width digits and the other three in ordinary ones, so they
    // must not be evened out.
    const QStringList texts = {QStringLiteral("２０"), QStringLiteral("30"), QStringLiteral("40"),
                               QStringLiteral("50")};
    // Bounded by both lists, because a wrong number of items has merely been noted above and the
    // test goes on.
    for (int i = 0; i < items.size() && i < texts.size(); ++i)
        EXPECT_EQ(items[i]->text(), texts[i]);

    QList<QAction*> all = items;
    all << bar;
    for (QAction* action : all) {
        SCOPED_TRACE(action->text().toStdString());
        EXPECT_FALSE(action->isCheckable());
        EXPECT_TRUE(action->shortcut().isEmpty());
        EXPECT_FALSE(action->text().contains(QLatin1Char('&'))); // no mnemonic
    }
}

TEST_F(Form1Layout, IconIsAWhiteSheetOfThreeColumnsByEightRowsWithAGreyShadow)
{
    Form1 form;
    // Converted to 32 bits so that pixel() gives values comparable with qRgb, whatever format the
    // pixmap came in.
    const QImage icon = form.windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(32, 32));
    QSet<QRgb> colors;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            colors.insert(icon.pixel(x, y));
    EXPECT_LE(colors.size(), 16);

    const auto isWhite = [&](int x, int y) { return icon.pixel(x, y) == qRgb(255, 255, 255); };
    // Runs of white cells along a line through the sheet's middle.
    const auto whiteRuns = [&](bool across, int line) {
        int runs = 0;
        bool in = false;
        for (int i = 0; i < 32; ++i) {
            const bool white = across ? isWhite(i, line) : isWhite(line, i);
            if (white && !in)
                ++runs;
            in = white;
        }
        return runs;
    };
    // Finds the topmost row with white in it. The break leaves the inner loop and the condition on
    // sheetRow the outer one. Counted along this row, the runs are the sheet's columns.
    int sheetRow = -1;
    for (int y = 0; y < 32 && sheetRow < 0; ++y)
        for (int x = 0; x < 32; ++x)
            if (isWhite(x, y)) {
                sheetRow = y;
                break;
            }
    ASSERT_GE(sheetRow, 0) << "no white sheet";
    // The first white pixel of that row lies in the leftmost cell, so going down its column
    // crosses the sheet's rows of cells.
    int sheetColumn = -1;
    for (int x = 0; x < 32 && sheetColumn < 0; ++x)
        if (isWhite(x, sheetRow))
            sheetColumn = x;
    EXPECT_EQ(whiteRuns(true, sheetRow), 3);
    EXPECT_EQ(whiteRuns(false, sheetColumn), 8);

    // Grey below the sheet's bottom right, where a shadow falls.
    bool greyShadow = false;
    // Looks through the 8 by 8 pixels of the icon's bottom right corner; a single pixel of the
    // exact grey is enough.
    for (int y = 24; y < 32; ++y)
        for (int x = 24; x < 32; ++x)
            greyShadow = greyShadow || icon.pixel(x, y) == qRgb(128, 128, 128);
    EXPECT_TRUE(greyShadow);
}

using Form1Keyboard = QtTest;

// Sends one key event straight to the target and returns when it has been handled. QTest::keyClick
// sends a press with its release and no repeat flag, while the tests here need the halves apart
// and repeats marked as such. Return and Enter both carry a carriage return as their text.
void sendKey(QWidget* target, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    QKeyEvent event(type, key, modifiers, key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r"),
                    autoRepeat);
    QApplication::sendEvent(target, &event);
}

// One key that must press a button. The modifiers belong to it, because the Enter of the number
// pad arrives with the keypad modifier set.
struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};
const KeyCase kPressKeys[] = {
    {"Space", Qt::Key_Space, Qt::NoModifier},
    {"Return", Qt::Key_Return, Qt::NoModifier},
    {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
};

TEST_F(Form1Keyboard, SpaceReturnAndKeypadEnterPressTheFocusedButtonOnceWhenTheKeyComesUp)
{
    Form1 form; // inert: the clicks are counted, nothing runs
    // Next and Abort are disabled while the panel is hidden and could not take the focus then.
    form.Frame1()->show();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (QPushButton* button : {form.Command1(), form.Command2(), form.Command3()}) {
        int clicks = 0;
        // The connection holds a reference to clicks, which lives for one round of this loop, so
        // it has to be cut at the end of the round.
        const QMetaObject::Connection counting = QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        for (const KeyCase& k : kPressKeys) {
            SCOPED_TRACE(button->objectName().toStdString() + ", " + k.name);
            button->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), button);
            clicks = 0;
            sendKey(button, QEvent::KeyPress, k.key, k.modifiers, false);
            EXPECT_TRUE(button->isDown());
            EXPECT_EQ(clicks, 0) << "nothing on the press";
            // Held: the system repeats the key as pairs of release and press.
            for (int i = 0; i < 3; ++i) {
                // The release comes first and carries the repeat flag. A button that took it for
                // the real one would click here, three times over.
                sendKey(button, QEvent::KeyRelease, k.key, k.modifiers, true);
                sendKey(button, QEvent::KeyPress, k.key, k.modifiers, true);
            }
            EXPECT_TRUE(button->isDown());
            EXPECT_EQ(clicks, 0) << "nothing while the key is held";
            sendKey(button, QEvent::KeyRelease, k.key, k.modifiers, false);
            EXPECT_FALSE(button->isDown());
            EXPECT_EQ(clicks, 1);
        }
        QObject::disconnect(counting);
    }
}

// Drives a whole search from the keyboard: the callbacks for pauses are set up first, then
// session.run() starts the program, and the posted steps act while it runs. Return answers the
// first pause, the keypad's Enter the second, and a click on Abort ends the third.
TEST_F(Form1Keyboard, TabAndReturnRunTheSearchAndReturnOrKeypadEnterGoOnAtEachPause)
{
    WindowSession session;
    Form1& form = session.form;
    // Aims at the widget that has the focus, as a real keyboard does, so a focus in the wrong
    // place makes the test fail.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
    };
    post([&] {
        // Quit rather than hang if the keyboard cannot reach Run.
        const auto giveUp = [&](const char* why) {
            ADD_FAILURE() << why;
            form.m2()->trigger();
        };
        if (!QTest::qWaitForWindowActive(&form))
            return giveUp("the window never became active");
        EXPECT_EQ(QApplication::focusWidget(), form.Picture1());
        press(Qt::Key_Tab);
        if (QApplication::focusWidget() != form.Command1())
            return giveUp("Tab did not go from the canvas to Run");
        press(Qt::Key_Return); // runs the search from here
    });
    session.platform.atPause(1, [&] {
        EXPECT_EQ(QApplication::focusWidget(), form.Command2());
        // Posted and not pressed here, so that the key comes as an event of its own after this
        // callback, in the way a user's answer comes during a pause.
        post([&] { press(Qt::Key_Return); });
    });
    session.platform.atPause(2, [&] {
        // The Return at the first pause set the flag; finding it 0 again shows that the answer was
        // used up and cannot answer this pause as well.
        EXPECT_EQ(session.program.state.NextFlag, 0);
        post([&] { press(Qt::Key_Enter, Qt::KeypadModifier); });
    });
    session.platform.atPause(3, [&] { post([&] { clickButton(form.Command3()); }); });
    EXPECT_EQ(session.run(), 0);
    // Exactly three: each key went on by one pause and skipped none, and Abort allowed no fourth.
    EXPECT_EQ(session.platform.pauses(), 3);
}

// The look of the focus depends on the style, so the test compares pictures of the same button
// with and without it. Done at two pauses, since a mark that shows at the first one could still be
// lost when the panel comes back.
TEST_F(Form1Keyboard, NextShowsItsFocusAtEveryPauseWithoutTabBeingPressed)
{
    WindowSession session;
    Form1& form = session.form;
    const auto picture = [](QWidget* button) { return button->grab().toImage(); };
    const auto expectCue = [&] {
        ASSERT_EQ(QApplication::focusWidget(), form.Command2());
        const QImage nextFocused = picture(form.Command2());
        const QImage abort = picture(form.Command3());
        // Moved with a reason other than Tab, so that the keyboard's use is not what makes the
        // mark appear.
        form.Command3()->setFocus(Qt::OtherFocusReason);
        EXPECT_NE(picture(form.Command2()), nextFocused) << "Next is marked";
        EXPECT_NE(picture(form.Command3()), abort) << "the mark moves with the focus";
        // Puts the focus back where the pause had it. The picture must then be the earlier one
        // again, which rules out a change with another cause.
        form.Command2()->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(picture(form.Command2()), nextFocused);
    };
    session.platform.atPause(1, [&] {
        expectCue();
        post([&] { clickButton(form.Command2()); });
    });
    session.platform.atPause(2, [&] {
        expectCue();
        post([&] { clickButton(form.Command3()); });
    });
    EXPECT_EQ(session.runAndPressRun(), 0);
}

TEST_F(Form1Keyboard, APauseAnsweredAtOnceWithReturnLeavesTheFocusOnNextWithoutPassingThroughRun)
{
    WindowSession session;
    Form1& form = session.form;
    // Filled at the first pause and read at the second, so they are declared outside both
    // callbacks.
    std::unique_ptr<FocusCounter> run;
    std::unique_ptr<FocusCounter> next;
    session.platform.atPause(1, [&] {
        EXPECT_EQ(QApplication::focusWidget(), form.Command2());
        // Created once Next already has the focus, so the counts cover just the way from this
        // pause to the next.
        run = std::make_unique<FocusCounter>(form.Command1());
        next = std::make_unique<FocusCounter>(form.Command2());
        // As the quickest user: the key's press and release waiting together.
        QCoreApplication::postEvent(form.Command2(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier,
                                                                   QStringLiteral("\r")));
        QCoreApplication::postEvent(form.Command2(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier,
                                                                   QStringLiteral("\r")));
    });
    session.platform.atPause(2, [&] {
        EXPECT_EQ(run->focusIns, 0) << "the focus passed through Run";
        EXPECT_EQ(QApplication::focusWidget(), form.Command2());
        // Anew, which a screen reader hears of: a focus kept by the hidden button would tell nothing.
        EXPECT_EQ(next->focusIns, 1) << "Next took the focus again";
        post([&] { clickButton(form.Command3()); });
    });
    EXPECT_EQ(session.runAndPressRun(), 0);
    EXPECT_EQ(session.platform.pauses(), 2);
}

// At a pause the focus is the user's once Next has had it: Tab and Shift+Tab reach Abort and the
// number box and stay there, pass after pass, and Return on Abort ends the program.
TEST_F(Form1Keyboard, TabAtAPauseReachesAbortAndTheNumberBoxAndReturnOnAbortEnds)
{
    WindowSession session;
    Form1& form = session.form;
    // Follows the focus as it is at that moment; a pause that pulled it back to Next would send
    // the key to the wrong widget and the next step would notice.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
    };
    // Each step from a pass of the pause's own wait, with passes between it and the next.
    std::vector<std::function<void()>> steps = {
        [&] {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
            EXPECT_EQ(QApplication::focusWidget(), form.Command2()) << "Next has it as the pause begins";
            press(Qt::Key_Tab);
        },
        [&] {
            EXPECT_EQ(QApplication::focusWidget(), form.Command3()) << "Tab from Next";
            press(Qt::Key_Tab);
        },
        [&] {
            EXPECT_EQ(QApplication::focusWidget(), form.Text1()) << "Tab from Abort";
            press(Qt::Key_Tab);
        },
        [&] {
            EXPECT_EQ(QApplication::focusWidget(), form.Command2()) << "Tab from the number box";
            press(Qt::Key_Tab, Qt::ShiftModifier);
        },
        [&] {
            EXPECT_EQ(QApplication::focusWidget(), form.Text1()) << "Shift+Tab from Next";
            press(Qt::Key_Tab, Qt::ShiftModifier);
        },
        [&] {
            EXPECT_EQ(QApplication::focusWidget(), form.Command3()) << "Shift+Tab from the number box";
            press(Qt::Key_Return);
        },
    };
    // Posted as the window system's events come: the wait that runs the step goes on at once.
    const auto soon = [](std::function<void()> action) {
        post([action = std::move(action)] {
            action();
            QAbstractEventDispatcher::instance()->wakeUp();
        });
    };
    std::size_t step = 0;
    std::int64_t waitsAfterStep = 0;
    // Runs one step, then posts itself again until the pause has waited twice more, then runs the
    // next. If a step ends at a count of 5, the following one starts at 7 or later. It is a
    // std::function so that it can name itself, and it must outlive session.run(), as the posted
    // copies refer to this scope.
    std::function<void()> poll = [&] {
        if (session.program.ended())
            return;
        // On only once the pause has waited twice more: a pass that took the focus back would
        // have done so by then.
        if (session.qt.waitCount() < waitsAfterStep + 2)
            return soon(poll);
        // The last key was Return on Abort. Nothing more is posted, and the end of the program is
        // left to that key.
        if (step == steps.size())
            return;
        // The wait count is read after the step, so waits made inside it, such as the first one's
        // for an active window, do not pass for the pause's own.
        steps[step++]();
        waitsAfterStep = session.qt.waitCount();
        soon(poll);
    };
    session.platform.atPause(1, [&] { soon(poll); });
    // Reached if Abort failed to end the search. Quitting here turns what could be a hang into a
    // failure.
    session.platform.atOtherPauses([&](int pattern) {
        ADD_FAILURE() << "pause " << pattern << ": Return on Abort went on to the next pattern";
        form.m2()->trigger();
    });
    EXPECT_EQ(session.runAndPressRun(), 0);
    EXPECT_TRUE(session.program.ended());
    EXPECT_EQ(session.platform.pauses(), 1);
}

using Form1Wiring = QtTest;

TEST_F(Form1Wiring, SizeItemsSetTheCellSize)
{
    struct Case {
        std::function<QAction*(const Form1&)> item;
        int size;
    };
    const Case cases[] = {
        {[](const Form1& f) { return f.m11(); }, 20},
        {[](const Form1& f) { return f.m12(); }, 30},
        {[](const Form1& f) { return f.m13(); }, 40},
        {[](const Form1& f) { return f.m14(); }, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // A session for each item, so that no size is left over from the one before.
        WindowSession session;
        // Set to a value that no item stands for; otherwise an item that did nothing could pass
        // because its size was there already.
        session.program.state.CellSize = 0;
        c.item(session.form)->trigger();
        EXPECT_EQ(session.program.state.CellSize, c.size);
        EXPECT_FALSE(session.program.ended());
    }
}

TEST_F(Form1Wiring, NextSetsTheNextFlag)
{
    WindowSession session;
    // Next is disabled while the panel is hidden, and click() does nothing on a disabled button.
    session.form.Frame1()->show();
    session.form.Command2()->click();
    EXPECT_EQ(session.program.state.NextFlag, 1);
}

// Next and Abort act only while the panel shows: neither a click nor an assistive tool's press can
// reach them while it is hidden, before the first pause or between two. An accessible press clicks
// the button a moment later (QAbstractButton::animateClick, a tenth of a second), so what it did is
// waited for, and what it must not do is looked for after ten times that.
TEST_F(Form1Wiring, PanelControlsActOnlyWhileThePanelShows)
{
    // A way of pressing a button. Both must obey the panel, and they take different paths: click()
    // acts at once, while the accessible action acts after a delay.
    struct Press {
        const char* name;
        std::function<void(QAbstractButton*)> press;
    };
    const Press presses[] = {
        {"click", [](QAbstractButton* b) { b->click(); }},
        {"accessible press",
         [](QAbstractButton* b) {
             QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(b);
             ASSERT_NE(accessible, nullptr);
             ASSERT_NE(accessible->actionInterface(), nullptr);
             accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
         }},
    };
    // The tenth of a second that an accessible press takes. From it come the 1000 ms waited to see
    // that nothing happens and the limit of 10 seconds for something that should.
    constexpr int kClickDelayMs = 100;
    for (const Press& p : presses) {
        SCOPED_TRACE(p.name);
        WindowSession session;
        Form1& form = session.form;
        form.show();
        const QList<QWidget*> controls = {form.Command2(), form.Command3(), form.Text1()};
        // Checks the hidden state from both sides, the widget's own and the one told to assistive
        // tools, then presses both buttons and looks for effects. It expects NextFlag to be 0 on
        // entry.
        const auto checkHidden = [&](const char* when) {
            SCOPED_TRACE(when);
            for (QWidget* control : controls) {
                EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
                ASSERT_NE(accessible, nullptr);
                EXPECT_TRUE(accessible->state().disabled) << control->objectName().toStdString();
            }
            p.press(form.Command2());
            p.press(form.Command3());
            // A fixed wait, since there is no event to wait for when the right outcome is that
            // nothing happens.
            QTest::qWait(10 * kClickDelayMs);
            EXPECT_EQ(session.program.state.NextFlag, 0);
            EXPECT_FALSE(session.program.ended());
        };
        checkHidden("before the first pause");

        form.Frame1()->show();
        for (QWidget* control : controls)
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        p.press(form.Command2());
        // Returns as soon as the flag is set, so the long limit costs time only when the test
        // fails.
        EXPECT_TRUE(QTest::qWaitFor([&] { return session.program.state.NextFlag == 1; }, 100 * kClickDelayMs))
            << "Next while the panel shows";
        // No search is running here to use up the flag, so it is cleared by hand for the check
        // that follows.
        session.program.state.NextFlag = 0;

        form.Frame1()->hide();
        checkHidden("between two pauses");

        form.Frame1()->show();
        // Abort comes last because it ends the session's program, after which the other checks
        // would mean nothing.
        p.press(form.Command3());
        EXPECT_TRUE(QTest::qWaitFor([&] { return session.program.ended(); }, 100 * kClickDelayMs))
            << "Abort while the panel shows";
    }
}

TEST_F(Form1Wiring, QuitAbortAndClosingTheWindowEndTheProgramWithStatusZero)
{
    const std::pair<const char*, std::function<void(Form1&)>> cases[] = {
        {"m2 Quit", [](Form1& f) { f.m2()->trigger(); }},
        {"Command3 Abort",
         [](Form1& f) {
             // Abort can be clicked only while the panel shows, so this case has to open it first.
             f.Frame1()->show();
             f.Command3()->click();
         }},
        {"window closed", [](Form1& f) { f.close(); }},
    };
    for (const auto& [name, act] : cases) {
        SCOPED_TRACE(name);
        // Ending is final for a session, so each way out gets a program that is still running.
        WindowSession session;
        session.form.show();
        act(session.form);
        EXPECT_TRUE(session.program.ended());
        EXPECT_EQ(session.program.exitStatus(), 0);
        EXPECT_FALSE(session.form.isVisible());
    }
}

// Uses a bare Form1 in place of a WindowSession, so Quit and Run have no program behind them.
// Pressing them must neither crash nor keep the window from closing afterwards.
TEST_F(Form1Wiring, WindowIsInertUntilAProgramIsAttached)
{
    Form1 form;
    form.show();
    form.m2()->trigger();
    form.Command1()->click();
    form.close();
    EXPECT_FALSE(form.isVisible()); // closed as any window closes, and nothing else happened
}

} // namespace
