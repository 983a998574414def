#!/usr/bin/env bash
# Side-by-side speed benchmark of zuro and LAMMPS on the systems of the
# LAMMPS benchmark inputs: Lennard-Jones argon, Cu_u3 embedded-atom copper,
# Stillinger-Weber and Tersoff silicon, and (zuro only, LAMMPS has no such
# style) RGL silver; and on the sizes the workbench's jobs mostly have: the
# same kinds at 500 and about 4,000 atoms, a Lennard-Jones crystal melting,
# and rock salt with Born-Mayer-Huggins pairs and the Ewald sum. Each system
# runs in zuro on one thread, on 4 threads and on all cores, and in LAMMPS on
# one process (its plain style and its /opt style where the installed lmp
# has one) and on 4 and on all cores' MPI ranks. A run on k cores takes the
# first k CPUs the benchmark may use (its affinity), the same for both
# programs: zuro's threads and LAMMPS's ranks share the same cores.
#
# Usage: bench/benchmark.sh [-r repeats] [-s "systems"] [-k "levels"] [-L]
#   -r  runs of each program (alternated), the median is reported (default 3)
#   -s  systems among: lj eam sw tersoff rgl (32,000 atoms and, for lj,
#       256,000), lj-small eam-small (500 and 4,000 atoms), sw-small
#       tersoff-small (512 and 4,096), lj-melt (4,000 atoms at T* = 3.5),
#       nacl (1,728 and 4,096 ions, Ewald sum), qeq (one periodic charge
#       equilibration of rock salt, 216 to 4,096 ions); default all
#   -k  the vector-kernel levels zuro's columns run at, each a column set of
#       its own within the same rounds: native (the widest the processor
#       runs, as the engine picks it) and any of sse2 avx2 avx512
#       (ZURO_VECTOR_KERNELS); default native
#   -L  skip the large set-up run (LJ 1,000,188 atoms, set-up and 2 steps)
#
# The cost of 100 steps is the wall time of a run of n steps minus that of
# the same run with 0 steps (set-up, first list and forces, output), times
# 100 / n: n is 100, or 2,000 for the systems of 512 atoms or fewer and
# 1,000 for those of up to 4,096 (a step on all cores takes tens of
# microseconds, the timer's resolution is 10 milliseconds). For qeq
# it is the wall time of a one-step job that equilibrates the charges minus
# that of the same job without. The summary gives each size's ratios: one
# thread against LAMMPS's best serial style, 4 threads against 4 ranks and
# all threads against as many ranks, and the engine's own speed-up from 1 to
# 4 and to all threads, for each kernel level (a level's columns carry its
# name: zuro-4-avx2).
# This is a measurement, not a test: CI never runs it. See bench/README.md.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
repeats=3
systems="lj eam sw tersoff rgl lj-small eam-small sw-small tersoff-small lj-melt nacl qeq"
large=1
levels=native
while getopts "r:s:k:L" opt; do
    case $opt in
        r) repeats=$OPTARG ;;
        s) systems=$OPTARG ;;
        k) levels=$OPTARG ;;
        L) large=0 ;;
        *) sed -n '2,38p' "$0"; exit 2 ;;
    esac
done
for level in $levels; do
    case $level in
        native | sse2 | avx2 | avx512) ;;
        *) echo "unknown kernel level: $level (native, sse2, avx2 or avx512)" >&2; exit 2 ;;
    esac
