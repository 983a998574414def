// The progress file "out_xyz.txt" polled by the workbench, and the final
// configuration files written by "finish".
#pragma once

namespace zuro {

// flag 0 (or no particles): the single zero line that marks the end of a run.
void OUTPUT_XYZ(int flag);
// "zuro.xyz" and "zuro.v".
void OUTPUT_STATE();

}  // namespace zuro
