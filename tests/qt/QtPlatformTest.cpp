// Tests of the Qt platform: controls by name, canvas forwarding, the rationed pump, files, the way out.
#include "WindowSession.h"

#include "app/qt/Canvas.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <tuple>

namespace {

// Runs the test body from inside a folder of its own, and goes back afterwards.
class InFolder {
public:
    // The current folder belongs to the whole process, so the old one is noted in the initializer
    // list before the body switches away from it. On the way out the destructor's body goes back
    // first, and only then are the members destroyed, so the temporary folder is no longer the
    // current one when it is removed.
    InFolder() : m_previous(QDir::currentPath()) { QDir::setCurrent(m_folder.path()); }
    ~InFolder() { QDir::setCurrent(m_previous); }
    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    QString m_previous;
};

// A relative path lands in the current folder, so tests create an InFolder before they call this.
// The bytes are sure to be in the file only once QFile is destroyed at the closing brace.
// ASSERT_TRUE returns from this helper alone: after a failed open the calling test is marked as
// failed but still goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The form is declared first because the platform is built on a reference to it, and members are
// destroyed in reverse, so the platform goes before the form. The aliases of this type add nothing
// to it; they give each group of tests a suite name of its own.
struct PlatformFixture : QtTest {
    Form1 form;
    QtPlatform platform{form};
};

using QtPlatformControls = PlatformFixture;

TEST_F(QtPlatformControls, HidingThePanelHidesItsChildrenAndShowingBringsThemBack)
{
    // isVisible() is true only when the ancestors are shown too, so without this the first round
    // of checks would fail however the panel was handled.
    form.show();
    const QList<QWidget*> children = {form.Label2(), form.Text1(), form.Command2(), form.Command3()};
    platform.setVisible(Control::Frame1, true);
    for (QWidget* child : children)
        EXPECT_TRUE(child->isVisible()) << child->objectName().toStdString();
    platform.setVisible(Control::Frame1, false);
    for (QWidget* child : children)
        EXPECT_FALSE(child->isVisible()) << child->objectName().toStdString();
}

TEST_F(QtPlatformControls, TextGoesToTheNamedControl)
{
    // The leading spaces are part of the value: the control must show the padded number as given,
    // not trimmed.
    platform.setText(Control::Text1, "    1");
    EXPECT_EQ(form.Text1()->text(), QStringLiteral("    1"));
    platform.setText(Control::Label2, "パターン");
    EXPECT_EQ(form.Label2()->text(), QStringLiteral("パターン"));
}

TEST_F(QtPlatformControls, TextForAControlWithoutTextIsAFailureNamingIt)
{
    try {
        platform.setText(Control::Picture1, "x");
        // Reached only if setText returns normally. An exception of another type is not caught
        // here and fails the test through the framework.
        ADD_FAILURE() << "no failure";
    } catch (const RunFailure& failure) {
        EXPECT_NE(failure.message.find("Picture1"), std::string::npos) << failure.message;
    }
}

TEST_F(QtPlatformControls, FocusGoesToTheNamedButton)
{
    form.show();
    form.activateWindow();
    platform.setVisible(Control::Frame1, true);
    form.Command1()->setFocus();
    platform.setFocus(Control::Command2);
    // This asks the window for its own focus child, not the application for the focused widget, so
    // the result does not depend on the window really having become active.
    EXPECT_EQ(form.focusWidget(), form.Command2());
}

TEST_F(QtPlatformControls, FocusStaysOnAButtonHeldDownSoItsClickIsNotLost)
{
    // The pause gives Next the focus, and that can fall between the press and the release of a
    // click on Abort, by mouse or by keyboard.
    form.show();
    form.activateWindow(); // focus belongs to the active window only
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    platform.setVisible(Control::Frame1, true);
    int clicks = 0;
    QObject::connect(form.Command3(), &QPushButton::clicked, [&] { ++clicks; });
    // One round for each way of pressing: press, let the platform ask for the focus on Command2
    // while Command3 is down, release, then ask again. A Qt button that loses the focus while down
    // springs up without a click, so the request in the middle must be passed over and the last
    // one obeyed.
    const auto pressAndRelease = [&](const char* how, const std::function<void()>& press,
                                     const std::function<void()>& release) {
        SCOPED_TRACE(how);
        platform.setFocus(Control::Command2);
        // The counter runs on through all the rounds, so each compares with its own starting
        // value: the second round, for example, must go from 1 to 2.
        const int before = clicks;
        press();
        // Proves that the press took hold. With the button up, the next setFocus could rightly
        // move the focus and the round would not test the case it is for.
        EXPECT_TRUE(form.Command3()->isDown());
        platform.setFocus(Control::Command2); // a pass of the wait
        release();
        EXPECT_EQ(clicks, before + 1);
        platform.setFocus(Control::Command2);
        EXPECT_EQ(form.focusWidget(), form.Command2()) << "the focus goes back once the button is up";
    };
    pressAndRelease(
        "mouse", [&] { QTest::mousePress(form.Command3(), Qt::LeftButton); },
        [&] { QTest::mouseRelease(form.Command3(), Qt::LeftButton); });
    // Each of these keys must hold the button down until its release and give exactly one click
    // for the pair, the same as the mouse.
    const std::tuple<const char*, Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {"Space", Qt::Key_Space, Qt::NoModifier},
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
    };
    for (const auto& [name, key, modifiers] : keys) {
        pressAndRelease(
            name,
            [&] {
                // The keyboard rounds put the focus on Command3 themselves, because the round has
                // just given it to Command2 and a key press does not bring the focus along.
                form.Command3()->setFocus(Qt::TabFocusReason);
                QTest::keyPress(form.Command3(), key, modifiers);
            },
            [&] { QTest::keyRelease(form.Command3(), key, modifiers); });
    }
}

