// What a front end gives the program's entry: the window, its platform and its event loop.
#pragma once

// Builds the window and the platform the logic runs on, runs the program in them until it ends,
// and returns its exit status. Each front end (the Qt one in app/qt) defines it. The entry has
// read the command line by then: argv holds the program's name alone (argc 1).
int runFrontEnd(int argc, char** argv);
