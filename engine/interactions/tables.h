// Tabulated pair and embedded-atom functions: the table file reader, the
// derivative tables and the lookups by linear interpolation.
#pragma once

#include <string>

#include "core/exact_sums.h"
#include "core/state_interactions.h"

namespace zuro {

// Reads every section of a table file. `kind` is not used; ti and tj are
// left holding the types of the last "pair" section read.
void READ_TABLE(int kind, int& ti, int& tj, const std::string& name);

// Refuses a job whose particles need a table that no file gave: the pair
// table of every pair of their types whose slot a "poten" line marked as
// tabulated (every pair with the embedded-atom method), and with that
// method the density and embedding tables of every type; the message names
// the file and the missing section.
void CHECK_TABLES();

void FORM_DUDR_TABLE(int s);
void FORM_PRDEN_TABLE(int t);
void FORM_PREMB_TABLE(int t);

double U_TABLE(double r2, int s);
double DUDR_TABLE(double r, int s);
double RO_TABLE(double r2, int t);
double DRODR_TABLE(double r, int t);
double E_TABLE(double rho, int t);
double DEDRO_TABLE(double rho, int t);

// Embedding energy and its slope at a density rho of at least the table's
// first. Above the last density the energy continues the last interval in
// a straight line and the slope is that line's, so forces stay the gradient
// of the energy of a compressed metal.
double EMBEDDING_ENERGY(const EamTable& e, double rho);
double EMBEDDING_SLOPE(const EamTable& e, double rho);

// The grid of the fixed-point sums of host densities, chosen from the
// terms of the density pass itself (the largest of them, at most `count` in
// one density), not from the tables, whose values near r = 0 may be far
// larger than any pair ever takes: the finest grid that takes them, in
// steps of 2^4, so that a pass seldom finds its terms calling for another
// grid than the last pass's.
FixedGrid EAM_DENSITY_GRID(double largest, double count);

}  // namespace zuro
