// The keyboard for a window that a Wayland desktop launched with an activation token.
#pragma once

#include <QString>

class QWidget;

// Whether a window should spend a launch's activation token by asking to be activated: only on
// Wayland, and only while the token is there (Qt's Wayland plugin removes it from the
// environment once it has used it itself).
bool spendsActivationToken(const QString& platformName, bool tokenInEnvironment);

// A desktop that launches the program on Wayland hands it a token (XDG_ACTIVATION_TOKEN) with
// which its window may take the keyboard from the window that has it; without it the desktop
// keeps the keyboard where it is (KWin does, for a window opened while another is active). Once
// the window shows for the first time it asks to be activated, and Qt's Wayland plugin sends the
// token with the request. Under X11 the launch's startup notification does as before. Called
// after the window's show().
void activateWithLaunchToken(QWidget& window);
