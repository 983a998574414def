// The selection: the flags SELECTED and their count N_SELECTED, and the
// selection files that name particles by number.
#pragma once

#include <string>
#include <vector>

namespace zuro {

void SELECT_ALL();
void SELECT_NONE();
void INVERT_SELECT();
// Geometric and type selections narrow the current selection.
void SELECT_BOX(double x1, double y1, double z1, double x2, double y2, double z2);
void SELECT_SPHERE(double x0, double y0, double z0, double r);
// axis: 0 = x, 1 = y, 2 = z; z0 is the coordinate of the lower end along the axis.
void SELECT_CYLINDER(int axis, double x0, double y0, double z0, double r, double top);
void SELECT_TYPE(int t);
// Prints how many particles are selected.
void MSG_SEL();

// Reads a selection file: a count, then that many 1-based particle indices.
enum class SelectionFile { Ok, CantOpen, BadData };
// BadData: the count or an index is not an integer, the count is negative,
// an index lies outside 1..N_PARTICLES, or the file ends early.
SelectionFile readSelectionFile(const std::string& name, std::vector<int>& indices);

}  // namespace zuro
