// The keyboard for a window that a Wayland desktop launched with an activation token.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>

class QWidget;

// Whether a window should spend a launch's activation token by asking to be activated: only on
// Wayland, and only while the token is there (Qt's Wayland plugin removes it from the
// environment once it has used it itself).
bool spendsActivationToken(const QString& platformName, bool tokenInEnvironment);

// The most bytes of a token that the Wayland protocol carries: the request that sends it is one
// message, and a message is at most 4096 bytes (libwayland's own limit, past which the connection
// fails and Qt ends the program): 8 of header, the string's 4-byte length, the string with its
// terminating NUL padded to 4 bytes, and the 4-byte surface.
inline constexpr qsizetype kMostTokenBytes = 4096 - 8 - 4 - 4 - 1;

// The line that says a launch's token is left unused, for a token Qt would send as more than
// kMostTokenBytes bytes (its text as Qt reads it from the environment, in UTF-8, where a byte that
// is not UTF-8 becomes a replacement character of three); empty for one the protocol carries.
std::string unusableActivationToken(const QByteArray& token);

// On Wayland, takes a token the protocol cannot carry out of the environment before Qt sends it,
// with that line on standard error; the window then shows as without a token. Called before the
// window first shows.
void dropUnusableActivationToken();

// A desktop that launches the program on Wayland hands it a token (XDG_ACTIVATION_TOKEN) with
// which its window may take the keyboard from the window that has it; without it the desktop
// keeps the keyboard where it is (KWin does, for a window opened while another is active). Once
// the window shows for the first time it asks to be activated, and Qt's Wayland plugin sends the
// token with the request. Under X11 the launch's startup notification does as before. Called
// after the window's show().
void activateWithLaunchToken(QWidget& window);
