// What the window tells a screen reader beyond the texts its controls show.
#pragma once

class Form1;

// Gives the canvas and the pattern panel their roles. Qt keeps the first accessible object it makes
// for a widget, and the panel's first change of state (its hiding) makes one: so this comes before
// the window's controls are built.
void installAccessibleRoles();

// The canvas, the pattern panel and the number box are named in the window's own language and
// given the roles of what they are; a notification in the panel, with no face of its own, shows
// with it at every pause named with the pattern's number ("パターン番号 2"). Called once the
// controls exist, before the window first shows.
void describeForScreenReaders(Form1& form);
