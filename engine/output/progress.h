// The progress file "out_xyz.txt" polled by the workbench, the snapshots in
// "pdb_v", and the final configuration files written by "finish".
#pragma once

namespace zuro {

// flag 0 (or no particles): the single zero line that marks the end of a run;
// otherwise the steps done (ISTEP - 1, as the snapshots are numbered: call
// it once the step number has passed the last step done), time,
// temperature, total energy and all coordinates.
void OUTPUT_XYZ(int flag);
// One snapshot: pdb_v/NNNNNNNN.pdb and .v, a frame of "dump.vel" and rows of
// the coordinate and velocity side file.
void OUTPUT_PDB_V();
// "zuro.xyz" and "zuro.v".
void OUTPUT_STATE();

}  // namespace zuro
