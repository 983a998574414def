// Local radial distribution: the distances from one centre atom to the atoms
// of one type (or of all types), as neighbour counts per distance shell or
// normalised to g(r), for one structure or summed over frames.
#pragma once
#include <string>
#include <vector>

#include "document/work_progress.h"
#include "results/frame_source.h"

// Texts of the report when the centre atom is not of the first type.
extern const char* const RDF_CENTRE_TYPE_CAPTION;
extern const char* const RDF_CENTRE_TYPE_MESSAGE;

// The settings of the dialog, checked before anything is counted: an empty
// text when they can be used, otherwise the message to show.
std::string rdfSettingsError(double rMin, double rMax, double dr, int centreAtom, int atomCount);

// Number of bins from rMin up to at least one bin width past rMax; 0 when
// the settings are unusable.
int rdfBinCount(double rMin, double rMax, double dr);

// Left edges: r[i] = rMin + i·dr by repeated addition.
std::vector<double> rdfBinEdges(double rMin, int n, double dr);

enum class RdfCount {
    Counted,
    CentreNotOfType1,  // the centre atom is not of type1: nothing counted
    NoCentre,          // no atom of type1, or the centre number is past the atoms
};

// The centre chosen for centreAtom 0: the atom of type1 (any type when 0)
// nearest to the centroid of all atoms, the first in atom order on a tie;
// -1 when there is none. Returns a 0-based index.
int automaticRdfCentre(const FrameAtoms& atoms, int type1);

// Adds the neighbour counts of one structure to h (n bins from rMin, width
// dr) and, unless coordinationOnly, normalises h to g(r). The centre is the
// 1-based atom number centreAtom, or automatic for 0. Types are 1-based, 0 for
// all types. Distances are taken in single precision.
RdfCount calcRdf(const FrameAtoms& atoms, bool coordinationOnly, int centreAtom, int type1, int type2, double rMin,
                 int n, double dr, std::vector<double>& h);

// Turns summed counts into g(r) for a histogram whose upper end is R; a
// histogram without any count is left as it is.
void normalizeRdfHistogram(double R, int n, const double* r, double* h);

struct RdfOverFrames {
    int frames = 0;           // frames read
    int centreMismatches = 0; // frames whose centre was not of type1
};

// The same summed over every frame of the source: g(r) from the summed
// counts, or the mean coordination numbers per frame. The ticker counts the
// frames; when its progress stops the work, `h` holds raw counts so far.
RdfOverFrames calcRdfOverFrames(FrameSource& frames, bool coordinationOnly, int centreAtom, int type1, int type2,
                                double rMin, int n, double dr, std::vector<double>& h,
                                ProgressTicker* ticker = nullptr);