done
# The suffix of a level's zuro columns ("" for the native one).
level_suffix() { [ "$1" = native ] || echo "-$1"; }
# The CPUs the benchmark may use, in order; a run on k cores takes the first k.
cpus=()
IFS=, read -ra ranges <<<"$(taskset -pc $$ | awk -F': ' '{print $2}')"
for r in "${ranges[@]}"; do
    for ((c = ${r%-*}; c <= ${r#*-}; c++)); do cpus+=("$c"); done
done
cores=${#cpus[@]}
first_cpus() { local IFS=,; echo "${cpus[*]:0:$1}"; }
# The counts of cores the programs run on besides one: 4 (where there are
# more) and all.
counts=()
[ "$cores" -gt 4 ] && counts+=(4)
[ "$cores" -gt 1 ] && counts+=("$cores")

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
need() {  # Debian packages the benchmark uses, installed when missing
    local missing=()
    for p in "$@"; do dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p"); done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing ${missing[*]} ..."
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}
need lammps lammps-data openmpi-bin time
lmp_bin="$(command -v lmp || command -v lmp_serial)"
potentials=/usr/share/lammps/potentials
lmp_help="$("$lmp_bin" -h)"
has_style() { grep -qw -- "$1" <<<"$lmp_help"; }
mpi_root=()
[ "$(id -u)" -eq 0 ] && mpi_root=(--allow-run-as-root)

# Optimised engine build of its own, with the instruction sets of the
# default build (the baseline x86-64, the vector kernels chosen at start;
# the project's flags keep -ffp-contract=off and never -ffast-math).
build="$repo/build-bench"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVREL_BUILD_WORKBENCH=OFF \
    -DTAVREL_NATIVE=OFF -DCMAKE_CXX_FLAGS="" >/dev/null
cmake --build "$build" --target zuro eam_table -j4 >/dev/null
zuro="$build/bin/zuro"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bin/eam_table" "$potentials/Cu_u3.eam" >"$work/cu_u3.tab"

# Internal time unit of zuro with rx 1, amx 1, ux 1 (A, amu, eV), in fs.
fs_unit="$(awk 'BEGIN{printf "%.10f", 1e-10 / sqrt(1.602177e-19 / 1.66057e-27) * 1e15}')"
dt_fs() { awk -v t="$1" -v u="$fs_unit" 'BEGIN{printf "%.8f", t / u}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.6f", a / b}'; }

# fcc (4 atoms) or diamond (8 atoms) crystal of n^3 cells of edge a, as a
# zuro "group"/"gen"/"box" block.
zuro_crystal() {  # $1 fcc|diamond, $2 a, $3 n
    echo "rx 1"; echo "amx 1"; echo "ux 1"; echo "a=$2"
    if [ "$1" = fcc ]; then
        printf 'group 4\n1 0 0 0\n1 a/2 a/2 0\n1 a/2 0 a/2\n1 0 a/2 a/2\n'
    elif [ "$1" = rocksalt ]; then
        printf 'group 8\n1 0 0 0\n1 a/2 a/2 0\n1 a/2 0 a/2\n1 0 a/2 a/2\n'
        printf '2 a/2 0 0\n2 0 a/2 0\n2 0 0 a/2\n2 a/2 a/2 a/2\n'
    else
        printf 'group 8\n1 0 0 0\n1 0 a/2 a/2\n1 a/2 0 a/2\n1 a/2 a/2 0\n'
        printf '1 a/4 a/4 a/4\n1 a/4 3*a/4 3*a/4\n1 3*a/4 a/4 3*a/4\n1 3*a/4 3*a/4 a/4\n'
    fi
    printf 'gen %d %d %d\na 0 0\n0 a 0\n0 0 a\nbox %d %d %d\n' $(($3 - 1)) $(($3 - 1)) $(($3 - 1)) "$3" "$3" "$3"
}

# The physics of each system: lattice, cells, temperature (K), time step (fs),
# skin (A), the zuro interaction lines and the LAMMPS pair lines.
lj_sigma=3.405; lj_eps=0.0104; lj_mass=39.948
lj_a="$(awk -v s=$lj_sigma 'BEGIN{printf "%.6f", s * (4.0 / 0.8442) ^ (1.0 / 3.0)}')"   # rho* = 0.8442
lj_rc="$(awk -v s=$lj_sigma 'BEGIN{printf "%.6f", 2.5 * s}')"
lj_skin="$(awk -v s=$lj_sigma 'BEGIN{printf "%.6f", 0.3 * s}')"
lj_temp="$(awk -v e=$lj_eps 'BEGIN{printf "%.4f", 1.44 * e / 8.617333262e-5}')"          # T* = 1.44
lj_dt="$(awk -v s=$lj_sigma -v m=$lj_mass -v e=$lj_eps -v u="$fs_unit" \
    'BEGIN{printf "%.6f", 0.005 * s * sqrt(m / e) * u}')"                                # 0.005 tau in fs

system_setup() {  # sets the variables of system $1
    sizes="" charged=0 qeq=0
    case $1 in
        lj-small) system_setup lj; sizes="5 10"; return ;;
        lj-melt) system_setup lj; sizes=10
            temp="$(awk -v e=$lj_eps 'BEGIN{printf "%.4f", 3.5 * e / 8.617333262e-5}')"; return ;;
        eam-small) system_setup eam; sizes="5 10"; return ;;
        sw-small) system_setup sw; sizes="4 8"; return ;;
        tersoff-small) system_setup tersoff; sizes="4 8"; return ;;
        qeq) system_setup nacl; sizes="3 4 5 6 8" qeq=1 lmp_style=""; return ;;
        nacl) lattice=rocksalt a=5.64 cells=8 sizes="6 8" temp=300 dt=2 skin=1.0 mass=22.98977 rc=8.4 charged=1
            zuro_pair="$(nacl_pairs zuro)"
            lmp_style=born/coul/long lmp_pair="$(nacl_pairs lammps)" ;;
        lj) lattice=fcc a=$lj_a cells=20 temp=$lj_temp dt=$lj_dt skin=$lj_skin mass=$lj_mass rc=$lj_rc
            zuro_pair="poten 1 1 lj
