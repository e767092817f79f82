// The keyboard for a window that a Wayland desktop launched with an activation token.
#include "app/qt/LaunchActivation.h"

#include "app/qt/QtMessages.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>
#include <QWindow>

namespace {

constexpr const char* kTokenVariable = "XDG_ACTIVATION_TOKEN";

// Asks once, when the window first shows on the screen: a compositor knows the window by then.
class FirstExpose final : public QObject {
public:
    // The window handle is the parent, so a filter whose window is never exposed is destroyed with
    // it.
    FirstExpose(QWidget& widget, QWindow& window) : QObject(&window), m_widget(widget), m_window(window) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // An expose event also comes when a window stops being visible; isExposed() lets only a
        // showing through.
        if (event->type() == QEvent::Expose && m_window.isExposed()) {
            if (spendsActivationToken(QGuiApplication::platformName(), qEnvironmentVariableIsSet(kTokenVariable)))
                m_widget.activateWindow();
            // One exposure ends the filter, whether or not a token was spent. Deletion waits for
            // the event loop because this object's own eventFilter() is still running.
            deleteLater();
        }
        return false;
    }

private:
    QWidget& m_widget;
    QWindow& m_window;
};

} // namespace

bool spendsActivationToken(const QString& platformName, bool tokenInEnvironment)
{
    return tokenInEnvironment && platformName.startsWith(QLatin1String("wayland"));
}

std::string unusableActivationToken(const QByteArray& token)
{
    // The limit is on the bytes sent, not those in the environment: in a UTF-8 locale 1360 invalid
    // bytes become 4080, one past the 4079 allowed, while 1359 become 4077 and pass.
    const qsizetype bytes = QString::fromLocal8Bit(token).toUtf8().size();
    if (bytes <= kMostTokenBytes)
        return {};
    return std::string("itanarabe: 環境変数 ") + kTokenVariable + " (" + std::to_string(bytes) +
           " バイト) は Wayland で送れる長さ (" + std::to_string(kMostTokenBytes) + " バイト) を超えるため使いません\n";
}

void dropUnusableActivationToken()
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
        !qEnvironmentVariableIsSet(kTokenVariable))
        return;
    const std::string line = unusableActivationToken(qgetenv(kTokenVariable));
    if (line.empty())
        return;
    // With the variable gone, a later activateWithLaunchToken() finds no token and installs no
    // filter.
    qunsetenv(kTokenVariable);
    QtMessages::writeLine(line);
}

void activateWithLaunchToken(QWidget& window)
{
    QWindow* handle = window.windowHandle();
    if (handle == nullptr ||
        !spendsActivationToken(QGuiApplication::platformName(), qEnvironmentVariableIsSet(kTokenVariable)))
        return;
    handle->installEventFilter(new FirstExpose(window, *handle));
}
