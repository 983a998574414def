#include <gtest/gtest.h>

#include "formats/structure_formats.h"

// Document windows are titled with it.
TEST(FileTitle, IsTheNameWithoutFolderAndLastExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/data/quartz.tvr", "quartz"}, {"quartz.tvr", "quartz"},    {"/data/POSCAR", "POSCAR"},
        {"/a.b/c.d.cif", "c.d"},        {"/data/dir.x/file", "file"}, {"Untitled", "Untitled"},
    };
    for (const auto& [path, title] : cases) EXPECT_EQ(fileTitle(path), title) << path;
}