lj_sigma $lj_sigma 1 1
u $lj_eps 1 1
lj_n 12 1 1
lj_m 6 1 1
rc $lj_rc 1 1"
            lmp_style=lj/cut lmp_pair="pair_style STYLE $lj_rc
pair_coeff 1 1 $lj_eps $lj_sigma" ;;
        eam) lattice=fcc a=3.615 cells=20 temp=300 dt=5 skin=1.0 mass=63.55 rc=4.9500000000000046
            zuro_pair="poten 1 1 eam cu_u3.tab"
            lmp_style=eam lmp_pair="pair_style STYLE
pair_coeff 1 1 $potentials/Cu_u3.eam" ;;
        sw) lattice=diamond a=5.431 cells=16 temp=1000 dt=1 skin=1.0 mass=28.0855 rc=3.77118
            zuro_pair="poten 1 1 sw"
            lmp_style=sw lmp_pair="pair_style STYLE
pair_coeff * * $potentials/Si.sw Si" ;;
        tersoff) lattice=diamond a=5.431 cells=16 temp=1000 dt=1 skin=1.0 mass=28.0855 rc=3.2
            zuro_pair="poten 1 1 tersoff b"
            lmp_style=tersoff lmp_pair="pair_style STYLE
pair_coeff * * $potentials/Si.tersoff Si" ;;
        rgl) lattice=fcc a=4.09 cells=20 temp=300 dt=5 skin=1.0 mass=107.868 rc=5.5
            zuro_pair="poten 1 1 rgl
rgl_a -0.1028 1 1
rgl_hi -1.178 1 1
rgl_p 10.928 1 1
rgl_q 3.139 1 1
rgl_r0 2.889 1 1
rc $rc 1 1"
            lmp_style="" lmp_pair="" ;;
    esac
    per_cell=8
    [ "$lattice" = fcc ] && per_cell=4
    atoms=$((per_cell * cells * cells * cells))
    [ -n "$sizes" ] || sizes=$cells
    [ "$1" = lj ] && sizes="20 40"
    return 0
}

