// Tests of the menu 「画像」: the board's picture saved as PNG and SVG and copied, at every moment, and its failures.
#include "RenderedSvg.h"
#include "WindowSession.h"

#include "app/qt/BoardPicture.h"
#include "app/qt/Canvas.h"
#include "app/qt/PictureFiles.h"
#include "app/qt/PictureMenu.h"
#include "app/qt/SpeedMenu.h"
#include "draw/BoardDrawing.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// The file dialog as the tests answer it: each question kept, each answer given in turn.
struct ScriptedDialog {
    // What was asked, in order, so a test can check the title, folder, name and type offered to
    // the user after the keys were pressed.
    std::vector<SaveQuestion> questions;
    // Answers still to be given, the front one next; an empty optional stands for a dialog the
    // user cancelled.
    std::vector<std::optional<SaveAnswer>> answers;

    SaveDialog dialog()
    {
        // The closure keeps a pointer to this object, so the object must stay in place for as long
        // as the dialog may be asked. Answers can still be replaced between questions, since they
        // are read at the call.
        return [this](QWidget&, const SaveQuestion& question) -> std::optional<SaveAnswer> {
            questions.push_back(question);
            // An unexpected question fails the test but is answered as a cancel, so the program
            // goes on instead of popping from an empty vector.
            if (answers.empty()) {
                ADD_FAILURE() << "the dialog was asked once more than the test expected";
                return std::nullopt;
            }
            std::optional<SaveAnswer> answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
    }
};

// Stands in for the message box: it keeps the text, drops the title and returns at once, so no
// modal box blocks the test.
struct Messages {
    std::vector<QString> texts;
    MessageShow show()
    {
        return [this](QWidget&, const QString&, const QString& text) { texts.push_back(text); };
    }
};

// The pixels of a logical rectangle of the canvas, as the canvas maps them.
QRect canvasArea(const QImage& canvas, float x1, float y1, float x2, float y2)
{
    // The mapping is built from the image's own size, so the result is in that image's pixels even
    // where they are not one to one with logical units.
    return CanvasMapping(canvas.size(), kCanvasWidth, kCanvasHeight, 0, 0).pixelArea(CanvasRect{x1, y1, x2, y2});
}

// The frame's outer rectangle as drawn at a cell size.
QRect frameArea(const QImage& canvas, int cellSize)
{
    // The board is 10 cells wide and 6 high with its corner at 100, 70; the margins take in the
    // frame's line. At size 50 the area runs from 98, 68 to 602, 373, at size 20 to 302, 193.
    return canvasArea(canvas, 98, 68, 100 + 10 * cellSize + 2, 70 + 6 * cellSize + 3);
}

// Brings images to one opaque format before they are compared, because QImage's equality also
// looks at the format and a PNG read back or a clipboard image may have another one.
QImage rgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// Pixels of drawn that differ from expected where expected has no edge between colours (a pixel
// with a neighbour of another colour): only antialiasing at the cells' edges may differ.
int differencesOffEdges(const QImage& expectedImage, const QImage& drawnImage)
{
    const QImage expected = rgb(expectedImage);
    const QImage drawn = rgb(drawnImage);
    // No count can be given for images of different sizes; -1 makes a comparison with 0 fail.
    if (expected.size() != drawn.size())
        return -1;
    int differences = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb want = expected.pixel(x, y);
            if (drawn.pixel(x, y) == want)
                continue;
            bool edge = false;
            // Only the four direct neighbours count. Those outside the image are skipped, so a
            // pixel on the image's border is not excused just for lying there.
            for (const QPoint d : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)}) {
                const QPoint n(x + d.x(), y + d.y());
                edge = edge || (expected.rect().contains(n) && expected.pixel(n) != want);
            }
            differences += edge ? 0 : 1;
        }
    }
    return differences;
}

bool sameImage(const QImage& a, const QImage& b)
{
    return rgb(a) == rgb(b);
}

