#!/usr/bin/env bash
# Writes the embedded-atom tables of the program folder, data/potentials/*.eam:
# the Sutton-Chen copper table of the copper example, and the engine's tables
# of the single-element funcfl files of the Debian package lammps-data
# (/usr/share/lammps/potentials), converted by eam_table for particle type 1.
#
# Usage: tools/make_eam_tables.sh EAM_TABLE_PROGRAM [folder]
#   (the program is built as bin/eam_table; default folder: data/potentials
#   beside tools/)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
converter="${1:?usage: make_eam_tables.sh EAM_TABLE_PROGRAM [folder]}"
folder="${2:-$here/../data/potentials}"
source_folder=/usr/share/lammps/potentials

cp "$here/../examples/copper/cu_sc.eam" "$folder/cu_sc.eam"
for name in Ag_u3 Al_jnp Au_u3 Cu_u3 Ni_u3 Pd_u3 Pt_u3; do
    lower="$(echo "$name" | tr '[:upper:]' '[:lower:]')"
    "$converter" "$source_folder/$name.eam" > "$folder/$lower.eam"
done