# Steps of the timed run of a crystal of $1 cells per edge with $2 per cell:
# small systems run longer, so the step's fixed costs are measured too.
# (The charge equilibration's jobs run one step, with and without it.)
steps_of() {
    local atoms=$(($2 * $1 * $1 * $1))
    if [ "$qeq" = 1 ]; then echo 100; elif [ $atoms -le 512 ]; then echo 2000; elif [ $atoms -le 4096 ]; then echo 1000; else echo 100; fi
}

# Rock salt: Born-Mayer-Huggins repulsion and dispersion (Fumi-Tosi radii,
# Pauling factors, Mayer's C/r^6; the small D/r^8 term left out), as the
# rocksalt example of the engine has them, and the Ewald sum with alpha
# 0.4/A and a real-space cut-off of 8.4 A; LAMMPS takes its wave vectors for
# a relative force accuracy of 1e-6 at that alpha.
nacl_pairs() {  # $1 zuro|lammps
    awk -v to="$1" 'BEGIN {
        b = 0.338 / 1.602176634; rho = 0.317
        A[1,1] = 1.25 * b * exp(2.340 / rho); A[1,2] = b * exp(2.755 / rho); A[2,2] = 0.75 * b * exp(3.170 / rho)
        C[1,1] = 1.68 / 1.602176634; C[1,2] = 11.2 / 1.602176634; C[2,2] = 116 / 1.602176634
        split("1 1,1 2,2 2", pairs, ",")
        if (to == "lammps") print "pair_style STYLE 8.4"
        for (k = 1; k <= 3; ++k) {
            split(pairs[k], t, " ")
            if (to == "zuro") {
                printf "poten %d %d bks\nbksa %.10e %d %d\nbksb %.10f %d %d\nbksc %.10e %d %d\nrc 8.4 %d %d\n",
                    t[1], t[2], A[t[1],t[2]], t[1], t[2], 1 / rho, t[1], t[2], C[t[1],t[2]], t[1], t[2], t[1], t[2]
            } else {
                printf "pair_coeff %d %d %.10e %.4f 0.0 %.10e 0.0\n", t[1], t[2], A[t[1],t[2]], rho, C[t[1],t[2]]
            }
        }
        if (to == "zuro") print "ewald 8.4 0.4 0"
        else { print "kspace_style ewald 1.0e-6"; print "kspace_modify gewald 0.4" }
    }'
}

write_zuro() {  # $1 system, $2 cells, $3 steps, $4 folder
    system_setup "$1"
    mkdir -p "$4"
    case $1 in
        eam*) cp "$work/cu_u3.tab" "$4/" ;;
        sw*) cp "$repo/data/watanabe.dat" "$4/" ;;
        qeq) cp "$repo/data/qeq_params.dat" "$4/QEq_params.dat" ;;
    esac
    {
        zuro_crystal $lattice "$a" "$2"
        if [ "$charged" = 1 ]; then
            printf 'select type 1\nmass 22.98977\nq 1\nselect all\nselect type 2\nmass 35.453\nq -1\nselect all\n'
        else
            echo "mass $mass"
        fi
        echo "$zuro_pair"
        [ "$qeq" = 1 ] && [ "$3" != 0 ] && echo "qeq 1000 Na Cl"
        # (The Ewald sum runs without a list: its real space goes on cells.)
        [ "$charged" = 1 ] || echo "rlist $(awk -v rc=$rc -v s=$skin 'BEGIN{printf "%.9f", (rc + s) / rc}') 100"
        echo "temp $temp"
        echo "dtime $(dt_fs "$dt")"
        echo "print 50"
        echo "save 100000"
        if [ "$qeq" = 1 ]; then echo "run 1"; else echo "run $3"; fi
        echo "finish"
    } >"$4/lat.txt"
}

