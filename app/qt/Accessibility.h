// What the window tells a screen reader beyond the texts its controls show.
#pragma once

class Form1;

// The canvas, the pattern panel and the number box are named in the window's own language and
// given the roles of what they are; Next, where the focus is at every pause, tells the pattern's
// number as its description. Called once the controls exist, before the window first shows.
void describeForScreenReaders(Form1& form);
