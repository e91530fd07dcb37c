#!/usr/bin/env bash
# Instructions per step of the step driver, counted by callgrind (they repeat
# exactly from run to run, unlike time on a shared machine): each loop of
# bench/ir/ is run by ravx-run for N and for N + 200,000 steps, and the
# difference is divided by 200,000.
#
# A loop whose listing has a line "# check N:KIND steps S" is also checked
# against that task by ravx-run --check, which makes S steps with it; the same
# check of the listing with row 000 made "jmp 0" (at rest at once) is taken
# away, and the difference is divided by S. The last column is that over the
# plain run's figure.
#
#   bench/ir-per-step.sh BUILD_DIR      (a build with -DRAVX_TESTS=ON, for tasktool)
set -euo pipefail
build=${1:?usage: bench/ir-per-step.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
command -v valgrind >/dev/null || { echo "valgrind is not installed (apt-get install valgrind)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
base=1000
extra=200000
collected() {  # collected COMMAND...: the instructions it executed
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$@" >/dev/null 2>"$work/cg.log" || true
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/cg.log"
}
ir() {  # ir PROGRAM STEPS [ravx-run options...]
    local prg=$1 steps=$2
    shift 2
    collected "$build/ravx-run" --seed 1 --steps "$steps" "$@" "$prg"
}
checked() {  # checked PROGRAM TASK
    collected "$build/ravx-run" --check "$2" --task-file "$build/ravx.zad" "$1"
}
printf '%-14s %12s %12s %6s\n' loop "Ir per step" "check" ratio
for lst in "$here"/ir/*.lst; do
    name=$(basename "$lst" .lst)
    prg="$work/$name.prg"
    "$build/tests/tasktool" prg "$lst" "$prg" "$work/$name.dmp" >/dev/null
    opts=()
    if [ -f "$here/ir/$name.events" ]; then
        opts+=(--events "$here/ir/$name.events" --no-auto-release)
    fi
    a=$(ir "$prg" "$base" "${opts[@]}")
    b=$(ir "$prg" "$((base + extra))" "${opts[@]}")
    plain=$(((b - a) / extra))
    read -r task steps < <(sed -n 's/^# check \([0-9]*:[a-z-]*\) steps \([0-9]*\)$/\1 \2/p' "$lst") || true
    if [ -z "${task:-}" ]; then
        printf '%-14s %12d\n' "$name" "$plain"
        continue
    fi
    sed 's/^000 .*/000 jmp 0/' "$lst" >"$work/rest.lst"
    "$build/tests/tasktool" prg "$work/rest.lst" "$work/rest.prg" "$work/rest.dmp" >/dev/null
    c=$(checked "$prg" "$task")
    r=$(checked "$work/rest.prg" "$task")
    check=$(((c - r) / steps))
    printf '%-14s %12d %12d %6s\n' "$name" "$plain" "$check" "$(awk -v c="$check" -v p="$plain" 'BEGIN { printf "%.2f", c / p }')"
    task=
done