write_lammps() {  # $1 system, $2 cells, $3 steps, $4 folder, $5 pair style
    system_setup "$1"
    mkdir -p "$4"
    {
        echo "units metal"
        if [ "$charged" = 1 ]; then
            echo "atom_style charge"
            echo "lattice custom $a a1 1 0 0 a2 0 1 0 a3 0 0 1 basis 0 0 0 basis 0.5 0.5 0 basis 0.5 0 0.5" \
                "basis 0 0.5 0.5 basis 0.5 0 0 basis 0 0.5 0 basis 0 0 0.5 basis 0.5 0.5 0.5"
            echo "region box block 0 $2 0 $2 0 $2"
            echo "create_box 2 box"
            echo "create_atoms 1 box basis 5 2 basis 6 2 basis 7 2 basis 8 2"
            printf 'mass 1 22.98977\nmass 2 35.453\nset type 1 charge 1\nset type 2 charge -1\n'
        else
            echo "atom_style atomic"
            echo "lattice $lattice $a"
            echo "region box block 0 $2 0 $2 0 $2"
            echo "create_box 1 box"
            echo "create_atoms 1 box"
            echo "mass 1 $mass"
        fi
        echo "velocity all create $temp 87287 loop geom"
        echo "${lmp_pair//STYLE/$5}"
        echo "neighbor $skin bin"
        echo "neigh_modify delay 0 every 1 check yes"
        echo "fix 1 all nve"
        echo "timestep $(awk -v t="$dt" 'BEGIN{printf "%.8f", t / 1000}')"
        echo "thermo 50"
        echo "run $3"
    } >"$4/in.bench"
}

# Runs one job in its folder; prints "seconds peak-KB".
run_job() {  # $1 folder, then the command
    local dir=$1
    shift
    (cd "$dir" && /usr/bin/time -o timing.txt -f "%e %M" "$@" </dev/null >console.txt 2>&1) || true
    cat "$dir/timing.txt"
}

# The programs compared on one system: name, kind (zuro or lammps), how (the
# LAMMPS pair style; zuro's kernel level) and the number of threads or ranks.
programs_of() {  # $1 system
    system_setup "$1"
    local k level
    for level in $levels; do
        echo "zuro-1$(level_suffix "$level") zuro $level 1"
        for k in "${counts[@]}"; do echo "zuro-$k$(level_suffix "$level") zuro $level $k"; done
    done
    [ -n "$lmp_style" ] || return 0
    echo "lammps lammps $lmp_style 1"
    local best=$lmp_style
    if has_style "$lmp_style/opt"; then
        echo "lammps-opt lammps $lmp_style/opt 1"
        best=$lmp_style/opt
    fi
    command -v mpirun >/dev/null || return 0
    for k in "${counts[@]}"; do echo "lammps-mpi$k lammps $best $k"; done
}

