// Tests of the list of tilings found: piece outlines, the list's rows against the catalog, its window, the sheet.
#include "RenderedSvg.h"
#include "WindowSession.h"

#include "app/Form1Events.h"
#include "app/qt/PictureFiles.h"
#include "app/qt/PictureMenu.h"
#include "app/qt/TilingList.h"
#include "app/qt/TilingPicture.h"
#include "reference/PatternGrids.h"
#include "search/Tilings.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <vector>

namespace {

// The boards of the shipped file's first patterns, in the order the search finds them.
std::vector<PieceGrid> shippedPatterns(std::int64_t count)
{
    // The session exists only to load the file's data into a program state for the search to read.
    // The expectations record a failure without stopping, so a short result is still returned and
    // the caller has to check its size.
    WindowSession session;
    Form1Events::load(session.program);
    EXPECT_FALSE(session.program.ended());
    std::string failure;
    std::vector<PieceGrid> patterns = referencePatternGrids(session.program.state, count, &failure);
    EXPECT_EQ(failure, "");
    return patterns;
}

// Runs action from the loop the program is in, as keys come from the keyboard.
void postKeys(std::function<void()> action)
{
    // The wake-up comes after the action, so that a loop blocked waiting for events returns and
    // looks at its state again even when the action itself left no event behind.
    post([action = std::move(action)] {
        action();
        QAbstractEventDispatcher::instance()->wakeUp();
    });
}

// The search for the thousand patterns runs once, at the first call, and later callers share the
// result by reference. The vector lives until the process ends, so references into it stay valid
// across tests.
const std::vector<PieceGrid>& firstThousand()
{
    static const std::vector<PieceGrid> patterns = shippedPatterns(1000);
    return patterns;
}

// upTo is a total, not an increment: adding goes on from the catalog's own count. With 316
// patterns in it, upTo = 317 adds just pattern 317, and a total already reached adds nothing. It
// must not pass 1000, because the index into the shared vector is not checked.
void addPatterns(TilingCatalog& catalog, int upTo)
{
    for (int p = catalog.patternCount() + 1; p <= upTo; ++p)
        catalog.add(p, firstThousand()[static_cast<std::size_t>(p - 1)]);
}

// Forces the alpha byte to 255, so that a comparison with a piece's colour depends on red, green
// and blue alone.
QRgb opaque(QRgb pixel)
{
    return pixel | 0xff000000u;
}

// Every cell of a board drawn at topLeft, cellSize pixels a cell, shows its piece's colour at its
// centre.
bool boardShown(const QImage& image, const PieceGrid& grid, QPointF topLeft, double cellSize, std::string& where)
{
    // Cells count from 1, so the centre of cell x lies at (x - 0.5) * cellSize from the board's
    // left edge: at 10 pixels a cell, cell 3 is sampled at 25. A centre outside the image counts
    // as a mismatch and is never read. The first mismatch ends the search, and where is written
    // only then.
    for (int y = 1; y <= PieceGrid::kRows; ++y) {
        for (int x = 1; x <= PieceGrid::kColumns; ++x) {
            const QPoint centre = (topLeft + QPointF((x - 0.5) * cellSize, (y - 0.5) * cellSize)).toPoint();
            if (!image.rect().contains(centre) || opaque(image.pixel(centre)) != cellColor(grid.at(x, y))) {
                where = "cell (" + std::to_string(x) + ", " + std::to_string(y) + ")";
                return false;
            }
        }
    }
    return true;
}

TEST(TilingOutlines, EachPiecesOutlineEnclosesExactlyItsCellsWithOnlyItsCorners)
{
    const std::vector<PieceGrid>& patterns = firstThousand();
    ASSERT_EQ(patterns.size(), 1000u);
    // Indexes from 0, so these are patterns 1, 149, 317 and 1000.
    for (const std::size_t p : {std::size_t(0), std::size_t(148), std::size_t(316), std::size_t(999)}) {
        SCOPED_TRACE("pattern " + std::to_string(p + 1));
        const PieceGrid& grid = patterns[p];
        for (int piece = 1; piece <= kPieceCount; ++piece) {
            SCOPED_TRACE("piece " + std::to_string(piece));
            const std::vector<QPolygon> outlines = pieceOutlines(grid, piece);
            // This has to stop the test on failure, since front() below needs an outline to exist.
            ASSERT_EQ(outlines.size(), 1u) << "a pentomino is one piece with no hole";
            QPainterPath path;
            path.addPolygon(QPolygonF(outlines.front()));
            path.closeSubpath();
            int cells = 0;
            for (int y = 1; y <= PieceGrid::kRows; ++y)
                for (int x = 1; x <= PieceGrid::kColumns; ++x) {
                    // Counting the cells guards the comparison below: with a grid that lacked the
                    // piece, an outline enclosing nothing would agree with it at each point.
                    cells += grid.at(x, y) == piece;
                    // Outline points are in cell units, cell (x, y) covering x - 1 to x and y - 1
                    // to y. Sampling at the middle of a cell keeps the point off the edges, where
                    // inside and outside would be ambiguous.
                    EXPECT_EQ(path.contains(QPointF(x - 0.5, y - 0.5)), grid.at(x, y) == piece) << x << ", " << y;
                }
            EXPECT_EQ(cells, 5);
            // Each point turns a corner.
            const QPolygon& o = outlines.front();
            // The neighbours wrap round, adding the size before the remainder so that point 0
            // looks back to the last one. The cross product is 0 when the two edges lie on one
            // line: (1,0) then (1,0) gives 0, while (2,0) then (0,1) gives 2. A first point
            // repeated at the end would also give 0, so the outline must leave its closing
            // implicit.
            for (int i = 0; i < o.size(); ++i) {
                const QPoint in = o[i] - o[(i + o.size() - 1) % o.size()];
                const QPoint out = o[(i + 1) % o.size()] - o[i];
                EXPECT_NE(in.x() * out.y() - in.y() * out.x(), 0) << "point " << i;
            }
            // The straight bar has the fewest corners, 4, and the cross the most, 12.
            EXPECT_GE(o.size(), 4);
            EXPECT_LE(o.size(), 12);
        }
    }
    // A number that no cell holds gives an empty list rather than an empty polygon.
    EXPECT_TRUE(pieceOutlines(patterns[0], 13).empty());
}

TEST(TilingListModel, RowsFollowTheCatalogWithEachImageAsItComes)
{
    TilingCatalog catalog;
    TilingListModel model(catalog);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_EQ(model.rowCount(), 0);

    addPatterns(catalog, 316);
    model.refresh();
    ASSERT_EQ(model.rowCount(), 316);
    // All 316 rows have to arrive in a single insertion, not one signal a row.
    EXPECT_EQ(inserted.size(), 1);
    // No pattern up to 316 is an image of an earlier one, so a row is still the pattern's number
    // less 1. This is what lets the tests find tiling 149 at row 148.
    EXPECT_EQ(model.data(model.index(148), Qt::DisplayRole).toString(), QStringLiteral("149"));
    EXPECT_EQ(changed.size(), 0);

    // Pattern 317 is the top-bottom mirror of 149: no new row, and row 149's text grows.
    addPatterns(catalog, 317);
    model.refresh();
    EXPECT_EQ(model.rowCount(), 316);
    // The spy gathers signals from its creation on, so one in total means that the first refresh
    // sent none and this one sent exactly one. The first argument of dataChanged is the top left
    // index, which names the changed row.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.front().front().value<QModelIndex>().row(), 148);
    EXPECT_EQ(model.data(model.index(148), Qt::DisplayRole).toString(), QStringLiteral("149、317 上下反転"));
    EXPECT_EQ(model.data(model.index(148), Qt::AccessibleTextRole).toString(), QStringLiteral("149、317 上下反転"));

    addPatterns(catalog, 1000);
    model.refresh();
    EXPECT_EQ(model.rowCount(), catalog.distinctCount());
    // From pattern 317 on a row number no longer follows from a pattern number, so each row is
    // compared with the catalog's entry at the same position.
    for (int row = 0; row < model.rowCount(); ++row) {
        const DistinctTiling& tiling = catalog.tilings()[static_cast<std::size_t>(row)];
        EXPECT_EQ(model.data(model.index(row), Qt::DisplayRole).toString(), tilingNumbers(tiling)) << row;
        EXPECT_EQ(model.tiling(model.index(row))->firstPattern, tiling.firstPattern);
    }
    // One past the last row: the model must answer with an empty value instead of reading beyond
    // the catalog.
    EXPECT_EQ(model.data(model.index(model.rowCount()), Qt::DisplayRole), QVariant());

    // A new Run: the catalog made anew.
    catalog.clear();
    // Clearing put the count back to 0, so this adds patterns 1 to 3. The model now holds more
    // rows than the catalog has tilings, and a refresh that only appended rows would keep the old
    // ones.
    addPatterns(catalog, 3);
    model.refresh();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("1"));
}