using QtPlatformCanvas = PlatformFixture;

TEST_F(QtPlatformCanvas, RelativeSecondCornerIsMadeAbsoluteAndAbsoluteIsKept)
{
    platform.setCanvasScale(640, 400, 0, 0);
    // The last two numbers are a width and height here: 100 + 50 and 70 + 50 give the corner (150,
    // 120) that is painted into the expected picture below. The outline's 602 and 373 are already
    // a corner and must arrive unchanged.
    platform.drawRect(100, 70, 50, 50, RGB(1, 2, 3), RectKind::Filled, SecondCorner::Relative);
    platform.drawRect(98, 68, 602, 373, RGB(0, 0, 0), RectKind::Outline, SecondCorner::Absolute);
    const QImage picture = form.Picture1()->picture();
    QImage expected(picture.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    // The expected picture is painted through the same mapping, at the same size and scale and in
    // the same order, so a difference can only come from the corners, colors or kinds the platform
    // passed on.
    const CanvasMapping mapping(picture.size(), 640, 400, 0, 0);
    mapping.paint(expected, CanvasRect{100, 70, 150, 120, RGB(1, 2, 3), RectKind::Filled});
    mapping.paint(expected, CanvasRect{98, 68, 602, 373, RGB(0, 0, 0), RectKind::Outline});
    EXPECT_TRUE(picture == expected);
}

// The pace counts moves by the filled rectangles drawn, five to a move; outlines are not cells.
TEST_F(QtPlatformCanvas, FilledRectanglesAreCountedByColorAndOutlinesNotAtAll)
{
    platform.setCanvasScale(640, 400, 0, 0);
    platform.drawRect(98, 68, 602, 373, RGB(0, 0, 0), RectKind::Outline, SecondCorner::Absolute);
    for (int i = 0; i < 5; ++i)
        platform.drawRect(100 + 30 * i, 70, 30, 30, RGB(150, 0, 150), RectKind::Filled, SecondCorner::Relative);
    for (int i = 0; i < 2; ++i)
        platform.drawRect(100 + 30 * i, 70, 30, 30, RGB(255, 255, 255), RectKind::Filled, SecondCorner::Relative);
    platform.drawRect(0, 0, 10, 10, RGB(0, 0, 0), RectKind::Filled, SecondCorner::Relative);
    // Five fills in RGB(150, 0, 150) and one black one make 6: black counts as a color, and only
    // pure white goes to the other counter. The outline drawn first would have made it 7.
    EXPECT_EQ(platform.colorFillCount(), 6);
    EXPECT_EQ(platform.whiteFillCount(), 2);
}

TEST_F(QtPlatformCanvas, ScaleReachesTheCanvas)
{
    form.show();
    // A space of 10 x 10: the rectangle covers the top-left quarter of the picture.
    platform.setCanvasScale(10, 10, 0, 0);
    platform.drawRect(0, 0, 5, 5, RGB(255, 0, 0), RectKind::Filled, SecondCorner::Relative);
    const QImage picture = form.Picture1()->picture();
    const int w = picture.width();
    const int h = picture.height();
    // The edges of the rectangle fall at half the width and height. The points looked at lie at a
    // quarter and three quarters, far enough from those edges that rounding in the scale cannot
    // change the result.
    EXPECT_EQ(QColor(picture.pixel(w / 4, h / 4)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(picture.pixel(w * 3 / 4, h / 4)), QColor(255, 255, 255));
    EXPECT_EQ(QColor(picture.pixel(w / 4, h * 3 / 4)), QColor(255, 255, 255));
}

// The logic's pump, unpaced (PacedSearchTest has the paced one): the platform looks at the clock
// once in kPumpsPerLook pumps and lets Qt run once kDispatchInterval has passed.
struct QtPlatformPump : PlatformFixture {
    // The base class, and with it the platform, is complete before this body runs and before
    // program takes its reference to the platform.
    QtPlatformPump() { platform.setPaced(false); }
    Program program{platform};
};

TEST_F(QtPlatformPump, RunsQtAtTheFirstPumpThenOnlyWhenItLooksAtTheClockAndTheIntervalHasPassed)
{
    bool first = false;
    post([&] { first = true; });
    program.pump();
    EXPECT_TRUE(first);
    // The first pump dispatches without waiting for a look at the clock, and that starts the count
    // of pumps the rest of the test relies on.
    EXPECT_EQ(platform.dispatchCount(), 1);
    bool second = false;
    post([&] { second = true; });
    // Ten times the interval Qt is kept waiting at most.
    std::this_thread::sleep_for(10 * QtPlatform::kDispatchInterval);
    // Starting at 1 makes this one pump short of a look. If kPumpsPerLook were 8, the loop would
    // make 7 pumps and the pump after it would be the 8th. The interval is long over by then, so
    // what holds the event back is only that the clock has not been looked at.
    for (int i = 1; i < QtPlatform::kPumpsPerLook; ++i)
        program.pump();
    EXPECT_FALSE(second);
    EXPECT_EQ(platform.dispatchCount(), 1);
    program.pump();
    EXPECT_TRUE(second);
    EXPECT_EQ(platform.dispatchCount(), 2);
    // The first pump, the kPumpsPerLook - 1 of the loop and the one that looked: with 8 to a look,
    // 1 + 7 + 1 = 9.
    EXPECT_EQ(program.pumpCount(), 1 + QtPlatform::kPumpsPerLook);
}

TEST_F(QtPlatformPump, EventPostedDuringASearchIsHandledByLaterPumps)
{
    // Uses up the dispatch that the first pump makes at once, so that the event posted next has to
    // wait for a look at the clock.
    program.pump();
    bool handled = false;
    post([&] { handled = true; });
    // However fast the calls come, the clock moves on and a dispatch follows.
    while (!handled)
        program.pump();
    // The second dispatch in all, so the event was handled by the very next one after it was
    // posted.
    EXPECT_EQ(platform.dispatchCount(), 2);
    // After the first pump a dispatch can come only at a look. Should the interval be over at the
    // third look, the count is 1 + 3 * kPumpsPerLook and the remainder is 0.
    EXPECT_EQ((program.pumpCount() - 1) % QtPlatform::kPumpsPerLook, 0);
}

TEST_F(QtPlatformPump, DispatchPutsWhatWasDrawnOnTheCanvas)
{
    form.show();
    platform.setCanvasScale(640, 400, 0, 0);
    platform.drawRect(0, 0, 10, 10, RGB(0, 0, 255), RectKind::Filled, SecondCorner::Relative);
    // Drawing alone leaves the rectangle pending; it takes the dispatch inside the pump to flush
    // it.
    EXPECT_TRUE(form.Picture1()->hasPending());
    program.pump();
    EXPECT_FALSE(form.Picture1()->hasPending());
    EXPECT_EQ(platform.flushCount(), 1);
}

TEST_F(QtPlatformPump, WaitFlushesTheCanvasAndHandlesWhatArrives)
{
    form.show();
    platform.setCanvasScale(640, 400, 0, 0);
    platform.drawRect(0, 0, 10, 10, RGB(0, 0, 255), RectKind::Filled, SecondCorner::Relative);
    bool handled = false;
    post([&] { handled = true; });
    // A wait may return for some other event first, so the loop goes on until the posted one has
    // run, and the count below is checked only as a minimum.
    while (!handled)
        platform.waitForEvents();
    EXPECT_FALSE(form.Picture1()->hasPending());
    EXPECT_GE(platform.waitCount(), 1);
}

using QtPlatformFiles = PlatformFixture;

// Everything an opened file gives, read in pieces as the reader reads it.
std::string readAll(InputFile& file)
{
    std::string text;
    // A deliberately small, odd size, so that even short files take several reads: 17 bytes can
    // come as 7, 7 and 3. A read of 0 ends the loop after a failure as well as at the end of the
    // file, so only error() tells the two apart.
    char piece[7];
    while (const std::size_t got = file.read(piece, sizeof piece))
        text.append(piece, got);
    return text;
}

TEST_F(QtPlatformFiles, ReadsTheWholeFileByteForByte)
{
    InFolder folder;
    // The literal is split because a hex escape takes in as many hex digits as follow, and the "1"
    // would become part of the last one. The length is given because of the zero byte inside:
    // without it the array would end after 12 of the 17 bytes.
    const QByteArray bytes("\xef\xbb\xbf"
                           "1,0,0\r\n2,\0,3\n\n",
                           17);
    writeFile(QStringLiteral("data.txt"), bytes);
    const OpenedInput opened = platform.openInput("data.txt");
    ASSERT_TRUE(opened.file) << opened.error;
    EXPECT_EQ(readAll(*opened.file), bytes.toStdString());
    EXPECT_EQ(opened.file->error(), "");
}

TEST_F(QtPlatformFiles, ReadsAnEmptyFileAndALinkToAFile)
{
    InFolder folder;
    writeFile(QStringLiteral("empty.txt"), QByteArray());
    writeFile(QStringLiteral("real.txt"), QByteArray("5,6\n"));
    ASSERT_TRUE(QFile::link(QStringLiteral("real.txt"), QStringLiteral("ita_data2.txt")));
    const OpenedInput empty = platform.openInput("empty.txt");
    // An empty file opens like any other and gives 0 at its first read; having no content is not a
    // failure to open.
    ASSERT_TRUE(empty.file) << empty.error;
    EXPECT_EQ(readAll(*empty.file), "");
    const OpenedInput linked = platform.openInput("ita_data2.txt");
    ASSERT_TRUE(linked.file) << linked.error;
    EXPECT_EQ(readAll(*linked.file), "5,6\n");
}

TEST_F(QtPlatformFiles, MissingFileGivesTheSystemsReason)
{
    InFolder folder;
    const OpenedInput opened = platform.openInput("ita_data2.txt");
    EXPECT_FALSE(opened.file);
    EXPECT_EQ(opened.error, std::strerror(ENOENT));
}

// Anything but a regular file is refused at once, named for what it is; a named pipe with no
// writer would otherwise hold the program in open() for ever, a device feed it without end.
TEST_F(QtPlatformFiles, OnlyARegularFileIsOpened)
{
    InFolder folder;
    const QByteArray pipe = QDir(folder.path()).filePath(QStringLiteral("pipe")).toLocal8Bit();
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0) << std::strerror(errno);
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder")));
    // The link is followed, so the refusal must name the device behind it and not the link.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), QStringLiteral("zero")));
    const struct {
        const char* name;
        const char* kind;
    } cases[] = {
        {"folder", "ディレクトリ"},
        {"pipe", "名前付きパイプ (FIFO)"},
        {"zero", "キャラクタデバイス"},
    };
    for (const auto& c : cases) {
        const OpenedInput opened = platform.openInput(c.name);
        EXPECT_FALSE(opened.file) << c.name;
        EXPECT_EQ(opened.error, std::string("通常のファイルではなく") + c.kind + "です") << c.name;
    }
}

TEST_F(QtPlatformFiles, AFailedReadGivesTheSystemsReason)
{
    // The program's own memory as a file: it opens as a regular file, and reading at offset 0,
    // where nothing is mapped, fails.
    const OpenedInput opened = platform.openInput("/proc/self/mem");
    ASSERT_TRUE(opened.file) << opened.error;
    char byte = 0;
    // A failed read returns 0 just as the end of a file does, so a reader that did not ask error()
    // afterwards would take the failure for an empty file.
    EXPECT_EQ(opened.file->read(&byte, 1), 0u);
    EXPECT_EQ(opened.file->error(), std::strerror(EIO));
}

using QtPlatformEnd = PlatformFixture;

TEST_F(QtPlatformEnd, EndingHidesTheWindowAndLeavesTheEventLoopWithTheStatus)
{
    form.show();
    // Posted, so that it runs inside exec() below, where there is a loop for the status 3 to end.
    post([&] { platform.endProgram(3); });
    EXPECT_EQ(QApplication::exec(), 3);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(QtPlatformEnd, EndingBeforeTheEventLoopRunsLeavesLaterLoopsWorking)
{
    platform.endProgram(0);
    // A loop started afterwards runs until it is told to stop, not at once.
    bool ran = false;
    post([&] {
        ran = true;
        QCoreApplication::exit(7);
    });
    // The status 7 can only come from the posted function. A request to end left over from
    // endProgram(0) would have given 0 and left ran false.
    EXPECT_EQ(QApplication::exec(), 7);
    EXPECT_TRUE(ran);
}

TEST_F(QtPlatformEnd, FailureIsShownInAModalBoxOfPlainTextAndOnStandardError)
{
    allowQtWarning(kOffscreenSizeHintWarning);
    platform.setFailureBoxOnAnyPlatform(true);
    // reportFailure returns only when its modal box is closed, so the closer has to exist before
    // the call. It also keeps what the box showed for the checks below.
    MessageBoxCloser closer;
    testing::internal::CaptureStderr();
    // The message carries markup on purpose: shown as rich text, the tags would turn into a line
    // break and an image and the user would not see the value that was in the file.
    const std::string message = "ファイル \"ita_data2.txt\" の値 \"<br><img src=\"x.png\">\" は整数ではありません";
    platform.reportFailure(message);
    const std::string errors = testing::internal::GetCapturedStderr();
    // The whole message on a line of its own; the box may add Qt's warning after it.
    EXPECT_TRUE(errors.starts_with("itanarabe: " + message + "\n")) << errors;
    ASSERT_EQ(closer.titles.size(), 1u);
    EXPECT_EQ(closer.titles[0], "itanarabe");
    EXPECT_EQ(closer.texts[0], message);
    EXPECT_EQ(closer.formats[0], Qt::PlainText);
}

TEST_F(QtPlatformEnd, TheBoardAsDrawnIsOnTheScreenBehindTheFailureBox)
{
    allowQtWarning(kOffscreenSizeHintWarning);
    form.show();
    platform.setCanvasScale(640, 400, 0, 0);
    platform.drawRect(100, 70, 50, 50, RGB(255, 0, 0), RectKind::Filled, SecondCorner::Relative);
    // Something must be pending beforehand, or finding nothing pending while the box shows would
    // prove nothing.
    ASSERT_TRUE(form.Picture1()->hasPending());
    platform.setFailureBoxOnAnyPlatform(true);
    MessageBoxCloser closer;
    // Runs inside the box's own loop, while it shows.
    bool pendingWhileShown = true;
    // The flag starts as true, so the test also fails if this never runs while the box is up.
    post([&] { pendingWhileShown = form.Picture1()->hasPending(); });
    testing::internal::CaptureStderr();
    platform.reportFailure("配列の添字が範囲外です: Board[12]");
    // Ends the capture begun above; the text is dropped because other tests check it.
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(closer.titles.size(), 1u);
    EXPECT_FALSE(pendingWhileShown);
}

TEST_F(QtPlatformEnd, FailureWithoutAScreenGoesToStandardErrorAlone)
{
    // Under the offscreen platform nobody could close a box: the report must not wait for one.
    MessageBoxCloser closer;
    testing::internal::CaptureStderr();
    platform.reportFailure("配列の添字が範囲外です: Board[12]");
    const std::string errors = testing::internal::GetCapturedStderr();
    // The whole output is compared here, not just its beginning: with no box there is no warning
    // of Qt's to come after the message.
    EXPECT_EQ(errors, "itanarabe: 配列の添字が範囲外です: Board[12]\n");
    EXPECT_TRUE(closer.titles.empty());
}

using ProgramStartUp = QtTest;

TEST_F(ProgramStartUp, RunsBeforeTheWindowShows)
{
    WindowSession session;
    // Waits in the event queue until session.run() lets Qt handle events, so it cannot act before
    // start-up has begun.
    post([&] { session.form.m2()->trigger(); });
    EXPECT_EQ(session.run(), 0);
    EXPECT_FALSE(session.platform.windowShownAtFileRead());
    // isVisibleTo() tells whether the panel would show if the form did. Plain isVisible() would be
    // false for a panel in a hidden form and so could not tell a hidden panel from a shown one.
    EXPECT_FALSE(session.form.Frame1()->isVisibleTo(&session.form));
    EXPECT_EQ(session.program.state.CellSize, 50);
}

TEST_F(ProgramStartUp, MissingFileIsReportedAndTheWindowNeverShows)
{
    allowQtWarning(kOffscreenSizeHintWarning);
    // An empty folder of its own makes sure that the relative name ita_data2.txt finds nothing,
    // wherever the tests are started from.
    InFolder folder;
    MessageBoxCloser closer;
    WindowSession session;
    session.qt.setFailureBoxOnAnyPlatform(true);
    // Counts the show events as they happen, because a window shown for a moment and hidden again
    // would look the same afterwards as one never shown. Returning false lets every event go on to
    // the form.
    struct ShowCounter : QObject {
        int shows = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Show)
                ++shows;
            return false;
        }
    } counter;
    session.form.installEventFilter(&counter);

    testing::internal::CaptureStderr();
    const int status = session.run();
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 1);
    EXPECT_EQ(counter.shows, 0);
    // Taken from the system, not written out, so that the check holds whatever wording the
    // platform has for a missing file. The file's name and this reason must both appear on
    // standard error and in the box.
    const std::string reason = std::strerror(ENOENT);
    EXPECT_NE(errors.find("ita_data2.txt"), std::string::npos) << errors;
    EXPECT_NE(errors.find(reason), std::string::npos) << errors;
    ASSERT_EQ(closer.texts.size(), 1u);
    EXPECT_EQ(closer.titles[0], "itanarabe");
    EXPECT_NE(closer.texts[0].find("ita_data2.txt"), std::string::npos) << closer.texts[0];
    EXPECT_NE(closer.texts[0].find(reason), std::string::npos) << closer.texts[0];
}

} // namespace
