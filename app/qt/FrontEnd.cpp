// The Qt front end: the application, the window, the platform the logic runs on, and the program.
#include "app/FrontEnd.h"

#include "app/DisplaySettings.h"
#include "app/qt/Form1.h"
#include "app/qt/FramePacer.h"
#include "app/qt/QtMessages.h"
#include "app/qt/QtPlatform.h"
#include "core/Program.h"
#include "pieces/QuotedText.h"
#include "platform/EndDeadline.h"
#include "platform/ErrorOutput.h"
#include "platform/StartWatchdog.h"

#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QFontDatabase>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Settings by environment that no user sets but the tests: the start's deadline, shortened.
constexpr const char* kStartSecondsVariable = "ITANARABE_START_SECONDS";

// How long the start may take before the watchdog ends it. A desktop starts Qt and takes the
// window within a second or two, a loaded one within a few; a server that has not answered by
// this time will not. It stays under half a minute with room for the line to be written.
constexpr int kStartSeconds = 20;

// How long the teardown after the end may take before the process is ended without it. Qt closes
// its windows and connections in a fraction of a second, on a loaded desktop too; its Wayland
// client can be left waiting for ever on its own event thread, whose read never returns.
constexpr int kEndSeconds = 5;

void writeLine(const std::string& line)
{
    ErrorOutput::write(line);
}

// The start's deadline, kStartSeconds unless ITANARABE_START_SECONDS asks for fewer (the tests of
// servers that never answer); unset or empty it is the default, and anything but a whole number
// from 1 to kStartSeconds is an error.
struct StartLimit {
    int seconds = kStartSeconds;
    std::string error;
};

StartLimit startLimit()
{
    StartLimit limit;
    const QByteArray value = qgetenv(kStartSecondsVariable);
    if (value.isEmpty())
        return limit;
    bool ok = false;
    const int seconds = value.toInt(&ok);
    if (ok && seconds >= 1 && seconds <= kStartSeconds) {
        limit.seconds = seconds;
        return limit;
    }
    limit.error = std::string("環境変数 ") + kStartSecondsVariable + "=" +
                  quoteOutsideText(value.toStdString(), static_cast<std::uint64_t>(value.size())) + " は 1 から " +
                  std::to_string(kStartSeconds) + " までの整数にしてください";
    return limit;
}

std::string quotedVariable(const char* name)
{
    const QByteArray value = qgetenv(name);
    if (value.isNull())
        return std::string(name) + " (未設定)";
    return std::string(name) + "=" + quoteOutsideText(value.toStdString(), static_cast<std::uint64_t>(value.size()));
}

// The servers a step of the start waits on, as the environment names them.
std::string displayServers()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("xcb"))
        return "ディスプレイ " + quotedVariable("DISPLAY");
    if (platform.startsWith("wayland"))
        return "ディスプレイ " + quotedVariable("WAYLAND_DISPLAY");
    if (!platform.isEmpty())
        return "プラットフォーム " + quotedVariable("QT_QPA_PLATFORM");
    return "ディスプレイ " + quotedVariable("WAYLAND_DISPLAY") + "、" + quotedVariable("DISPLAY");
}

std::string sessionBus()
{
    return "セッションの D-Bus " + quotedVariable("DBUS_SESSION_BUS_ADDRESS");
}

// Qt finds the accessibility bus through the session bus, unless the environment names it.
std::string accessibilityBus()
{
    return "アクセシビリティのバス " + (qEnvironmentVariableIsSet("AT_SPI_BUS_ADDRESS")
                                            ? quotedVariable("AT_SPI_BUS_ADDRESS")
                                            : std::string("(セッションの D-Bus が教えるもの)"));
}