# (The ranks are not bound to cores of their own: like the engine's threads
# they share the cores the run has.)
run_program() {  # $1 kind, $2 how, $3 ranks/threads, $4 folder
    local on=(taskset -c "$(first_cpus "$3")")
    if [ "$1" = zuro ] && [ "$2" = native ]; then
        run_job "$4" "${on[@]}" env OMP_NUM_THREADS="$3" "$zuro"
    elif [ "$1" = zuro ]; then
        run_job "$4" "${on[@]}" env OMP_NUM_THREADS="$3" ZURO_VECTOR_KERNELS="$2" "$zuro"
    elif [ "$3" = 1 ]; then
        run_job "$4" "${on[@]}" "$lmp_bin" -in in.bench -log none
    else
        run_job "$4" "${on[@]}" mpirun "${mpi_root[@]}" --bind-to none -np "$3" "$lmp_bin" -in in.bench -log none
    fi
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Measures system $1 with each of the cell counts per edge that follow;
# prints a table per size and keeps the step times in
# $work/result.<system>.<cells>.<program>. With several sizes each program
# runs them one after the other within a round, so their ratio compares runs
# made under the same load (the per-round ratios go to
# $work/ratios.<system>.<program>).
measure() {
    local sys=$1
    shift
    local wanted=("$@") n
    system_setup "$sys"
    local progs
    mapfile -t progs < <(programs_of "$sys")
    for n in "${wanted[@]}"; do
        for p in "${progs[@]}"; do
            read -r name kind how ranks <<<"$p"
            local d="$work/$sys.$n.$name" steps
            steps=$(steps_of "$n" "$per_cell")
            if [ "$kind" = zuro ]; then
                write_zuro "$sys" "$n" "$steps" "$d/steps"; write_zuro "$sys" "$n" 0 "$d/setup"
            else
                write_lammps "$sys" "$n" "$steps" "$d/steps" "$how"; write_lammps "$sys" "$n" 0 "$d/setup" "$how"
            fi
            : >"$d/times"
        done
    done
    for p in "${progs[@]}"; do
        read -r name _ <<<"$p"
        : >"$work/ratios.$sys.$name"
    done
    for ((r = 1; r <= repeats; r++)); do
        for p in "${progs[@]}"; do
            read -r name kind how ranks <<<"$p"
            local steps=()
            for n in "${wanted[@]}"; do
                local d="$work/$sys.$n.$name" t100 m100 t0
                read -r t100 m100 <<<"$(run_program "$kind" "$how" "$ranks" "$d/steps")"
                read -r t0 _ <<<"$(run_program "$kind" "$how" "$ranks" "$d/setup")"
                steps+=("$(awk -v a="$t100" -v b="$t0" -v n="$(steps_of "$n" "$per_cell")" 'BEGIN{print (a - b) * 100 / n}')")
                echo "${steps[-1]} $m100 $t0" >>"$d/times"
            done
            if [ "${#steps[@]}" -ge 2 ]; then
                echo "$(ratio "${steps[-1]}" "${steps[0]}")" >>"$work/ratios.$sys.$name"
            fi
        done
    done
    for n in "${wanted[@]}"; do
        local natoms=$((per_cell * n * n * n))
        local what="cost of 100 steps"
        [ "$qeq" = 1 ] && what="cost of one charge equilibration"
        printf '\n%s, %d atoms, %s (median of %d):\n' "$sys" "$natoms" "$what" "$repeats"
        printf '  %-14s %10s %14s %10s %10s\n' program "s/100 steps" "atom-steps/s" "peak MB" "set-up s"
        for p in "${progs[@]}"; do
            read -r name kind how ranks <<<"$p"
            local d="$work/$sys.$n.$name" t m s
            t="$(awk '{print $1}' "$d/times" | median)"
            m="$(awk '{print $2}' "$d/times" | sort -g | tail -1)"
            s="$(awk '{print $3}' "$d/times" | median)"
            echo "$t" >"$work/result.$sys.$n.$name"
            awk -v name="$name" -v t="$t" -v m="$m" -v s="$s" -v n="$natoms" 'BEGIN{
                printf "  %-14s %10.3f %14.0f %10.1f %10.2f\n", name, t, n * 100 / t, m / 1024, s }'
        done
        # Sanity: the last energy row of each program (same physics, other velocities).
        echo "  last row, zuro PARAM.RES: $(tail -1 "$work/$sys.$n.zuro-1$(level_suffix "${levels%% *}")/steps/PARAM.RES" | awk '{print "E_tot", $2, "E_pot", $3, "T", $4}')"
        if [ -n "$lmp_style" ]; then
            echo "  last row, LAMMPS thermo:   $(awk '/^ *Step/{f=1;next} /^Loop/{f=0} f' \
                "$work/$sys.$n.lammps/steps/console.txt" | tail -1)"
        fi
    done
}

# Speed-up of program $2 over program $3 on system $1 (step times).
speedup() {
    local a="$work/result.$1.$4.$2" b="$work/result.$1.$4.$3"
    [ -f "$a" ] && [ -f "$b" ] || return 0
    printf '  %-8s %-12s vs %-16s %.2fx\n' "$1" "$2" "$3" "$(ratio "$(cat "$b")" "$(cat "$a")")"
}

