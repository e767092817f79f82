// File input from the real file system, for the platforms that run on one (the window, the bench).
#pragma once

#include "core/Platform.h"

#include <string>

// Reads a whole file, named relative to the current folder, byte for byte; on failure, the
// system's reason. What a platform on a real file system does for readTextFile.
FileText readFileFromDisk(const std::string& name);
