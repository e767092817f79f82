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

} // namespace
