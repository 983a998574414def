/*
 * Passes the command-line arguments after the program name to tgx::run, whose status becomes the
 * exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "column_extract.h"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return tgx::run(args, std::cout, std::cerr);
}