TEST(TilingWords, ATilingsNumbersAndEachImagesRelation)
{
    DistinctTiling tiling;
    tiling.firstPattern = 149;
    EXPECT_EQ(tilingNumbers(tiling), QStringLiteral("149"));
    tiling.images = {{317, TilingRelation::MirrorTopBottom},
                     {5001, TilingRelation::MirrorLeftRight},
                     {5002, TilingRelation::HalfTurn}};
    EXPECT_EQ(tilingNumbers(tiling), QStringLiteral("149、317 上下反転、5001 左右反転、5002 180°回転"));
}

// Stands in for the save dialog: it records each question and hands out the prepared answers from
// the front, one a question. With none left it returns no answer, so an unexpected question does
// not block the test but shows in the count of questions.
struct ScriptedDialog {
    std::vector<SaveQuestion> questions;
    std::vector<SaveAnswer> answers;
    SaveDialog dialog()
    {
        // The function holds a pointer to this object, so the object must stay where it is and
        // outlive whoever calls the function.
        return [this](QWidget&, const SaveQuestion& question) -> std::optional<SaveAnswer> {
            questions.push_back(question);
            if (answers.empty())
                return std::nullopt;
            SaveAnswer answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
    }
};

// Gives each test its own folder, catalog and saver, with the save dialog and the messages
// replaced so that nothing waits for a user.
class TilingListWindowTest : public QtTest {
protected:
    void SetUp() override
    {
        QtTest::SetUp();
        // The base class fails a test at its end for any Qt warning not allowed beforehand.
        allowQtWarning(kOffscreenSizeHintWarning);
        ASSERT_TRUE(folder.isValid());
        saver.setDialog(dialog.dialog());
        saver.setMessageShow([this](QWidget&, const QString&, const QString& text) { messages.push_back(text); });
        // An image left by an earlier test could otherwise pass for the one a test copies.
        QGuiApplication::clipboard()->clear();
    }
    QString file(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    // The order matters: the saver's callbacks point at dialog and messages, and members are
    // destroyed last to first, so the saver goes before what it calls. Windows are locals of the
    // tests and go before saver and catalog, which they are given.
    QTemporaryDir folder;
    ScriptedDialog dialog;
    std::vector<QString> messages;
    PictureSaver saver;
    TilingCatalog catalog;
};

// Closed, the window does not look at the catalog; shown, it lists what was found, and grows while
// it shows.
TEST_F(TilingListWindowTest, ClosedItCostsNothingShownItListsAndGrows)
{
    TilingListWindow window(catalog, saver);
    addPatterns(catalog, 300);
    window.catalogChanged();
    EXPECT_EQ(window.model()->rowCount(), 0) << "nothing looked at while closed";
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.model()->rowCount(), 300);
    EXPECT_EQ(window.list()->currentIndex().row(), 0) << "the first one chosen";
    EXPECT_EQ(window.numbers()->text(), QStringLiteral("1"));
    // Tiling 149 is chosen because its image, pattern 317, is among the patterns added next. The
    // label has to change although the selection does not.
    window.list()->setCurrentIndex(window.model()->index(148));
    addPatterns(catalog, 320);
    window.catalogChanged();
    EXPECT_EQ(window.model()->rowCount(), catalog.distinctCount());
    EXPECT_EQ(window.numbers()->text(), QStringLiteral("149、317 上下反転")) << "the chosen one's new image shows";

