// What one run of the program remembers between documents and dialogs: the
// folders the file dialogs start in, the filter choices, the time settings
// of the last confirmed run, the interface builder's choices and the
// documents named on the command line. Plain data, owned by the program's
// entry and passed by reference to the code that reads or updates it.
#pragma once
#include <array>
#include <cstdint>
#include <string>

constexpr int MAX_ARGUMENTS = 50;

// The interface builder's remembered choices.
struct InterfaceChoices {
    int32_t unitCellChoice = 0;
    int32_t removalMethod = 0;
    int32_t translatedCrystal = 1;
    int32_t keepDensityConstant = 1;
    double vacuumGap = 1.5;
    double minimumSeparation = 1.5;
};

// The time settings of the last run the user confirmed: new documents start
// from them rather than from the built-in ones.
struct LastRunSettings {
    bool set = false;
    double timeStep = 0;
    int32_t stepCount = 0;
    uint8_t timeReduced = 0, timeFemtoseconds = 0;
};

struct SessionSettings {
    std::string programFolder;  // ends with "/"
    std::string imageFolder, documentFolder, importFolder;
    // The last folders frames were chosen in and a structure was exported
    // to, for this run of the program.
    std::string frameFolder, exportFolder;
    int32_t imageFilterIndex = 0;
    int32_t importFilterIndex = 0;
    int32_t resultFilterIndex = 0;
    LastRunSettings lastRun;
    InterfaceChoices interfaceChoices;
    std::array<std::string, MAX_ARGUMENTS> commandLine;
    int32_t argumentCount = 0;
};
