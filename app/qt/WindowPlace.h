// The window's first place on the screen, for a screen too small for its usual place.
#pragma once

class QWidget;

// Moves a window that is about to show for the first time so that its frame is on the screen its
// usual place, (133, 127), lies on, as far as it fits (placeOnScreen); a window that fits stays where it is.
// Called once, before the first show: from then on the window manager places the window as it
// will, and the program never moves it again.
void placeOnScreen(QWidget& window);
