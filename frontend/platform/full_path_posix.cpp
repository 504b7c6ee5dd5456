#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/full_path.h"

namespace platform {

std::string FoldAbsolutePath(const std::string& absolute) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= absolute.size()) {
        std::size_t next = absolute.find('/', pos);
        if (next == std::string::npos) next = absolute.size();
        const std::string part = absolute.substr(pos, next - pos);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();  // ".." of the root is the root
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = next + 1;
    }
    std::string folded;
    for (const std::string& part : parts) folded += "/" + part;
    return folded.empty() ? "/" : folded;
}

std::optional<std::string> FullPathName(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (name.front() == '/') return FoldAbsolutePath(name);
    std::vector<char> folder(4096);
    while (getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE) return std::nullopt;
        folder.resize(folder.size() * 2);
    }
    return FoldAbsolutePath(std::string(folder.data()) + "/" + name);
}

}  // namespace platform
