// The help pages and the user manual shipped in the program folder: every
// page the workbench opens exists, every local link of the pages leads to a
// page (and anchor) of the program folder, and the manual describes every
// command of the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::readFile;

namespace {

const fs::path REPO = REPO_DIR;
const fs::path DATA = REPO / "data";

std::vector<fs::path> filesUnder(const fs::path& dir, const std::set<std::string>& extensions) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && extensions.count(entry.path().extension().string())) files.push_back(entry.path());
    return files;
}

// The ".htm" literals of the workbench sources, as paths below the program
// folder: "Doc/UserManual.htm" stays as it is, a bare page name or
// "help/name.htm" is a page of the folder "help".
std::set<std::string> pagesOpenedBySources() {
    static const std::regex literal(R"re("((?:help/|Doc/)?)([A-Za-z0-9_]+\.htm)")re");
    std::set<std::string> pages;
    for (const char* dir : {"workbench", "platform"})
        for (const fs::path& file : filesUnder(REPO / dir, {".cpp", ".h", ".inc"})) {
            const std::string text = readFile(file.string());
            for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it)
                pages.insert(((*it)[1] == "Doc/" ? "Doc/" : "help/") + (*it)[2].str());
        }
    return pages;
}

std::vector<fs::path> shippedPages() {
    std::vector<fs::path> pages = filesUnder(DATA / "help", {".htm"});
    for (const fs::path& page : filesUnder(DATA / "Doc", {".htm"})) pages.push_back(page);
    return pages;
}

std::set<std::string> idsOf(const std::string& html) {
    static const std::regex id(R"re(\sid="([^"]*)")re");
    std::set<std::string> ids;
    for (std::sregex_iterator it(html.begin(), html.end(), id), end; it != end; ++it) ids.insert((*it)[1].str());
    return ids;
}

bool isInside(const fs::path& path, const fs::path& folder) {
    const std::string p = path.lexically_normal().string(), f = folder.lexically_normal().string() + "/";
    return p.compare(0, f.size(), f) == 0;
}

}  // namespace

TEST(HelpPages, EveryPageTheProgramOpensIsShipped) {
    const std::set<std::string> pages = pagesOpenedBySources();
    // The scan must see the pages it is meant to see.
    EXPECT_TRUE(pages.count("Doc/UserManual.htm"));
    EXPECT_TRUE(pages.count("help/rundlg.htm"));
    for (const std::string& page : pages) EXPECT_TRUE(fs::is_regular_file(DATA / page)) << "missing " << page;
}

TEST(HelpPages, LocalLinksResolveInsideTheProgramFolder) {
    static const std::regex link(R"re(\s(?:href|src)="([^"]*)")re");
    const std::vector<fs::path> pages = shippedPages();
    ASSERT_FALSE(pages.empty());
    for (const fs::path& page : pages) {
        const std::string html = readFile(page.string());
        for (std::sregex_iterator it(html.begin(), html.end(), link), end; it != end; ++it) {
            const std::string target = (*it)[1].str();
            // Pages are read without a network: no address of another scheme.
            ASSERT_EQ(target.find(':'), std::string::npos) << page << " links to " << target;
            const size_t hash = target.find('#');
            const std::string file = target.substr(0, hash);
            const fs::path resolved = file.empty() ? page : (page.parent_path() / file).lexically_normal();
            ASSERT_TRUE(isInside(resolved, DATA)) << page << " links outside the program folder: " << target;
            ASSERT_TRUE(fs::is_regular_file(resolved)) << page << " links to a missing file: " << target;
            if (hash != std::string::npos) {
                EXPECT_TRUE(idsOf(readFile(resolved.string())).count(target.substr(hash + 1)))
                    << page << " links to a missing anchor: " << target;
            }
        }
    }
}

TEST(HelpPages, ManualDescribesEveryEngineCommand) {
    static const std::regex entry(R"re(\{"([a-z_0-9]+)",)re");
    const std::string table = readFile((REPO / "engine/command/command_table.cpp").string());
    const std::set<std::string> ids = idsOf(readFile((DATA / "Doc/UserManual.htm").string()));
    int commands = 0;
    for (std::sregex_iterator it(table.begin(), table.end(), entry), end; it != end; ++it, ++commands)
        EXPECT_TRUE(ids.count("cmd-" + (*it)[1].str())) << "no entry for the command " << (*it)[1];
    EXPECT_GT(commands, 100);
}
