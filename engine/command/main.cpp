// zuro: the console simulation engine. It takes no arguments and runs the
// script "lat.txt" of its working directory.
#include "command/script.h"

int main() { return zuro::RUN_ENGINE(); }