// Typed where Qt sends a key: the window's shortcuts first, then the focused control.
void press(Form1& form, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // With no control focused the key goes to the form itself, where the shortcuts are still
    // found.
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target != nullptr ? target : &form, Qt::Key(key), modifiers);
}

// Runs action from the loop the program is in, as keys come from the keyboard.
void postKeys(std::function<void()> action)
{
    // The action may leave no new event behind, and a loop waiting for events could then sleep on;
    // the wake-up lets it return and see what the action changed.
    post([action = std::move(action)] {
        action();
        QAbstractEventDispatcher::instance()->wakeUp();
    });
}

// Gives each test its own temporary folder, removed with the fixture, and an empty clipboard.
class PictureMenuTest : public QtTest {
protected:
    void SetUp() override
    {
        QtTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        // The clipboard outlives a single test, so a picture copied by an earlier one could
        // otherwise make a later check pass.
        QGuiApplication::clipboard()->clear();
    }
    QString file(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    // Hidden and system files are listed so that a leftover temporary file shows up. Folders are
    // not, and the default order by name lets the result be compared with a fixed list.
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QTemporaryDir folder;
};

TEST_F(PictureMenuTest, TheMenuStandsBeforeQuitWithTheDesktopsSaveAndCopyKeys)
{
    Form1 form;
    PictureMenu& menu = *form.pictureMenu();
    const QList<QAction*> bar = form.menuBar()->actions();
    // Fatal, because the next check indexes the entry before the last.
    ASSERT_GE(bar.size(), 2);
    EXPECT_EQ(bar[bar.size() - 2], menu.m4()->menuAction());
    EXPECT_EQ(bar.back(), form.m2());
    EXPECT_EQ(menu.m4()->title(), QStringLiteral("画像"));
    const QList<QAction*> items = menu.m4()->actions();
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items[0], menu.m41());
    EXPECT_EQ(items[0]->text(), QStringLiteral("画像を保存..."));
    // The whole list of the platform's bindings is compared, not one key, since a desktop may give
    // Save or Copy several.
    EXPECT_EQ(items[0]->shortcuts(), QKeySequence::keyBindings(QKeySequence::Save));
    EXPECT_EQ(items[1], menu.m42());
    EXPECT_EQ(items[1]->text(), QStringLiteral("画像をコピー"));
    EXPECT_EQ(items[1]->shortcuts(), QKeySequence::keyBindings(QKeySequence::Copy));
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items[2], menu.m43());
    EXPECT_EQ(items[2]->text(), QStringLiteral("敷き詰め一覧"));
    EXPECT_EQ(items[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));

    // No key of the window's does two things.
    std::vector<std::pair<QKeySequence, QString>> keys;
    // Gathers the window's own actions, the menu bar's entries and the items one level below them.
    // An action reachable by two of these ways would be listed twice and clash with its own key.
    const QList<QAction*> own = form.actions();
    std::vector<QAction*> actions(own.begin(), own.end());
    for (QAction* bar : form.menuBar()->actions()) {
        actions.push_back(bar);
        if (bar->menu() != nullptr)
            for (QAction* item : bar->menu()->actions())
                actions.push_back(item);
    }
    for (QAction* action : actions)
        for (const QKeySequence& key : action->shortcuts())
            keys.emplace_back(key, action->objectName());
    // Compares each pair once; the object names kept beside the keys tell which two actions clash.
    for (std::size_t i = 0; i < keys.size(); ++i)
        for (std::size_t j = i + 1; j < keys.size(); ++j)
            EXPECT_NE(keys[i].first, keys[j].first)
                << keys[i].second.toStdString() << " and " << keys[j].second.toStdString() << " share "
                << keys[i].first.toString().toStdString();
}

