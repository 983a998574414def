// The reader of the angle-term numbers of "watanabe.dat".
#include <filesystem>
#include <fstream>

#include "core/err_msg.h"
#include "core/file_names.h"
#include "core/layout.h"
#include "core/strings.h"
#include "interactions/stillinger_weber_parameters.h"

namespace zuro {

std::array<double, 34> sw::READ_WATANABE() {
    const char* name = "watanabe.dat";
    const std::string path = INPUT_FILE_PATH(name);
    // A script of plain silicon needs no file: without one the numbers are
    // those the program folder's file holds.
    std::error_code ec;
    if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found)
        return PUBLISHED_NUMBERS;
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

}  // namespace zuro
