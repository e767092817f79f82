// The window's first place on the screen: the screen's free area handed to placeOnScreen.
#include "app/qt/WindowPlace.h"

#include "app/ScreenPlace.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

void placeOnScreen(QWidget& window)
{
    // Before the first show no window manager has framed the window yet: the frame is the window
    // itself. A frame added later is the window manager's to keep on the screen.
    const QRect frame = window.frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(frame.topLeft());
    if (screen == nullptr)
        screen = window.screen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const ScreenPoint place = placeOnScreen({frame.x(), frame.y(), frame.width(), frame.height()},
                                            {area.x(), area.y(), area.width(), area.height()});
    if (place != ScreenPoint{frame.x(), frame.y()})
        window.move(place.x, place.y);
}
