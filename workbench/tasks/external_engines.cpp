/*
 * Composes the scripts, name lists and templates for the two outside programs and writes them
 * beside the saved document. The text functions only build strings; the two create functions check
 * that the document has a path, which gives the folder, and pass the texts to writeAll. Each
 * script runs its program and then cuts the results into small text files with the column tool.
 * File names recur across these texts, so a name changed in one must be changed in the others.
 */
#include "tasks/external_engines.h"

#include <utility>

#include "tasks/job_text.h"

namespace {

// The column-extraction tool ships in the program folder.
std::string columnTool(const std::string& programFolder) { return shellQuote(programFolder + "tgx"); }

// Stops at the first file that cannot be written and names its path in the message; files written
// before it stay on disk.
CreateResult writeAll(const std::string& folder, const std::vector<std::pair<const char*, std::string>>& files) {
    for (const auto& [name, text] : files) {
        const std::string path = joinPath(folder, name);
        if (!writeTextFile(path, text)) return {false, "Error", cantWriteMessage(path)};
    }
    return {true, "", ""};
}

}  // namespace

// Abinit 9 prints the total energy in eV on a line "total_energy_eV     : "
// of its energy summary, older releases on " Total energy(eV)= " (the value
// in columns 22 to 42). The forces are cut from the column after the atom
// number: a first component of -10 eV/Å or less starts before column 11.
std::string abinitBatchText(const std::string& programFolder, const std::string& abinitProgram, int atomCount) {
    const std::string tool = columnTool(programFolder);
    // The old output is removed first so that a run that writes none cannot pass off earlier
    // results as its own. The second energy extraction runs only when the first ends with a
    // failure status, and its ">" starts energy.txt afresh. File names are relative, so the script
    // has to run in the job folder.
    return "#!/bin/sh\n"
           "rm -f Abinit.out\n" +
           shellQuote(abinitProgram) + " < Abinit.files > log\n" +
           tool + " Abinit.out \"total_energy_eV\" 1 22 80 > energy.txt ||\n  " +
           tool + " Abinit.out \"Total energy(eV)\" 1 22 42 > energy.txt\n" +
           tool + " Abinit.out \"cartesian forces (eV/Angstrom) at end:\" -" + std::to_string(atomCount) +
           " 6 80 > forces.txt\n" +
           tool + " Abinit.out \"Cartesian components of stress tensor (GPa)\" 4 > press.txt\n";
}

std::string abinitFilesText(const std::vector<std::string>& pseudopotentialFiles) {
    // "Abinit.out" is the file the script removes and reads, so the two texts must agree on it.
    std::string text = "Abinit.in\nAbinit.out\nAbinit_i\nAbinit_o\nAbinit_x\n";
    for (const std::string& file : pseudopotentialFiles) text += file + "\n";
    return text;
}

std::string abinitTemplateText(const std::string& templateText) { return templateText + "\n\n"; }

CreateResult createAbinitFiles(const DocumentData& doc, const std::string& programFolder,
                               const std::string& abinitProgram, const std::vector<std::string>& pseudopotentialFiles,
                               const std::string& templateText) {
    if (doc.documentPath.empty()) return {false, "Info", "You must save document"};
    // The script holds the atom count of this moment as a plain number, so it no longer fits once
    // atoms are added or removed.
    return writeAll(folderOf(doc.documentPath),
                    {{"r_Abinit.bat", abinitBatchText(programFolder, abinitProgram, doc.atomCount)},
                     {"Abinit.files", abinitFilesText(pseudopotentialFiles)},
                     {"Abinit.in_Template", abinitTemplateText(templateText)}});
}

std::string gaussianBatchText(const std::string& programFolder, const ExternalEngineSettings& settings,
                              int atomCount) {
    const std::string& program = settings.gaussianProgram;
    // Only the folder of the chosen program is used: "/opt/g03/g03" gives "/opt/g03". The command
    // run below is the bare name g98 or g03, found through PATH.
    const size_t slash = program.find_last_of('/');
    const std::string programFolderOfGaussian = slash == std::string::npos ? "" : program.substr(0, slash);
    const std::string g = shellQuote(programFolderOfGaussian);
    const std::string tool = columnTool(programFolder);
    std::string text = "#!/bin/sh\n";
    // The folder is added at the end of PATH, so directories already listed there are searched
    // first.
    text += "PATH=\"$PATH\":" + g + "; export PATH\n";
    text += "GAUSS_EXEDIR=" + g + "; export GAUSS_EXEDIR\n";
    // g98 runs only when its flag alone is set; with both flags or neither, g03 runs. The files
    // keep their g98 names either way.
    text += settings.gaussian98 && !settings.gaussian03 ? "g98 < g98.gjf > g98.out\n" : "g03 < g98.gjf > g98.out\n";
    // The same pattern: both flags or neither choose the " Energy= " line.
    if (settings.energyFromScfDone && !settings.energyFromEnergyLine)
        text += tool + " g98.out \"SCF Done:\" 1 30 43 > energy.txt\n";
    else
        text += tool + " g98.out \" Energy= \" 1 12 26 > energy.txt\n";
    text += tool + " g98.out \"Forces (Hartrees/Bohr)\" " + std::to_string(atomCount + 3) + " > forces.txt\n";
    return text;
}

std::string gaussianNamesText(const DocumentData& doc) {
    std::string text;
    for (int32_t i = 0; i < doc.atomCount; ++i) {
        const int type = doc.atomTypes[uint32_t(i)];
        // Types count from 1 and typeNames from 0. A type out of range gives an empty line, so
        // line n still belongs to atom n.
        text += (type >= 1 && type <= MAX_TYPES ? doc.typeNames[size_t(type - 1)] : std::string()) + "\n";
    }
    return text;
}

std::string gaussianTemplateText(const ExternalEngineSettings& settings) {
    // The blank lines end the route and title sections of the input. spinIndex counts from 0, so
    // charge 0 with index 1 gives "0 2".
    return "#N " + settings.gaussianMethod + " force\n\ntitle\n\n" + std::to_string(settings.gaussianCharge) + " " +
           std::to_string(settings.spinIndex + 1) + "\n";
}

CreateResult createGaussianFiles(const DocumentData& doc, const std::string& programFolder,
                                 const ExternalEngineSettings& settings) {
    if (doc.documentPath.empty()) return {false, "Info", "You must save document"};
    return writeAll(folderOf(doc.documentPath),
                    {{"r_Gaussian.bat", gaussianBatchText(programFolder, settings, doc.atomCount)},
                     {"g98_Names.gjf", gaussianNamesText(doc)},
                     {"g98_Template.gjf", gaussianTemplateText(settings)}});
}
