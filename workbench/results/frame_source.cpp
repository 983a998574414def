#include "results/frame_source.h"

std::string pathExtension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot <= start) return {};
    return path.substr(dot + 1);
}

std::string replaceExtension(const std::string& path, const std::string& extension) {
    std::string current = pathExtension(path);
    if (current.empty() && (path.empty() || path.back() != '.')) return path + extension;
    return path.substr(0, path.size() - current.size() - 1) + extension;
}
