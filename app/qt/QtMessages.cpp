// Qt's messages: the program's handler, which prints, counts, and ends the program on a fatal one.
#include "app/qt/QtMessages.h"

#include "app/MessageTally.h"
#include "pieces/QuotedText.h"
#include "platform/ErrorOutput.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

// A message longer than this is cut: Qt quotes outside text in some (a style sheet, a file name).
constexpr qsizetype kLongestMessage = 2000;
constexpr std::size_t kMostHeldMessages = 64;

// The handler's state. Never destroyed: Qt prints from its own static destructors too, after
// those of this file would have run.
struct HandlerState {
    std::mutex lock; // Qt prints from threads of its own too
    bool starting = true;
    std::vector<HeldMessage> held;
    MessageTally tally;
    // The last message, when it was only counted: printed at the end after all, so that what Qt
    // said just before it is seen.
    std::string unprinted;
};

HandlerState& state()
{
    static HandlerState* const instance = new HandlerState;
    return *instance;
}

void writeLocked(const std::string& line)
{
    ErrorOutput::write(line);
}

// Held while the application starts: what the platform plugins say about connecting, which comes
// before Qt's fatal message when none can start, and says less than the program's own line.
bool heldWhileStarting(const char* category)
{
    const QByteArray name(category != nullptr ? category : "");
    return name == "qt.qpa.plugin" || name == "qt.qpa.xcb" || name == "qt.qpa.wayland";
}

// The display a platform plugin would have used, as the environment names it.
std::string displayOf(const char* variable)
{
    const QByteArray value = qgetenv(variable);
    if (value.isEmpty())
        return std::string(variable) + " は設定されていません";
    return std::string(variable) + "=" +
           quoteOutsideText(value.toStdString(), static_cast<std::uint64_t>(value.size()));
}

// The plugins Qt tried, as its messages name them; else the one asked for, or Qt's default here.
std::vector<std::string> pluginsTried()
{
    std::vector<std::string> names;
    static const QRegularExpression couldNotLoad(QStringLiteral("platform plugin \"([^\"]{1,32})\""));
    for (const HeldMessage& held : state().held) {
        const QRegularExpressionMatch match = couldNotLoad.match(held.text);
        if (match.hasMatch())
            names.push_back(match.captured(1).toStdString());
    }
    if (names.empty()) {
        const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
        names.push_back(asked.isEmpty() ? "xcb" : asked.toStdString()); // the quote bounds it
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
    writeLocked("itanarabe: ディスプレイを開けません (試したもの: " + tried + ")\n");
    // Inside Qt's start, with half an application: nothing is left to close or save.
    ::_exit(1);
}

std::string formatted(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    QString message = qFormatLogMessage(type, context, text);
    if (message.size() > kLongestMessage)
        message = message.left(kLongestMessage) + QStringLiteral("…");
    return message.toStdString();
}

// Prints a message as its count says; the lock is held.
void printCounted(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const std::string message = formatted(type, context, text);
    const bool chatter = type == QtDebugMsg || type == QtInfoMsg;
    const std::string kind = std::string(context.category != nullptr ? context.category : "") + ": " +
                             text.left(kLongestMessage).toStdString();
    const MessageTally::Verdict verdict =
        state().tally.tell(kind, chatter ? MessageTally::Weight::Chatter : MessageTally::Weight::Warning);
    using Print = MessageTally::Verdict::Print;
    const bool shown = verdict.print == Print::Whole || (verdict.print == Print::Count && !verdict.other);
    state().unprinted = shown ? std::string() : message;
    const std::string kinds = chatter ? "デバッグと情報のメッセージ" : "メッセージ";
    if (verdict.print == Print::Whole) {
        writeLocked(message + "\n");
        if (verdict.lastInFull)
            writeLocked("itanarabe: このメッセージがまた来ても、10 回目、100 回目、… に数だけ示します\n");
        else if (verdict.other)
            writeLocked("itanarabe: " + kinds +
                        "の種類が多いため、これより後の新しいものは 10 回目、100 回目、… に数だけ示します\n");
    } else if (verdict.print == Print::Count) {
        if (verdict.other)
            writeLocked("itanarabe: ほかの" + kinds + "が " + std::to_string(verdict.count) + " 回来ました\n");
        else
            writeLocked("itanarabe: 同じメッセージが " + std::to_string(verdict.count) + " 回来ました: " + message +
                        "\n");
    }
}

// The last message, if it was only counted; the lock is held. For the end of the program.
void printUnprinted()
{
    if (!state().unprinted.empty())
        writeLocked(state().unprinted + "\n");
    state().unprinted.clear();
}

// The held messages, in the order they came; the lock is held.
void printHeld()
{
    for (const HeldMessage& held : state().held) {
        const QMessageLogContext context(held.file.isEmpty() ? nullptr : held.file.constData(), held.line,
                                         held.function.isEmpty() ? nullptr : held.function.constData(),
                                         held.category.isEmpty() ? nullptr : held.category.constData());
        printCounted(held.type, context, held.text);
    }
    state().held.clear();
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const std::lock_guard<std::mutex> lock(state().lock);
    if (type == QtFatalMsg && state().starting)
        reportNoDisplay();
    if (state().starting && heldWhileStarting(context.category)) {
        if (state().held.size() < kMostHeldMessages)
            state().held.push_back({type, QByteArray(context.file), context.line, QByteArray(context.function),
                                    QByteArray(context.category), text});
        return;
    }
    printCounted(type, context, text);
    if (type == QtFatalMsg) {
        // Qt would abort and dump core; its message says what went wrong.
        ::_exit(1);
    }
}

} // namespace

void QtMessages::install()
{
    qInstallMessageHandler(handleMessage);
    // Qt ends the program itself with exit() where it cannot go on (an X connection that broke).
    std::atexit(writeHeldIfFree);
}

void QtMessages::applicationStands()
{
    const std::lock_guard<std::mutex> lock(state().lock);
    state().starting = false;
    printHeld();
}

void QtMessages::writeHeldIfFree()
{
    // The thread that is stuck may be inside the handler, holding the lock: then nothing is held
    // that it has not printed already or is not printing.
    std::unique_lock<std::mutex> lock(state().lock, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    printHeld();
    printUnprinted();
}

void QtMessages::writeLine(const std::string& line)
{
    const std::lock_guard<std::mutex> lock(state().lock);
    writeLocked(line);
}
