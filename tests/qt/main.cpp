// Test main for the Qt window: one QApplication, offscreen unless a display is chosen, Qt's warnings kept.
#include "WindowSession.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

std::vector<std::string> g_warnings;

void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    const std::string text = message.toStdString();
    std::fprintf(stderr, "%s\n", text.c_str());
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
        g_warnings.push_back(text);
    if (type == QtFatalMsg)
        std::abort();
}

// Nothing a test posted runs in the next one.
class EventsEndWithTheTest final : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { dropPosted(); }
};

} // namespace

std::vector<std::string> takeQtWarnings()
{
    std::vector<std::string> taken;
    taken.swap(g_warnings);
    return taken;
}

int main(int argc, char** argv)
{
    // CTest's environment does not reach the listing of the tests at build time.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // From here on: what Qt says while starting depends on the machine, not on the program.
    qInstallMessageHandler(keepWarnings);
    testing::UnitTest::GetInstance()->listeners().Append(new EventsEndWithTheTest);
    return RUN_ALL_TESTS();
}
