// Circles in a graph of includes, for the tests that hold the layers.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// from -> to -> one file of `from` that includes a file of `to`.
using Arrows = std::map<std::string, std::map<std::string, std::string>>;

// A circle of the arrows, each arrow shown with a file that draws it; empty
// when there is none.
inline std::string firstCircle(const Arrows& arrows) {
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    std::string circle;
    std::function<void(const std::string&)> visit = [&](const std::string& from) {
        state[from] = 1;
        path.push_back(from);
        const auto targets = arrows.find(from);
        if (targets != arrows.end())
            for (const auto& [to, file] : targets->second) {
                if (!circle.empty()) break;
                if (state[to] == 1) {
                    for (auto it = std::find(path.begin(), path.end(), to); it != path.end(); ++it) {
                        const std::string& next = it + 1 != path.end() ? *(it + 1) : to;
                        circle += *it + " -> " + next + " (" + arrows.at(*it).at(next) + ")\n";
                    }
                } else if (state[to] == 0) {
                    visit(to);
                }
            }
        path.pop_back();
        state[from] = 2;
    };
    for (const auto& [from, targets] : arrows)
        if (circle.empty() && state[from] == 0) visit(from);
    return circle;
}

}  // namespace testsupport