TEST(PictureNames, TheNamesEndingOrElseTheDialogsTypeDecidesAndANameWithoutOneGetsIt)
{
    struct Case {
        const char* path;
        PictureType chosen;
        const char* written;
        PictureType type;
    };
    // A known ending wins over the type chosen, in either case of letters: board.png chosen as SVG
    // is written as PNG. An unknown ending keeps the name and takes the chosen type, so board.jpg
    // holds SVG. A bare trailing dot counts as no ending and is not doubled, and the dot in the
    // folder p.d is not taken for one.
    const Case cases[] = {
        {"/p/board.png", PictureType::Svg, "/p/board.png", PictureType::Png},
        {"/p/board.SVG", PictureType::Png, "/p/board.SVG", PictureType::Svg},
        {"/p/board", PictureType::Svg, "/p/board.svg", PictureType::Svg},
        {"/p/board", PictureType::Png, "/p/board.png", PictureType::Png},
        {"/p/board.", PictureType::Png, "/p/board.png", PictureType::Png},
        {"/p/board.jpg", PictureType::Svg, "/p/board.jpg", PictureType::Svg},
        {"/p.d/board", PictureType::Png, "/p.d/board.png", PictureType::Png},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const SaveAnswer settled = settledAnswer(SaveAnswer{QString::fromLatin1(c.path), c.chosen});
        EXPECT_EQ(settled.path, QString::fromLatin1(c.written));
        EXPECT_EQ(settled.type, c.type);
    }
}

TEST(PictureRectangles, AnImageDrawnAgainFromItsRectanglesIsTheSameAndEachPixelIsCoveredOnce)
{
    // The shapes are picked for the hard cases: the blue bar cuts into the red area and runs past
    // the bottom edge, where the painter clips it, the black square touches the top, and one white
    // pixel makes a hole in the red.
    QImage image(37, 23, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(QRect(2, 3, 30, 15), QColor(255, 0, 0));
    painter.fillRect(QRect(5, 5, 7, 20), QColor(0, 0, 150));
    painter.fillRect(QRect(20, 0, 3, 3), QColor(0, 0, 0));
    painter.fillRect(QRect(12, 10, 1, 1), QColor(255, 255, 255));
    painter.end();
    // A single pixel of its own colour in the last column and row, which a scan stopping one short
    // would lose. It is set after the painter has ended, as the image should not be changed
    // directly while painted on.
    image.setPixel(36, 22, qRgb(1, 2, 3));

    QImage again(image.size(), QImage::Format_RGB32);
    again.fill(Qt::white);
    // One counter per pixel, row by row: x 36, y 22 is entry 22 * 37 + 36 = 850, the last of 851.
    std::vector<int> covered(static_cast<std::size_t>(image.width() * image.height()), 0);
    for (const ColorRects& group : rectanglesOf(image, qRgb(255, 255, 255))) {
        EXPECT_NE(group.color, qRgb(255, 255, 255)) << "the background is not drawn again";
        for (const QRect& r : group.rects) {
            // Fatal, since a rectangle reaching outside the image would index past the counters.
            ASSERT_TRUE(image.rect().contains(r));
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    again.setPixel(x, y, group.color);
                    ++covered[static_cast<std::size_t>(y * image.width() + x)];
                }
        }
    }
    EXPECT_TRUE(sameImage(again, image));
    // The picture alone would not show overlapping rectangles of one colour; the counters do.
    // Background pixels, the hole included, must have 0 and others exactly 1.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            EXPECT_EQ(covered[static_cast<std::size_t>(y * image.width() + x)],
                      (image.pixel(x, y) | 0xff000000u) == qRgb(255, 255, 255) ? 0 : 1)
                << x << ", " << y;
}

// When the keys are pressed: before Run, while the search runs, while it is held by m36, or at the
// first pattern's pause.
enum class Moment { BeforeRun, Search, Held, Pause };

struct MomentCase {
    const char* name;
    Moment moment;
};

