// The Qt front end: the application, the window, the platform the logic runs on, and the program.
#include "app/FrontEnd.h"

#include "app/qt/Form1.h"
#include "app/qt/FramePacer.h"
#include "app/qt/QtPlatform.h"
#include "core/Program.h"
#include "pieces/QuotedText.h"

#include <QApplication>
#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <cstdio>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// When no platform plugin of Qt can start, as without a display or with an X server that cannot
// be reached, QApplication ends the program with qFatal: an abort, a core dump and a hint to
// reinstall. So while it starts, Qt's messages are held back; a fatal one becomes one line saying
// what was tried, and status 1. Once the application stands, the held messages go on as usual.
struct HeldMessage {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

constexpr std::size_t kMostHeldMessages = 64;
std::mutex g_heldLock; // Qt may start threads of its own while the application starts
std::vector<HeldMessage> g_held;
QtMessageHandler g_previousHandler = nullptr;

// The display a platform plugin would have used, as the environment names it.
std::string displayOf(const char* variable)
{
    const QByteArray value = qgetenv(variable);
    if (value.isEmpty())
        return std::string(variable) + " は設定されていません";
    return std::string(variable) + "=" +
           quoteOutsideText(value.toStdString(), static_cast<std::uint64_t>(value.size()));
}

// The plugins Qt tried, as its warnings name them; else the one asked for, or Qt's default here.
std::vector<std::string> pluginsTried()
{
    std::vector<std::string> names;
    static const QRegularExpression couldNotLoad(QStringLiteral("platform plugin \"([^\"]{1,32})\""));
    for (const HeldMessage& held : g_held) {
        const QRegularExpressionMatch match = couldNotLoad.match(held.text);
        if (match.hasMatch())
            names.push_back(match.captured(1).toStdString());
    }
    if (names.empty()) {
        const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
        names.push_back(asked.isEmpty() ? "xcb" : asked.left(32).toStdString());
    }
    return names;
}

[[noreturn]] void reportNoDisplay()
{
    std::string tried;
    for (const std::string& plugin : pluginsTried()) {
        if (!tried.empty())
            tried += "; ";
        tried += quoteOutsideText(plugin, plugin.size());
        if (plugin.find("xcb") != std::string::npos)
            tried += ", " + displayOf("DISPLAY");
        else if (plugin.find("wayland") != std::string::npos)
            tried += ", " + displayOf("WAYLAND_DISPLAY");
    }
    const std::string line = "itanarabe: ディスプレイを開けません (試したもの: " + tried + ")\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    // Inside Qt's start, with half an application: nothing is left to close or save.
    ::_exit(1);
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const std::lock_guard<std::mutex> lock(g_heldLock);
    if (type == QtFatalMsg)
        reportNoDisplay();
    if (g_held.size() < kMostHeldMessages)
        g_held.push_back({type, QByteArray(context.file), context.line, QByteArray(context.function),
                          QByteArray(context.category), text});
}

void passHeldMessagesOn()
{
    qInstallMessageHandler(g_previousHandler);
    const std::lock_guard<std::mutex> lock(g_heldLock);
    for (const HeldMessage& held : g_held) {
        const QMessageLogContext context(held.file.isEmpty() ? nullptr : held.file.constData(), held.line,
                                         held.function.isEmpty() ? nullptr : held.function.constData(),
                                         held.category.isEmpty() ? nullptr : held.category.constData());
        g_previousHandler(held.type, context, held.text);
    }
    g_held.clear();
}

} // namespace

int runFrontEnd(int argc, char** argv)
{
    const PacingChoice pacing = pacingFromEnvironment();
    if (!pacing.error.empty()) {
        const std::string line = "itanarabe: " + pacing.error + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        return 1;
    }
    g_previousHandler = qInstallMessageHandler(holdMessage);
    QApplication app(argc, argv);
    passHeldMessagesOn();
    Form1 form;
    QtPlatform platform(form);
    platform.setPaced(pacing.paced);
    Program program(platform);
    return runForm(form, program);
}
