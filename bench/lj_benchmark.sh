#!/usr/bin/env bash
# Side-by-side speed benchmark of zuro against serial LAMMPS on the classic
# Lennard-Jones benchmark: liquid argon (epsilon 0.0104 eV, sigma 3.405 A,
# mass 39.948) started as an fcc crystal at reduced density 0.8442 with
# T* = 1.44, cut-off 2.5 sigma, 100 steps of NVE with a time step of 0.005
# reduced units, neighbour lists with the same skin (0.3 sigma) in both.
#
# Usage: bench/lj_benchmark.sh [repeats] [cells...]
#   repeats  runs of each program and size, alternating (default 3)
#   cells    fcc cells along each edge (default: 20 40, i.e. 32,000 and
#            256,000 atoms)
#
# Step time is the wall time of a 100-step run minus that of a 0-step run of
# the same job (set-up, first force evaluation and output excluded alike for
# both programs); the best of the repeats is reported. Peak memory is the
# maximum resident set size of the 100-step run.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
repeats="${1:-3}"
shift || true
cells=("$@")
[ "${#cells[@]}" -gt 0 ] || cells=(20 40)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

lmp_bin=""
find_lammps() {
    for b in lmp lmp_serial; do
        if command -v "$b" >/dev/null 2>&1; then lmp_bin="$(command -v "$b")"; return 0; fi
    done
    return 1
}
if ! find_lammps; then
    echo "Installing LAMMPS (Debian package lammps) ..."
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq lammps >/dev/null
    find_lammps || { echo "LAMMPS binary (lmp or lmp_serial) not found after installing" >&2; exit 1; }
fi
[ -x /usr/bin/time ] || as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >/dev/null

# Optimised engine build of its own (the project's flags keep
# -ffp-contract=off and never -ffast-math).
build="$repo/build-bench"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVREL_BUILD_WORKBENCH=OFF \
    -DCMAKE_CXX_FLAGS="-O3 -march=native" >/dev/null
cmake --build "$build" --target zuro -j4 >/dev/null
zuro="$build/bin/zuro"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Physical parameters, both programs in A, amu, eV.
eps=0.0104; sigma=3.405; mass=39.948
read -r lattice rc skin temp tau <<<"$(awk -v e=$eps -v s=$sigma -v m=$mass 'BEGIN{
    a = s * (4.0 / 0.8442) ^ (1.0 / 3.0)          # fcc lattice constant at rho* = 0.8442
    kB = 8.617333262e-5                             # eV/K
    printf "%.6f %.6f %.6f %.4f %.8f", a, 2.5 * s, 0.3 * s, 1.44 * e / kB, s * sqrt(m / e) }')"
# Internal time unit of zuro with rx 1, amx 1, ux 1: 1 A / sqrt(eV/amu).
dt_zuro="$(awk -v t=$tau 'BEGIN{printf "%.6f", 0.005 * t}')"
dt_ps="$(awk -v t=$tau 'BEGIN{u = 1e-10 / sqrt(1.602176634e-19 / 1.66053906660e-27); printf "%.8f", 0.005 * t * u * 1e12}')"
rlist="$(awk -v rc=$rc -v sk=$skin 'BEGIN{printf "%.6f", (rc + sk) / rc}')"

write_jobs() {  # $1 cells along an edge, $2 steps, $3 folder
    local n=$1 steps=$2 dir=$3
    mkdir -p "$dir/zuro" "$dir/lammps"
    cat >"$dir/zuro/lat.txt" <<ZURO
rx 1
amx 1
ux 1
a=$lattice
group 4
1 0 0 0
1 a/2 a/2 0
1 a/2 0 a/2
1 0 a/2 a/2
gen $((n - 1)) $((n - 1)) $((n - 1))
a 0 0
0 a 0
0 0 a
box $n $n $n
mass $mass
poten 1 1 lj
lj_sigma $sigma 1 1
u $eps 1 1
lj_n 12 1 1
lj_m 6 1 1
rc $rc 1 1
rlist $rlist 60
temp $temp
dtime $dt_zuro
print 50
save 100000
run $steps
finish
ZURO
    cat >"$dir/lammps/in.lj" <<LMP
units metal
atom_style atomic
lattice fcc $lattice
region box block 0 $n 0 $n 0 $n
create_box 1 box
create_atoms 1 box
mass 1 $mass
velocity all create $temp 87287 loop geom
pair_style lj/cut $rc
pair_coeff 1 1 $eps $sigma
neighbor $skin bin
neigh_modify delay 0 every 1 check yes
fix 1 all nve
timestep $dt_ps
thermo 50
run $steps
LMP
}

