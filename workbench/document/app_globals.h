// The program-wide object: folders, remembered dialog choices, command-line
// arguments, the periodic table and the space-group tables. Created once at
// start-up before any window and reached through `appGlobals`.
#pragma once
#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "document/document_data.h"

namespace FX {
class FXList;
class FXRecentFiles;
class FXTextField;
class FXCheckButton;
}  // namespace FX
class GLViewWindow;
class GLChild;

constexpr int SPACE_GROUP_ROWS = 530;
constexpr int SPACE_GROUP_COUNT = 230;
constexpr int ALTERNATIVE_ROWS = 107;  // rows 0..106 may carry alternative symbols
constexpr int MAX_SETTINGS = 20;
constexpr int MAX_ARGUMENTS = 50;

// One line of "pertab.dat".
struct ElementRecord {
    std::string symbol;  // at most 2 characters
    std::string name;    // at most 36 characters
    double mass = 0;
    double value1 = 0;   // the first number of the line (the atomic number)
    // The line's further values in file order: three numbers, an integer and
    // seven numbers.
    std::array<double, 3> data1{};
    int32_t dataInt = 0;
    std::array<double, 7> data2{};
};

// The interface builder's remembered choices.
struct InterfaceChoices {
    int32_t unitCellChoice = 0;
    int32_t removalMethod = 0;
    int32_t translatedCrystal = 1;
    int32_t keepDensityConstant = 1;
    double vacuumGap = 1.5;
    double minimumSeparation = 1.5;
};

// The animation panel's widgets (owned by the main window).
struct AnimationWidgets {
    FX::FXList* frameList = nullptr;
    FX::FXTextField* delayField = nullptr;
    FX::FXCheckButton* makeMpegCheck = nullptr;
    FX::FXCheckButton* createAviCheck = nullptr;
    FX::FXCheckButton* showTempCheck = nullptr;
    FX::FXCheckButton* invertColorsCheck = nullptr;
    FX::FXTextField* minTemperatureField = nullptr;
    FX::FXTextField* maxTemperatureField = nullptr;
};

// The time settings of the last run the user confirmed: new documents start
// from them rather than from the built-in ones.
struct LastRunSettings {
    bool set = false;
    double timeStep = 0;
    int32_t stepCount = 0;
    uint8_t timeReduced = 0, timeFemtoseconds = 0;
};

class AppGlobals {
public:
    AppGlobals();

    GLViewWindow* mainWindow = nullptr;
    // The main window's list of recent files, which documents add to as they
    // are opened and saved; null without a main window.
    FX::FXRecentFiles* recentFiles = nullptr;
    AnimationWidgets animationWidgets;
    std::array<double, ELEMENT_COUNT> bondRadii{};
    std::array<double, ELEMENT_COUNT> bondRadiiCopy{};
    std::array<Color, ELEMENT_COUNT> elementColorTable{};
    std::string programFolder;  // ends with "/"
    std::string imageFolder, documentFolder, importFolder;
    // The last folders frames were chosen in and a structure was exported
    // to, for this run of the program.
    std::string frameFolder, exportFolder;
    int32_t imageFilterIndex = 0;
    int32_t importFilterIndex = 0;
    int32_t resultFilterIndex = 0;
    LastRunSettings lastRun;
    std::array<std::string, MAX_SETTINGS> settingsList;
    std::array<std::string, SPACE_GROUP_COUNT> spaceGroupNames;
    std::array<std::string, MAX_ARGUMENTS> commandLine;
    int32_t argumentCount = 0;
    FX::FXTextField* atomCountField = nullptr;
    FX::FXTextField* selectedCountField = nullptr;
    GLChild* animatingDocument = nullptr;
    uint16_t clipboardFormat = 0;  // the toolkit's drag type of "Tavrel2"
    uint8_t jobRunning = 0;
    std::array<std::string, SPACE_GROUP_ROWS> spaceGroupKeys;
    std::array<std::string, SPACE_GROUP_ROWS> spaceGroupSymbols;
    std::array<std::string, 110> alternativeSymbols1;
    std::array<std::string, 110> alternativeSymbols2;
    std::array<ElementRecord, ELEMENT_COUNT> elements;
    InterfaceChoices interfaceChoices;

    // Reads "pertab.dat", "ItTable.dat" and "spacegrpname.dat" from the
    // folder, in that order. False when a file cannot be opened or is short
    // or malformed; `error`, when given, then tells which file and line.
    bool loadReferenceData(const std::string& folder, std::string* error = nullptr);

    // 0..104, or ELEMENT_COUNT when no element has the symbol (exact case).
    int elementIndexBySymbol(const std::string& symbol) const;
    int firstSpaceGroupRow(int number) const;
    int listSpaceGroupSettings(int number);
    std::string spaceGroupSymbol(int number, const std::string& setting) const;
    std::string alternativeSpaceGroupSymbol(int number, std::string& setting) const;
    int findSpaceGroupNumber(const std::string& symbol) const;
    bool findSpaceGroupSetting(const std::string& symbol, std::string& setting) const;
    // Opens the file with the desktop's opener: 1 when it was handed over;
    // 0 after an error box that says why it could not be.
    int shellOpen(const std::string& path) const;

private:
    int findSpaceGroupRow(const std::string& symbol) const;
};

// The one program-wide object; null until the program's entry creates it.
extern AppGlobals* appGlobals;

// Start-up step: loads the reference data from the folder and, when that
// fails, writes "Can't open pertab.dat or ItTable.dat files" to `out`.
bool loadReferenceDataOrReport(AppGlobals& globals, const std::string& folder, std::ostream& out);

// Reads one "pertab.dat" line; false when it is short or malformed.
bool parseElementLine(const std::string& line, ElementRecord& record, Color& color, double& bondRadius);
