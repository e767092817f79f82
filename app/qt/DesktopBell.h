// The beep where the windowing system has no bell of its own: the desktop sound theme's bell.
#pragma once

class QString;

// Qt's beep rings the X server's bell under X11, where the desktop's bell settings govern it, but
// does nothing under Wayland, where Qt has no bell to ring. There the pattern is announced by the
// sound theme's "bell" event (the freedesktop sound naming), played through the session's sound
// server (PulseAudio, or PipeWire's PulseAudio service) with libcanberra, which looks the sound
// up in the desktop's theme as every desktop program does.
namespace DesktopBell {

// Whether the program sounds the theme's bell itself on Qt's platform of that name: only on a
// Wayland display. The offscreen and minimal platforms have no user to hear it (the tests, the
// bench), and X rings its own.
bool soundsFor(const QString& platformName);

// On such a platform, starts one bell and returns true at once: the sound is looked up and sent
// to the server on a thread of its own, so a server that is slow, absent or hung never holds the
// caller, and without a server or a theme nothing sounds and nothing is printed. A theme's bell
// that cannot be played is not tried again; a bell still sounding is stopped by the next. Elsewhere
// returns false and does nothing.
bool ring();

} // namespace DesktopBell