// GoogleTest finds this by the argument's type and prints the name instead of the struct's bytes.
void PrintTo(const MomentCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeptAtEveryMoment : public PictureMenuTest, public testing::WithParamInterface<MomentCase> {};

// Ctrl+S as PNG and again as SVG, then Ctrl+C, at one moment; after them the program goes on as
// it was: the search reaches its first pattern, a pause answers Next.
TEST_P(KeptAtEveryMoment, SaveAndCopyKeepTheBoardAsShownAndTheProgramGoesOn)
{
    const Moment moment = GetParam().moment;
    WindowSession session;
    Form1& form = session.form;
    ScriptedDialog dialog;
    // The second name has no ending on purpose: with SVG chosen it must arrive in the folder as
    // board.svg.
    dialog.answers = {SaveAnswer{file("board.png"), PictureType::Png}, SaveAnswer{file("board"), PictureType::Svg}};
    Messages messages;
    form.pictureMenu()->saver().setDialog(dialog.dialog());
    form.pictureMenu()->saver().setMessageShow(messages.show());
    // Set as the last step of keep. A fatal assertion there leaves only the lambda, and a callback
    // that never ran reports nothing, so the test checks this flag at the end.
    bool kept = false;

    const auto keep = [&] {
        // Shortcuts work only in the active window. The wait also comes before the pump count is
        // read, so that it cannot disturb the comparison made afterwards.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        EXPECT_EQ(form.Frame1()->isVisible(), moment == Moment::Pause);
        QWidget* focus = QApplication::focusWidget();
        const std::int64_t pumps = session.platform.pumps();
        const int patterns = session.program.state.PatternCount;
        // A deep copy, so drawing that follows cannot change what the saved pictures are compared
        // with.
        const QImage canvas = form.Picture1()->picture().copy();
        // Before Run there is no frame on the canvas, so a white picture of the frame's size at
        // cell size 50 is expected; otherwise the canvas cut to the frame.
        const QImage expected =
            moment == Moment::BeforeRun ? [&] {
                QImage blank(frameArea(canvas, 50).size(), QImage::Format_RGB32);
                blank.fill(Qt::white);
                return blank;
            }()
                                        : canvas.copy(frameArea(canvas, 50));

        press(form, Qt::Key_S, Qt::ControlModifier);
        press(form, Qt::Key_S, Qt::ControlModifier);
        press(form, Qt::Key_C, Qt::ControlModifier);

        // The streamed text is evaluated only when the check fails, so front is not called on an
        // empty list.
        EXPECT_TRUE(messages.texts.empty()) << messages.texts.front().toStdString();
        // Fatal, because both questions are indexed below.
        ASSERT_EQ(dialog.questions.size(), 2u);
        EXPECT_EQ(dialog.questions[0].title, QStringLiteral("画像を保存"));
        // At a pause the pattern's number, padded to four digits, is part of the name; elsewhere
        // there is no number to give.
        EXPECT_EQ(dialog.questions[0].name,
                  moment == Moment::Pause ? QStringLiteral("itanarabe-0001.png") : QStringLiteral("itanarabe.png"));
        EXPECT_EQ(dialog.questions[0].type, PictureType::Png);
        // The folder and the type last written offered again.
        EXPECT_EQ(QDir(dialog.questions[1].folder), QDir(folder.path()));
        EXPECT_EQ(dialog.questions[1].type, PictureType::Png);
        EXPECT_EQ(files(), QStringList({"board.png", "board.svg"})) << "nothing else left in the folder";

        const QImage png(file("board.png"));
        EXPECT_TRUE(sameImage(png, expected)) << "the PNG is the board's pixels";
        // The SVG is drawn at the size of the expected picture so that pixels can be compared one
        // to one.
        EXPECT_EQ(differencesOffEdges(expected, rendered(file("board.svg"), expected.size())), 0)
            << "the SVG drawn again is the board";
        EXPECT_TRUE(sameImage(QGuiApplication::clipboard()->image(), expected)) << "the clipboard holds the board";

        // Nothing of the program moved meanwhile.
        EXPECT_EQ(session.platform.pumps(), pumps);
        EXPECT_EQ(session.program.state.PatternCount, patterns);
        EXPECT_EQ(QApplication::focusWidget(), focus);
        EXPECT_EQ(form.Frame1()->isVisible(), moment == Moment::Pause);
        kept = true;
    };

    switch (moment) {
    case Moment::BeforeRun:
        // Run is not pressed in this case, so m2 has to end the program, or the loop would wait
        // on.
        postKeys([&] {
            keep();
            form.m2()->trigger();
        });
        break;
    case Moment::Search:
        session.platform.atPump(200, [&] { postKeys(keep); });
        break;
    case Moment::Held:
        // The first trigger of m36 holds the search and the second lets it go on. The keys are
        // posted, so they arrive once the program is already waiting in the hold.
        session.platform.atPump(200, [&] {
            form.speedMenu()->m36()->trigger();
            postKeys([&] {
                EXPECT_TRUE(session.qt.holding());
                keep();
                EXPECT_TRUE(session.qt.holding()) << "still held";
                form.speedMenu()->m36()->trigger();
            });
        });
        break;
    case Moment::Pause:
        // Next is clicked after the keys, so the search has to reach a second pause, which shows
        // that the first still answered.
        session.platform.atPause(1, [&] {
            postKeys([&] {
                keep();
                clickButton(form.Command2());
            });
        });
        break;
    }
    // The search comes to its pause as usual, or after Next to the next one.
    const int lastPause = moment == Moment::Pause ? 2 : 1;
    // Ends the program at the pause expected last: pattern 2 when pattern 1 was used for the keys,
    // otherwise pattern 1.
    session.platform.atOtherPauses([&](int pattern) {
        EXPECT_EQ(pattern, lastPause);
        post([&] { form.m2()->trigger(); });
    });
    EXPECT_EQ(moment == Moment::BeforeRun ? session.run() : session.runAndPressRun(), 0);
    EXPECT_TRUE(kept);
    if (moment != Moment::BeforeRun) {
        EXPECT_EQ(session.program.state.PatternCount, lastPause);
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, KeptAtEveryMoment,
                         testing::Values(MomentCase{"BeforeRun", Moment::BeforeRun},
                                         MomentCase{"Search", Moment::Search}, MomentCase{"Held", Moment::Held},
                                         MomentCase{"Pause", Moment::Pause}),
                         [](const testing::TestParamInfo<MomentCase>& info) { return std::string(info.param.name); });

// Before Run the picture is the board's place at the size chosen, blank; cells drawn after a
// change of size reach beyond the frame, and the picture takes them in.
TEST_F(PictureMenuTest, ThePictureIsTheFrameAndTheCellsAtTheSizesTheyWereDrawn)
{
    WindowSession session;
    Form1& form = session.form;
    PictureMenu& menu = *form.pictureMenu();
    bool checked = false;
    // Runs before the search starts, changes the size twice and then clicks Run itself, which is
    // why the test calls run and not runAndPressRun.
    postKeys([&] {
        form.m12()->trigger();
        const QImage canvas = form.Picture1()->picture().copy();
        const QImage blank = menu.boardPicture().pixels();
        EXPECT_EQ(blank.size(), frameArea(canvas, 30).size()) << "the frame's place at 30, blank";
        EXPECT_EQ(rgb(blank).pixel(0, 0), qRgb(255, 255, 255));
        form.m11()->trigger();
        // The blank picture follows the size chosen last, 20, and not the 30 set just before.
        EXPECT_EQ(menu.boardPicture().size, frameArea(canvas, 20).size());
        clickButton(form.Command1());
    });
    // Drawn at 20 from Run, at 50 from some pumps on.
    session.platform.atPump(100, [&] { form.m14()->trigger(); });
    session.platform.atPause(1, [&] {
        const QImage canvas = form.Picture1()->picture().copy();
        // Starts as a null rectangle, which a union ignores, and grows to the bounding box of the
        // pixels that are not white. The alpha byte is set before comparing, so only colour
        // decides.
        QRect drawn;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                if ((canvas.pixel(x, y) | 0xff000000u) != qRgb(255, 255, 255))
                    drawn |= QRect(x, y, 1, 1);
        EXPECT_TRUE(drawn.contains(frameArea(canvas, 20)));
        EXPECT_GT(drawn.width(), frameArea(canvas, 20).width()) << "cells of 50 reach past the frame of 20";
        const Picture picture = menu.boardPicture();
        // The picture must be cut to what was really drawn, in both sizes, and not to the frame of
        // either size.
        EXPECT_TRUE(sameImage(picture.pixels(), canvas.copy(drawn)));
        checked = true;
        post([&] { form.m2()->trigger(); });
    });
    EXPECT_EQ(session.run(), 0);
    EXPECT_TRUE(checked);
}

// In the number box, Ctrl+C copies the selected text as in any text box; with nothing selected
// there, the picture.
TEST_F(PictureMenuTest, CopyInTheNumberBoxCopiesItsSelectedTextElseThePicture)
{
    Form1 form;
    // Shown by hand, as no program runs here that would open the panel at a pause, and a hidden
    // box cannot take the focus.
    form.Frame1()->show();
    form.Text1()->setText(QStringLiteral("    17"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.Text1()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), form.Text1());

    form.Text1()->selectAll();
    QTest::keyClick(form.Text1(), Qt::Key_C, Qt::ControlModifier);
    // The leading spaces must survive: the text is copied as selected, not trimmed to the number.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("    17"));
    // One key press must do one thing, so the picture may not be put beside the text.
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());

    form.Text1()->deselect();
    QTest::keyClick(form.Text1(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
    EXPECT_TRUE(sameImage(QGuiApplication::clipboard()->image(), form.pictureMenu()->boardPicture().pixels()));
}

// What a save that cannot be done leaves: a box naming the file and the reason, no file under the
// name nor beside it, an older file as it was; a cancel leaves nothing at all. The pause goes on.
TEST_F(PictureMenuTest, AFailedOrCancelledSaveLeavesNoFileTellsWhyAndThePauseGoesOn)
{
    struct Case {
        const char* what;
        QString path;
        // Called right before and right after the key press, so it has to switch its condition on
        // and then off; empty where nothing needs preparing.
        std::function<void()> before; // also undoes itself when given nothing
        const char* reason;           // part of the box's text; nullptr: no box
    };
    rlimit oldLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    const auto fullDisk = [&oldLimit](bool on) {
        // A file may grow to 100 bytes and no further, as on a disk that is full: a write past it
        // fails instead of the process getting a signal.
        std::signal(SIGXFSZ, on ? SIG_IGN : SIG_DFL);
        // Only the soft limit is lowered. The hard one stays, so the process may raise the soft
        // limit back without special rights. The limit holds for the whole process, not just for
        // the picture.
        rlimit limit = oldLimit;
        if (on)
            limit.rlim_cur = 100;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    };
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("a folder.png")));
    {
        QFile old(file("old.png"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The full-disk case saves over this file, so its five bytes show whether a failed write
        // touched the older content.
        old.write("older");
    }
    // Whether the limit is on now; the full-disk case flips it at each call.
    bool full = false;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("read only")));
    // Read and execute let the folder be entered and listed, but without the write right no file
    // can be created in it.
    ASSERT_TRUE(QFile::setPermissions(file("read only"), QFile::ReadOwner | QFile::ExeOwner));
    std::vector<Case> cases = {
        // Not even the system's own user may write there.
        {"a folder that cannot be written", QStringLiteral("/proc/itanarabe.png"), nullptr, "ファイルを作れません"},
        {"a name that is a folder", file("a folder.png"), nullptr, "同じ名前のフォルダーがあります"},
        {"a full disk", file("old.png"), [&] { fullDisk(full = !full); }, "書き込めませんでした"},
        {"a cancelled dialog", QString(), nullptr, nullptr},
    };
    // The system's own user may write anywhere else.
    if (geteuid() != 0)
        cases.push_back(
            {"a folder without the right to write", file("read only/itanarabe.png"), nullptr, "ファイルを作れません"});

    WindowSession session;
    Form1& form = session.form;
    ScriptedDialog dialog;
    Messages messages;
    form.pictureMenu()->saver().setDialog(dialog.dialog());
    form.pictureMenu()->saver().setMessageShow(messages.show());
    bool done = false;
    session.platform.atPause(1, [&] {
        // Next is pressed whatever failed, so that the test never waits on.
        const auto tryEach = [&] {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
            // Taken before the first attempt: a folder is offered again only after something was
            // written to it, so failures must leave this unchanged.
            const QString offeredFolder = form.pictureMenu()->saver().folder();
            for (const Case& c : cases) {
                SCOPED_TRACE(c.what);
                messages.texts.clear();
                // Exactly one answer for each key press; the empty path marks the case where the
                // user cancels.
                dialog.answers = {c.path.isEmpty() ? std::nullopt
                                                   : std::optional<SaveAnswer>(SaveAnswer{c.path, PictureType::Png})};
                if (c.before)
                    c.before();
                press(form, Qt::Key_S, Qt::ControlModifier);
                // The limit is lifted before anything is checked, since the test's own output
                // could also go to a file and be cut at 100 bytes.
                if (c.before)
                    c.before();
                if (c.reason == nullptr) {
                    EXPECT_TRUE(messages.texts.empty());
                } else {
                    // Not fatal, so the remaining checks and cases still run; the next line
                    // therefore allows for an empty list.
                    EXPECT_EQ(messages.texts.size(), 1u);
                    const QString text = messages.texts.empty() ? QString() : messages.texts.front();
                    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(c.path))) << text.toStdString();
                    EXPECT_TRUE(text.contains(QString::fromUtf8(c.reason))) << text.toStdString();
                    // Takes what follows the first reason label and requires more than blanks
                    // there, so a box with the label but no reason fails.
                    EXPECT_TRUE(text.contains(QStringLiteral("理由: ")) &&
                                !text.section(QStringLiteral("理由: "), 1).trimmed().isEmpty())
                        << text.toStdString();
                }
                // The folders made above are not listed, so old.png must stand alone; a temporary
                // file left by a failed save, even a hidden one, would appear here.
                EXPECT_EQ(files(), QStringList({"old.png"})) << "nothing written beside it";
                QFile old(file("old.png"));
                EXPECT_TRUE(old.open(QIODevice::ReadOnly));
                EXPECT_EQ(old.readAll(), QByteArray("older"));
                EXPECT_EQ(form.pictureMenu()->saver().folder(), offeredFolder) << "no folder was written to";
                EXPECT_TRUE(form.Frame1()->isVisible());
                // After the box or the cancel the focus must be back on Next, so the keyboard
                // still answers the pause.
                EXPECT_EQ(QApplication::focusWidget(), form.Command2());
            }
            done = true;
        };
        // tryEach is copied into the posted action, because the pause callback that declares it
        // has returned by the time the action runs.
        postKeys([&form, tryEach] {
            tryEach();
            clickButton(form.Command2());
        });
    });
    session.platform.atOtherPauses([&](int pattern) {
        EXPECT_EQ(pattern, 2) << "Next went on from the pause";
        post([&] { form.m2()->trigger(); });
    });
    EXPECT_EQ(session.runAndPressRun(), 0);
    EXPECT_TRUE(done);
    // Each press flips the flag twice, so it must end false. If it does not, the limit is lifted
    // here, or later tests in this process would fail to write files.
    EXPECT_FALSE(full);
    if (full)
        fullDisk(false);
    EXPECT_TRUE(QFileInfo(QStringLiteral("/proc/itanarabe.png")).exists() == false);
}

} // namespace
