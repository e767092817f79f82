// A platform for start-up alone, to give the reference search the table exactly as the program reads it.
#pragma once

#include "core/QuietPlatform.h"
#include "platform/DiskInput.h"

#include <string>

// Reads the table from the disk as the program does and keeps the failure that start-up reports.
class LoadingPlatform final : public QuietPlatform {
public:
    std::string failure;

    OpenedInput openInput(const std::string& name) override { return openFromDisk(name); }
    void reportFailure(const std::string& message) override { failure = message; }
};