echo "zuro against LAMMPS $(awk -F' - ' '/^Large-scale/{print $2; exit}' <<<"$lmp_help")"
echo "machine: $(lscpu | awk -F: '/Model name/{gsub(/^ +/, "", $2); print $2; exit}'), $cores cores"
echo "date: $(date -u '+%Y-%m-%d %H:%M UTC'), load before: $(cut -d' ' -f1-3 /proc/loadavg)"

for sys in $systems; do
    system_setup "$sys"
    # shellcheck disable=SC2086 # the sizes are words
    measure "$sys" $sizes
done

echo
echo "Speed-ups (step time of the second over the first; k threads against k ranks on the same cores):"
for sys in $systems; do
    system_setup "$sys"
    for n in $sizes; do
        printf '  %d atoms:\n' $((per_cell * n * n * n))
        best=lammps   # the faster of the serial styles as measured
        o="$work/result.$sys.$n.lammps-opt"
        [ -f "$o" ] && awk -v a="$(cat "$o")" -v b="$(cat "$work/result.$sys.$n.lammps")" 'BEGIN{exit !(a < b)}' &&
            best=lammps-opt
        for level in $levels; do
            l=$(level_suffix "$level")
            if [ -n "$lmp_style" ]; then
                speedup "$sys" "zuro-1$l" "$best" "$n"
                for k in "${counts[@]}"; do speedup "$sys" "zuro-$k$l" "lammps-mpi$k" "$n"; done
            fi
            for k in "${counts[@]}"; do speedup "$sys" "zuro-$k$l" "zuro-1$l" "$n"; done
        done
        # Each level against the first one named (the same thread count).
        first=${levels%% *}
        for level in $levels; do
            [ "$level" = "$first" ] && continue
            for k in 1 "${counts[@]}"; do
                speedup "$sys" "zuro-$k$(level_suffix "$level")" "zuro-$k$(level_suffix "$first")" "$n"
            done
        done
    done
done
if [ -f "$work/result.lj.40.zuro-1" ]; then
    for p in zuro-1 "zuro-$cores"; do
        printf '  lj       %-12s 256,000-atom step / 32,000-atom step: %.2f (median of the rounds: %.2f)\n' "$p" \
            "$(ratio "$(cat "$work/result.lj.40.$p")" "$(cat "$work/result.lj.20.$p")")" \
            "$(grep . "$work/ratios.lj.$p" | median)"
    done
fi
if [ -f "$work/result.qeq.8.zuro-1" ]; then
    system_setup qeq
    for p in zuro-1 "zuro-$cores"; do
        # shellcheck disable=SC2086 # the sizes are words
        printf '  qeq      %-12s cost against N, least-squares slope of the logarithms: N^%.2f\n' "$p" "$(
            for n in $sizes; do echo "$((per_cell * n * n * n)) $(cat "$work/result.qeq.$n.$p")"; done |
                awk '$2 > 0 {x = log($1); y = log($2); sx += x; sy += y; sxx += x * x; sxy += x * y; k++}
                     END {print (k * sxy - sx * sy) / (k * sxx - sx * sx)}')"
    done
fi

if [ "$large" = 1 ]; then
    echo
    echo "Set-up of LJ 1,000,188 atoms (63^3 cells) and 2 steps, wall time and peak memory:"
    for p in "zuro-$cores zuro native $cores" "zuro-1 zuro native 1" "lammps lammps lj/cut 1"; do
        read -r name kind how ranks <<<"$p"
        d="$work/large.$name"
        if [ "$kind" = zuro ]; then write_zuro lj 63 2 "$d"; else write_lammps lj 63 2 "$d" "$how"; fi
        : >"$d/times"
        for ((r = 1; r <= repeats; r++)); do run_program "$kind" "$how" "$ranks" "$d" >>"$d/times"; done
        printf '  %-14s %8.2f s %10.1f MB\n' "$name" "$(awk '{print $1}' "$d/times" | median)" \
            "$(awk '{if ($2 > m) m = $2} END {print m / 1024}' "$d/times")"
    done
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