// Ends the start's watch once one of the program's windows (the window, or the failure box where
// the start failed) is made and handed to the display server: shown, and a round trip with the
// server done after it. Whether the desktop then shows it at once, minimised or on another
// virtual desktop, and when it asks for a paint, is the desktop's: the program's start is over.
class WindowHandedOver final : public QObject {
public:
    explicit WindowHandedOver(StartWatchdog& watchdog) : m_watchdog(watchdog)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        const auto* widget = qobject_cast<QWidget*>(object);
        if (event->type() == QEvent::Show && widget != nullptr && widget->isWindow()) {
            QCoreApplication::instance()->removeEventFilter(this);
            // A widget hears of its showing before Qt asks the server to map it: the round trip
            // waits until show() is over and the loop runs.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    QGuiApplication::sync();
                    m_watchdog.disarm();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    StartWatchdog& m_watchdog;
};

// Why the platform Qt started on cannot show the window, as the end of a line naming it; empty
// when it can. Qt's vkkhrdisplay platform shows windows drawn with Vulkan alone: a window of
// widgets is made there, painted, and never reaches the screen.
std::string whatThePlatformLacks()
{
    if (QGuiApplication::primaryScreen() == nullptr)
        return " には画面がありません";
    if (QGuiApplication::platformName() == QLatin1String("vkkhrdisplay"))
        return " は Vulkan で描く窓しか出せません";
    return {};
}

// Qt shows a text in a font that lacks its characters as boxes, with no word why: the window's
// texts need a Japanese font, which a Debian desktop may well not have.
void checkJapaneseFont()
{
    // The minimal platform has a font database of its own, with no fonts, and shows nothing to anyone.
    if (QGuiApplication::platformName() == QLatin1String("minimal") ||
        !QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        return;
    QtMessages::writeLine("itanarabe: 日本語のフォントがないため、窓の文字は四角で表示されます "
                          "(Debian では fonts-ipafont-gothic を入れてください)\n");
}

// What Qt will use for the window on the screen it opens on, before the window is made: the
// scale, all settings and the screen's resolution together, and the texts' pixel size.
// The texts' pixel size is the one Qt asks of a font for their points at the screen's resolution
// for text (a machine without any font still gets texts of that size, in boxes).
DisplayScale screenScale()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double textPixels = kTextPoints * screen->logicalDotsPerInchY() / 72;
    return {screen->devicePixelRatio(),
            std::isfinite(textPixels) && textPixels < 1e9 ? int(std::lround(textPixels)) : -1, kClientWidth,
            kClientHeight};
}

} // namespace

int runFrontEnd(int argc, char** argv)
{
    const PacingChoice pacing = pacingFromEnvironment();
    if (!pacing.error.empty()) {
        writeLine("itanarabe: " + pacing.error + "\n");
        return 1;
    }
    if (const std::string refusal = refusedDisplaySetting([](const char* name) { return std::getenv(name); });
        !refusal.empty()) {
        writeLine(refusal);
        return 1;
    }
    const StartLimit limit = startLimit();
    if (!limit.error.empty()) {
        writeLine("itanarabe: " + limit.error + "\n");
        return 1;
    }

    StartWatchdog watchdog(std::chrono::seconds(limit.seconds),
                           "Qt の起動中。使うもの: " + displayServers() + "、" + sessionBus(),
                           [](const std::string& line) {
                               QtMessages::writeHeldIfFree();
                               StartWatchdog::expire(line);
                           });
    QtMessages::install();
    QApplication app(argc, argv);
    QtMessages::applicationStands();
    if (const std::string missing = whatThePlatformLacks(); !missing.empty()) {
        const QString platform = QGuiApplication::platformName();
        QtMessages::writeLine("itanarabe: Qt のプラットフォーム " +
                              quoteOutsideText(platform.toStdString(), static_cast<std::uint64_t>(platform.size())) +
                              missing + "\n");
        // As without a display: a platform plugin that started without its device is half an
        // application, with nothing to close or save, and what it holds is its own.
        ::_exit(1);
    }
    checkJapaneseFont();
    if (const std::string refusal = refusedDisplayScale(screenScale()); !refusal.empty()) {
        QtMessages::writeLine(refusal);
        return 1;
    }

    watchdog.step("窓を出すところ。使うもの: " + displayServers() + "、" + sessionBus() + "、" + accessibilityBus());
    const WindowHandedOver handedOver(watchdog);
    Form1 form;
    QtPlatform platform(form);
    platform.setPaced(pacing.paced);
    Program program(platform);
    const int status = runForm(form, program);
    // Armed before the window, the platform and the application are destroyed, below.
    EndDeadline::arm(std::chrono::seconds(kEndSeconds), status);
    return status;
}
