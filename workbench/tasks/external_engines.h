// The files through which the engine drives the outside DFT and
// quantum-chemistry programs: batch files run by /bin/sh (their names are
// the engine's), the files file and the templates, written into the job
// folder by the configuration dialogs' "Create".
#pragma once
#include <string>
#include <vector>

#include "document/document_data.h"

struct CreateResult {
    bool ok = false;
    std::string title;    // of the message box when not ok
    std::string message;
};

// "r_Abinit.bat": removes the old output, runs the program on "Abinit.files"
// and cuts energy, forces and stress out of "Abinit.out" with the column
// tool of the program folder. Every path is single-quoted.
std::string abinitBatchText(const std::string& programFolder, const std::string& abinitProgram, int atomCount);
// "Abinit.files": input, output and the three file roots, then one
// pseudopotential file per type.
std::string abinitFilesText(const std::vector<std::string>& pseudopotentialFiles);
// "Abinit.in_Template": the template followed by two line ends.
std::string abinitTemplateText(const std::string& templateText);
// Writes the three files into the document's folder.
CreateResult createAbinitFiles(const DocumentData& doc, const std::string& programFolder,
                               const std::string& abinitProgram, const std::vector<std::string>& pseudopotentialFiles,
                               const std::string& templateText);

// "r_Gaussian.bat": puts the program's folder on the path, runs g03 or g98
// on "g98.gjf" into "g98.out" and cuts the energy and the forces out.
std::string gaussianBatchText(const std::string& programFolder, const ExternalEngineSettings& settings,
                              int atomCount);
// "g98_Names.gjf": the type name of every atom, in atom order.
std::string gaussianNamesText(const DocumentData& doc);
// "g98_Template.gjf": route line, title and charge with multiplicity.
std::string gaussianTemplateText(const ExternalEngineSettings& settings);
// Writes the three files into the document's folder.
CreateResult createGaussianFiles(const DocumentData& doc, const std::string& programFolder,
                                 const ExternalEngineSettings& settings);
