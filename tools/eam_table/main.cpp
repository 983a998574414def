/*
 * Passes the command-line arguments after the program name to eamtable::run, whose status becomes
 * the exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "eam_table.h"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return eamtable::run(args, std::cout, std::cerr);
}
