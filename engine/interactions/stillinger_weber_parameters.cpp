// The reader of the angle-term numbers of "watanabe.dat".
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "core/err_msg.h"
#include "core/file_names.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/strings.h"
#include "interactions/stillinger_weber_parameters.h"

namespace zuro {

namespace {

// The file as one stat sees it: a file rewritten in place changes its
// modification time or size, one replaced by another its inode.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

std::array<double, 34> readNumbers(const std::string& path, const char* name) {
    std::ifstream in(path, std::ios::binary);
    if (!in) ERR_MSG("Can't open file: " + PAD80(name));
    FreeReader reader(in, name);
    std::array<double, 34> W{};
    for (int k = 1; k <= 33; ++k) {
        if (!reader.readDouble(W[static_cast<size_t>(k)]))
            ERR_MSG("Error in watanabe.dat: 33 numbers are needed, one at the start of each line");
        reader.skipRestOfLine();
    }
    return W;
}

}  // namespace

std::array<double, 34> sw::READ_WATANABE() {
    const char* name = "watanabe.dat";
    const std::string path = INPUT_FILE_PATH(name);
    // Every force evaluation takes the file as it is then, but parsing it
    // each step cost a run of a few hundred atoms a tenth of its time: the
    // numbers are read again only when a stat shows another file or a
    // changed one.
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        // A script of plain silicon needs no file: without one the numbers
        // are those the program folder's file holds. (Anything else that
        // keeps the file from a stat is the open's error below.)
        std::error_code ec;
        if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found)
            return readNumbers(path, name);
        // A file the engine has read and that is gone since (removed while
        // the run goes on) leaves its numbers: switching to the published
        // ones would change the potential in the middle of the simulation.
        if (!G.WATANABE_NUMBERS) return PUBLISHED_NUMBERS;
        if (!G.WATANABE_GONE_SAID)
            CONSOLE_LINE(" WARNING: watanabe.dat is gone: the numbers read from it stay in use");
        G.WATANABE_GONE_SAID = true;
        return *G.WATANABE_NUMBERS;
    }
    const FileStamp stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    static std::mutex guard;
    static std::string keptPath;
    static FileStamp kept;
    static std::array<double, 34> keptNumbers{};
    const std::lock_guard<std::mutex> hold(guard);
    if (keptPath != path || !(kept == stamp)) {
        keptNumbers = readNumbers(path, name);
        keptPath = path, kept = stamp;
    }
    G.WATANABE_NUMBERS = keptNumbers;
    G.WATANABE_GONE_SAID = false;
    return keptNumbers;
}

}  // namespace zuro
