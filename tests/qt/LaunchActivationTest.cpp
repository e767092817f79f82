// Tests of when the window spends a launch's activation token.
#include "WindowSession.h"

#include "app/qt/LaunchActivation.h"

#include <QApplication>
#include <QTest>

namespace {

TEST(LaunchActivation, OnlyAWaylandWindowWithATokenInItsEnvironmentAsksForTheKeyboard)
{
    struct Case {
        const char* platform;
        bool token;
        bool asks;
    };
    const Case cases[] = {
        {"wayland", true, true}, {"wayland-egl", true, true}, {"wayland", false, false},
        {"xcb", true, false},    {"xcb", false, false},       {"offscreen", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + (c.token ? ", token" : ", no token"));
        EXPECT_EQ(spendsActivationToken(QString::fromLatin1(c.platform), c.token), c.asks);
    }
}

// The protocol carries a token in one message of at most 4096 bytes, the token's as Qt encodes it.
TEST(LaunchActivation, ATokenPastWhatTheProtocolCarriesIsRefusedWithOneLine)
{
    struct Case {
        const char* name;
        QByteArray token;
        bool refused;
    };
    const Case cases[] = {
        {"a usual token", "kwin-42_ab.c", false},
        {"empty", "", false},
        {"at the limit", QByteArray(kMostTokenBytes, 'x'), false},
        {"one byte past it", QByteArray(kMostTokenBytes + 1, 'x'), true},
        {"five kilobytes", QByteArray(5000, 'x'), true},
        // Each byte that is not UTF-8 reaches the compositor as a replacement character, three bytes.
        {"bytes that are not UTF-8, few", QByteArray(1359, '\xff'), false},
        {"bytes that are not UTF-8, three times too many", QByteArray(1360, '\xff'), true},
        {"kana, three bytes each", QString(1360, QChar(0x3042)).toUtf8(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = unusableActivationToken(c.token);
        EXPECT_EQ(!line.empty(), c.refused) << line;
        if (line.empty())
            continue;
        EXPECT_EQ(line.rfind("itanarabe: 環境変数 XDG_ACTIVATION_TOKEN (", 0), 0u) << line;
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
        EXPECT_LT(line.size(), 200u) << "the token itself is not in the line";
    }
}

// Elsewhere than on Wayland a token left in the environment changes nothing: the window shows as
// ever and the token stays for whatever the desktop meant it.
using LaunchActivationWindow = QtTest;

TEST_F(LaunchActivationWindow, ATokenOffWaylandLeavesTheWindowAndTheTokenAlone)
{
    qputenv("XDG_ACTIVATION_TOKEN", "launch-token");
    {
        Form1 form;
        form.show();
        activateWithLaunchToken(form);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_TRUE(form.isVisible());
    }
    EXPECT_EQ(qgetenv("XDG_ACTIVATION_TOKEN"), QByteArray("launch-token"));
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

TEST_F(LaunchActivationWindow, ALongTokenOffWaylandStaysToo)
{
    const QByteArray token(5000, 'x');
    qputenv("XDG_ACTIVATION_TOKEN", token);
    dropUnusableActivationToken();
    EXPECT_EQ(qgetenv("XDG_ACTIVATION_TOKEN"), token);
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

} // namespace
