// File input from the real file system, for the platforms that run on one (the window, the bench).
#pragma once

#include "core/Platform.h"

#include <string>

// Opens a file named relative to the current folder for reading from its start; what a platform
// on a real file system does for openInput. Only a regular file (or a link to one) is opened: a
// folder, a named pipe, a socket or a device gives a reason naming what it is, and opening never
// waits for a writer or a device. A failure names the current folder.
OpenedInput openFromDisk(const std::string& name);

// The absolute name of the current folder, the one relative file names are looked up in; empty
// when the system cannot give it (the folder was removed, say).
std::string currentFolder();