    // The old count is kept because the hidden model must go on reporting it, even after the
    // catalog has been emptied and filled with two other entries.
    const int rows = window.model()->rowCount();
    window.hide();
    catalog.clear();
    window.catalogReset();
    addPatterns(catalog, 2);
    window.catalogChanged();
    EXPECT_EQ(window.model()->rowCount(), rows) << "nothing looked at while closed";
    window.show();
    EXPECT_EQ(window.model()->rowCount(), 2) << "a new Run's tilings once shown again";
}

// The keyboard as in any list: the list has the focus, Down chooses the next, Tab goes on to the
// buttons; a screen reader hears each entry by its numbers.
TEST_F(TilingListWindowTest, KeyboardAndScreenReaderAsInAnyList)
{
    addPatterns(catalog, 317);
    TilingListWindow window(catalog, saver);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.list()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), window.list());
    // The first row is already chosen when the window shows, so 148 steps down end on row 148.
    // Return must then leave the choice where it is.
    for (int i = 0; i < 148; ++i)
        QTest::keyClick(window.list(), Qt::Key_Down);
    QTest::keyClick(window.list(), Qt::Key_Return);
    EXPECT_EQ(window.list()->currentIndex().row(), 148);
    EXPECT_EQ(window.numbers()->text(), QStringLiteral("149、317 上下反転"));
    EXPECT_EQ(window.view()->accessibleDescription(), QStringLiteral("149、317 上下反転"));

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window.list());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->childCount(), window.model()->rowCount());
    // The list has one column, so a child's index is its row.
    QAccessibleInterface* entry = list->child(148);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(QAccessible::Name), QStringLiteral("149、317 上下反転"));
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(window.view());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->role(), QAccessible::Graphic);
    EXPECT_EQ(view->text(QAccessible::Name), QStringLiteral("選んだ敷き詰め"));
    EXPECT_EQ(view->text(QAccessible::Description), QStringLiteral("149、317 上下反転"));

    std::vector<QWidget*> stops;
    // Each key goes to whatever holds the focus at that moment, so the loop walks the whole chain:
    // three buttons, then the fourth Tab returns to the list.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(stops,
              (std::vector<QWidget*>{window.saveButton(), window.copyButton(), window.sheetButton(), window.list()}));
}

