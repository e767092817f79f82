// Test support: the scripted platform, the whole-program session and canvas probes.
#include "WindowSession.h"

#include "app/qt/Canvas.h"
#include "draw/BoardDrawing.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {
// What the running test posted hangs from this object, so that it can go with the test.
std::unique_ptr<QObject> g_posts;
} // namespace

void post(std::function<void()> action)
{
    if (!g_posts)
        g_posts = std::make_unique<QObject>();
    QTimer::singleShot(0, g_posts.get(), std::move(action));
}

void dropPosted()
{
    // A posted action not yet run holds the test's locals, which are gone; deleting its context
    // takes it from Qt's queue.
    g_posts.reset();
    // What the test's objects handed to deleteLater() goes now, not in the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Queue actions only for pump calls still to come, since the pump looks just at the next one in
// order. The stable sort keeps actions for the same pump in the order they were added: 5, 2, 5
// runs as 2, first 5, second 5.
void ScriptedPlatform::atPump(std::int64_t pump, std::function<void()> action)
{
    m_pumpActions.push_back({pump, std::move(action)});
    std::stable_sort(m_pumpActions.begin(), m_pumpActions.end(),
                     [](const PumpAction& a, const PumpAction& b) { return a.pump < b.pump; });
}

void ScriptedPlatform::atPause(int pattern, std::function<void()> action)
{
    m_pauseActions.push_back({pattern, std::move(action)});
}

void ScriptedPlatform::setVisible(Control control, bool visible)
{
    if (control == Control::Frame1 && visible) {
        ++m_pauses;
        m_pauseStarting = true;
    }
    m_qt.setVisible(control, visible);
}

void ScriptedPlatform::drawRect(float x1, float y1, float x2, float y2, std::int32_t color, RectKind kind,
                                SecondCorner corner)
{
    if (m_keepDrawn) {
        const bool relative = corner == SecondCorner::Relative;
        // A relative second corner is an offset: x1 = 10 with x2 = 5 is kept as 15.
        m_drawn.push_back(CanvasRect{x1, y1, relative ? x1 + x2 : x2, relative ? y1 + y2 : y2, color, kind});
    }
    m_qt.drawRect(x1, y1, x2, y2, color, kind, corner);
}

void ScriptedPlatform::pumpEvents()
{
    ++m_pumps;
    if (m_form.Frame1()->isVisible())
        ++m_pumpsWithPanel;
    while (m_nextPumpAction < m_pumpActions.size() && m_pumpActions[m_nextPumpAction].pump == m_pumps) {
        // Moved out first: the action may end the program, and nothing of it may run twice.
        std::function<void()> action = std::move(m_pumpActions[m_nextPumpAction].action);
        // Advanced before the call, so that an action which enters the pump again finds the next
        // entry, not itself.
        ++m_nextPumpAction;
        action();
    }
    m_qt.pumpEvents();
}

void ScriptedPlatform::waitForEvents()
{
    if (m_pauseStarting) {
        // A pause may wait many times; clearing the mark first lets its action run at the first
        // wait only.
        m_pauseStarting = false;
        const auto own = std::find_if(m_pauseActions.begin(), m_pauseActions.end(),
                                      [&](const PauseAction& a) { return a.pattern == m_pauses; });
        if (own != m_pauseActions.end()) {
            own->action();
        } else if (m_otherPauses) {
            m_otherPauses(m_pauses);
        } else {
            ADD_FAILURE() << "pause " << m_pauses << " was not expected";
            // Posted so that the click arrives during the wait below and ends a pause nobody
            // answers.
            post([this] { clickButton(m_form.Command3()); });
        }
    }
    m_qt.waitForEvents();
}

namespace {
// A file read from memory, all of it at once.
class TextInput final : public InputFile {
public:
    explicit TextInput(std::string text) : m_text(std::move(text)) {}
    std::size_t read(char* buffer, std::size_t size) override
    {
        const std::size_t count = std::min(size, m_text.size() - m_at);
        std::copy_n(m_text.data() + m_at, count, buffer);
        m_at += count;
        return count;
    }
    const std::string& error() const override { return m_error; }

private:
    std::string m_text;
    std::size_t m_at = 0;
    std::string m_error;
};
} // namespace

OpenedInput ScriptedPlatform::openInput(const std::string& name)
{
    m_shownAtFileRead = m_form.isVisible();
    if (m_serving)
        return {std::make_unique<TextInput>(m_served), {}};
    return m_qt.openInput(name);
}

WindowSession::WindowSession()
{
    // The tests of the window run the search at full speed; those of its pace turn the pace on.
    qt.setPaced(false);
    form.attach(program);
}

int WindowSession::runAndPressRun()
{
    post([this] { clickButton(form.Command1()); });
    return run();
}

namespace {
QRect pixelArea(const QImage& image, float x1, float y1, float x2, float y2)
{
    return CanvasMapping(image.size(), kCanvasWidth, kCanvasHeight, 0, 0).pixelArea(CanvasRect{x1, y1, x2, y2});
}
} // namespace

QColor pixelAt(const QPixmap& picture, QPoint logical)
{
    // The middle of the logical pixel, whatever the ratio rounds its device pixels to.
    const qreal ratio = picture.devicePixelRatio();
    // At a ratio of 1.5, x = 3 gives 3.5 * 1.5 = 5.25, device pixel 5. Without the half it would
    // be 4, which straddles logical pixels 2 and 3.
    const QPoint device(int((logical.x() + 0.5) * ratio), int((logical.y() + 0.5) * ratio));
    const QImage image = picture.toImage();
    if (!image.rect().contains(device)) {
        ADD_FAILURE() << "point (" << logical.x() << ", " << logical.y() << ") is outside the picture";
        return QColor();
    }
    return QColor(image.pixel(device));
}

QRgb canvasPixel(Form1& form, float x, float y)
{
    const QImage image = form.Picture1()->picture();
    const QRect area = pixelArea(image, x - 2, y - 2, x + 2, y + 2);
    // An empty area gives a point outside every image, so it ends in the failure below.
    const QPoint centre = area.isEmpty() ? QPoint(-1, -1) : area.center();
    if (!image.rect().contains(centre)) {
        ADD_FAILURE() << "canvas point (" << x << ", " << y << ") is outside the picture";
        return 0;
    }
    return image.pixel(centre) | 0xff000000u; // opaque, to compare with qRgb()
}

bool canvasAreaIs(Form1& form, float x1, float y1, float x2, float y2, QRgb color)
{
    const QImage image = form.Picture1()->picture();
    const QRect area = pixelArea(image, x1, y1, x2, y2);
    // False also means an empty area or one reaching outside the picture, not only another color.
    if (area.isEmpty() || !image.rect().contains(area))
        return false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if ((image.pixel(x, y) | 0xff000000u) != (color | 0xff000000u))
                return false;
        }
    }
    return true;
}

MessageBoxCloser::MessageBoxCloser()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // A modal box runs its own event loop, in which this timer still fires. Other modal
        // widgets are left open.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            titles.push_back(box->windowTitle().toStdString());
            texts.push_back(box->text().toStdString());
            formats.push_back(box->textFormat());
            box->done(QMessageBox::Ok);
        }
    });
    m_timer.start(5);
}

void clickButton(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

void QtTest::TearDown()
{
    for (const std::string& warning : takeQtWarnings()) {
        // The whole text must match an allowed warning; a part is not enough.
        if (std::find(m_allowed.begin(), m_allowed.end(), warning) == m_allowed.end())
            ADD_FAILURE() << "Qt warned: " << warning;
    }
}