# Runs one job; prints "seconds peak-KB".
run_job() {  # $1 program (zuro|lammps), $2 folder
    local dir=$2/$1 out
    if [ "$1" = zuro ]; then
        out="$( { cd "$dir" && /usr/bin/time -f "TIME %e %M" "$zuro" </dev/null >console.txt; } 2>&1 )"
    else
        out="$( { cd "$dir" && /usr/bin/time -f "TIME %e %M" "$lmp_bin" -in in.lj -log none </dev/null >console.txt; } 2>&1 )"
    fi
    echo "$out" | awk '/^TIME/{print $2, $3}'
}

best() { sort -g | head -1; }

results=()
for n in "${cells[@]}"; do
    atoms=$((4 * n * n * n))
    write_jobs "$n" 100 "$work/$n/steps"
    write_jobs "$n" 0 "$work/$n/setup"
    declare -A step=() mem=()
    for prog in zuro lammps; do : >"$work/$n/$prog.times"; done
    for ((r = 1; r <= repeats; r++)); do
        for prog in zuro lammps; do
            read -r t100 m100 <<<"$(run_job $prog "$work/$n/steps")"
            read -r t0 _ <<<"$(run_job $prog "$work/$n/setup")"
            echo "$(awk -v a=$t100 -v b=$t0 'BEGIN{print a - b}') $m100" >>"$work/$n/$prog.times"
        done
    done
    for prog in zuro lammps; do
        step[$prog]="$(awk '{print $1}' "$work/$n/$prog.times" | best)"
        mem[$prog]="$(awk '{print $2}' "$work/$n/$prog.times" | sort -g | tail -1)"
    done
    awk -v n=$atoms -v tz=${step[zuro]} -v tl=${step[lammps]} -v mz=${mem[zuro]} -v ml=${mem[lammps]} 'BEGIN{
        printf "%d atoms, 100 steps\n", n
        printf "  zuro    %8.3f s  %12.0f atom-steps/s  peak %8.1f MB\n", tz, n * 100 / tz, mz / 1024
        printf "  LAMMPS  %8.3f s  %12.0f atom-steps/s  peak %8.1f MB\n", tl, n * 100 / tl, ml / 1024
        printf "  step-time ratio zuro/LAMMPS %.3f   memory ratio zuro/LAMMPS %.3f\n", tz / tl, mz / ml }'
    results+=("$n ${step[zuro]} ${step[lammps]}")
    # Sanity: the same physics (energies of the last report).
    echo "  zuro PARAM.RES last row:  $(tail -1 "$work/$n/steps/zuro/PARAM.RES" | awk '{print "E_total", $2, "E_pot", $3, "T", $4}')"
    echo "  LAMMPS thermo last row:   $(awk '/^ *Step/{f=1;next} /^Loop/{f=0} f' "$work/$n/steps/lammps/console.txt" | tail -1)"
    echo "  list builds: zuro $(grep -c 'List is updating' "$work/$n/steps/zuro/console.txt"), LAMMPS $(awk '/Neighbor list builds/{print $5}' "$work/$n/steps/lammps/console.txt")"
done
if [ "${#results[@]}" -ge 2 ]; then
    read -r n1 z1 _ <<<"${results[0]}"
    read -r n2 z2 _ <<<"${results[${#results[@]} - 1]}"
    awk -v a=$n1 -v b=$n2 -v za=$z1 -v zb=$z2 'BEGIN{
        printf "zuro step time %d atoms / %d atoms: %.2f (atom ratio %.1f)\n", 4*b*b*b, 4*a*a*a, zb / za, (b*b*b)/(a*a*a) }'
fi
echo "machine: $(lscpu | awk -F: '/Model name/{gsub(/^ +/, "", $2); print $2; exit}'), $(nproc) cores; $(date -u +%Y-%m-%d)"
