// File input from the real file system: a whole file, or the system's reason why not.
#include "platform/DiskInput.h"

#include <cerrno>
#include <cstring>
#include <fstream>

FileText readFileFromDisk(const std::string& name)
{
    FileText result;
    errno = 0;
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        result.error = std::strerror(errno);
        return result;
    }
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        result.text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        result.error = errno != 0 ? std::strerror(errno) : "read error";
        result.text.clear();
        return result;
    }
    result.ok = true;
    return result;
}