// The chosen tiling by the window's Save and Copy keys, as its own picture: PNG, SVG, clipboard.
TEST_F(TilingListWindowTest, TheChosenTilingSavedAndCopiedAsItsPicture)
{
    addPatterns(catalog, 317);
    TilingListWindow window(catalog, saver);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.list()->setCurrentIndex(window.model()->index(148));
    window.list()->setFocus(Qt::TabFocusReason);
    // Both answers name the PNG type, but the second file ends in .svg and is read as SVG below:
    // the ending of the name wins over the chosen type.
    dialog.answers = {SaveAnswer{file("one.png"), PictureType::Png}, SaveAnswer{file("one.svg"), PictureType::Png}};
    QTest::keyClick(window.list(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(window.list(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(window.list(), Qt::Key_C, Qt::ControlModifier);
    // Three keys but two questions: copying asks for no file.
    ASSERT_EQ(dialog.questions.size(), 2u);
    EXPECT_EQ(dialog.questions[0].name, QStringLiteral("itanarabe-0149.png"));
    EXPECT_TRUE(messages.empty());

    const DistinctTiling& tiling = catalog.tilings()[148];
    const QImage expected = tilingPicture(tiling, TilingListWindow::kSavedCellPixels, 1.0).pixels();
    const QImage png(file("one.png"));
    // Both sides go to one format without alpha, so that only the visible colours are compared.
    EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
    const double cell = TilingListWindow::kSavedCellPixels;
    const QPointF board(2, 2); // the frame's width at that size
    std::string where;
    EXPECT_TRUE(boardShown(png, tiling.grid, board, cell, where)) << where;
    const QImage svg = rendered(file("one.svg"), expected.size());
    EXPECT_TRUE(boardShown(svg, tiling.grid, board, cell, where)) << where;
    EXPECT_EQ(svg, expected.convertToFormat(QImage::Format_RGB32)) << "whole cells: no edge is blurred";
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
              expected.convertToFormat(QImage::Format_RGB32));
}

// Every tiling of the first thousand patterns on one sheet, as PNG and SVG: each board in its
// place, in the order found, with its numbers beneath.
TEST_F(TilingListWindowTest, TheSheetOfManyTilingsShowsEachBoardInOrderWithItsNumbers)
{
    addPatterns(catalog, 1000);
    TilingListWindow window(catalog, saver);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The second name has no ending, and the test later opens all.svg: here the chosen type has to
    // supply the ending.
    dialog.answers = {SaveAnswer{file("all.png"), PictureType::Png}, SaveAnswer{file("all"), PictureType::Svg}};
    clickButton(window.sheetButton());
    clickButton(window.sheetButton());
    ASSERT_EQ(dialog.questions.size(), 2u);
    EXPECT_EQ(dialog.questions[0].name, QStringLiteral("itanarabe-tilings.png"));
    EXPECT_TRUE(messages.empty());

    // The layout measures in cells, so its sizes and positions are multiplied by the pixels of a
    // cell. The picture's size is rounded up, so that a fraction of a pixel at the edge still gets
    // a whole one.
    const SheetLayout layout(catalog.distinctCount());
    const QImage png(file("all.png"));
    const QSize size(static_cast<int>(std::ceil(layout.size().width() * SheetLayout::kCellPixels)),
                     static_cast<int>(std::ceil(layout.size().height() * SheetLayout::kCellPixels)));
    ASSERT_EQ(png.size(), size);
    const QImage svg = rendered(file("all.svg"), size);
    const double cell = SheetLayout::kCellPixels;
    for (int i = 0; i < catalog.distinctCount(); ++i) {
        const DistinctTiling& tiling = catalog.tilings()[static_cast<std::size_t>(i)];
        const QPointF at = layout.boardAt(i) * cell;
        std::string where;
        ASSERT_TRUE(boardShown(png, tiling.grid, at, cell, where)) << "PNG, tiling " << i + 1 << ": " << where;
        ASSERT_TRUE(boardShown(svg, tiling.grid, at, cell, where)) << "SVG, tiling " << i + 1 << ": " << where;
        // Ink below the board, where its numbers are.
        const QRect numbers =
            QRectF(at + QPointF(0, (PieceGrid::kRows + 0.3) * cell), QSizeF(PieceGrid::kColumns * cell, 2.4 * cell))
                .toRect();
        // The band searched starts 0.3 of a cell beneath the last row and is 2.4 cells high, so at
        // 10 pixels a cell it runs from 3 to 27 pixels below the board. One pixel darker than mid
        // grey is enough, and the loops end there.
        for (const QImage* image : {&png, &svg}) {
            bool ink = false;
            for (int y = numbers.top(); y <= numbers.bottom() && !ink; ++y)
                for (int x = numbers.left(); x <= numbers.right() && !ink; ++x)
                    ink = qGray(image->pixel(x, y)) < 128;
            EXPECT_TRUE(ink) << (image == &png ? "PNG" : "SVG") << ", tiling " << i + 1 << ": no numbers";
        }
    }
    // Text with the numbers, as the sheet's file holds it.
    QFile text(file("all.svg"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QByteArray svgText = text.readAll();
    // On the sheet the numbers stand side by side without the words for their relation, unlike in
    // the list.
    EXPECT_TRUE(svgText.contains(">149 317"));
}

} // namespace

namespace {

// The real window: Ctrl+L at the first pattern opens the list beside it, which then grows with
// every pattern while it shows and stands still while it is closed; each row against the run's
// catalog.
TEST_F(TilingListWindowTest, TheWindowsListFollowsTheRunWhileItShows)
{
    allowQtWarning("This plugin does not support raise()");
    WindowSession session;
    Form1& form = session.form;
    PictureMenu& menu = *form.pictureMenu();
    // An assertion that fails in here leaves only this lambda, and the run goes on. The size is
    // asserted first because the loop indexes the model by the catalog's count.
    const auto rowsMatch = [&](const char* when) {
        SCOPED_TRACE(when);
        TilingListWindow* list = menu.listWindow();
        ASSERT_NE(list, nullptr);
        // Hides the fixture's catalog on purpose of the comparison: the rows must match the
        // tilings of the running form, and the fixture's own catalog stays empty in this test.
        const TilingCatalog& catalog = form.tilings();
        ASSERT_EQ(list->model()->rowCount(), catalog.distinctCount());
        for (int row = 0; row < catalog.distinctCount(); ++row)
            EXPECT_EQ(list->model()->data(list->model()->index(row), Qt::DisplayRole).toString(),
                      tilingNumbers(catalog.tilings()[static_cast<std::size_t>(row)]));
    };
    // No row count is negative, so the check at pattern 316 fails if the step at pattern 200 never
    // ran.
    int closedRows = -1;
    session.platform.atPause(1, [&] {
        // The pause's action runs just before the platform starts waiting, so the keys are posted
        // to arrive while it waits, as a user's would.
        postKeys([&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
            ASSERT_NE(menu.listWindow(), nullptr);
            EXPECT_TRUE(menu.listWindow()->isVisible());
            EXPECT_EQ(menu.listWindow()->model()->rowCount(), 1);
            EXPECT_EQ(menu.listWindow()->numbers()->text(), QStringLiteral("1"));
            EXPECT_TRUE(form.Frame1()->isVisible()) << "the pause goes on";
            // Ends this pause, so that the search goes on to the next pattern.
            clickButton(form.Command2());
        });
    });
    // Called for each pause without an action of its own, here from the second on. The number is
    // captured by value because the parameter is gone by the time the posted action runs.
    session.platform.atOtherPauses([&](int pattern) {
        post([&, pattern] {
            if (pattern == 200) {
                rowsMatch("at pattern 200");
                menu.listWindow()->close();
                closedRows = menu.listWindow()->model()->rowCount();
            } else if (pattern == 316) {
                EXPECT_EQ(menu.listWindow()->model()->rowCount(), closedRows) << "closed, it looked at nothing";
                menu.showList();
                rowsMatch("shown again at pattern 316");
            } else if (pattern == 317) {
                rowsMatch("at pattern 317");
                EXPECT_EQ(menu.listWindow()->model()->data(menu.listWindow()->model()->index(148), Qt::DisplayRole),
                          QStringLiteral("149、317 上下反転"));
                // Quits at this pattern, so the button that continues the search is not clicked.
                // The final count of 317 confirms that the run ended here.
                form.m2()->trigger();
                return;
            }
            clickButton(form.Command2());
        });
    });
    EXPECT_EQ(session.runAndPressRun(), 0);
    EXPECT_EQ(session.program.state.PatternCount, 317);
}

} // namespace
