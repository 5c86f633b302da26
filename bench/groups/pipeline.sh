# File-action pipeline: a copy through the main window's model (bench/pipeline.cpp), from the
# confirmation to the end of the run, against cp -a.
#   pipeline-copy  20,000 marked files of 4 KiB in one folder, disk to disk, against
#                  cp -a SRC/. DST/
# The group fails when a 10 ms main-thread timer ever came 50 ms late during a run.
# Options (environment): BIFOLD_BENCH_RUNS (default 5), BIFOLD_BENCH_DIR (a folder on the disk,
# default /var/tmp).

runs=${BIFOLD_BENCH_RUNS:-5}
disk=$(mktemp -d "${BIFOLD_BENCH_DIR:-/var/tmp}/bifold-bench-pipeline.XXXXXX")
trap 'rm -rf "$disk"' EXIT

from="$disk/source"
target="$disk/target"
mkdir "$from"
head -c $((20000 * 4096)) /dev/urandom | split -b 4096 -a 5 -d - "$from/file-"

# fresh_target: an empty target, with the write-back of the previous run done.
fresh_target() {
    rm -rf "$target"
    mkdir "$target"
    sync
}

copy_all() {
    cp -a "$1/." "$2/"
}

ours=() theirs=() worst_late=0
for ((run = 0; run < runs; run++)); do
    fresh_target
    result=$("$BIFOLD_BENCH_BIN/pipeline" "$from" "$target")
    read -r seconds late <<<"$result"
    ours+=("$seconds")
    worst_late=$(echo "if ($late > $worst_late) $late else $worst_late" | bc -l)
    fresh_target
    theirs+=("$(median_seconds 1 copy_all "$from" "$target")")
done
rm -rf "$target"
report pipeline-copy "$(printf '%s\n' "${ours[@]}" | median)" cp \
    "$(printf '%s\n' "${theirs[@]}" | median)"
echo "pipeline-copy-timer: worst lateness ${worst_late} ms of a 10 ms timer"
if [ "$(echo "$worst_late >= 50" | bc -l)" = 1 ]; then
    echo "pipeline-copy: the main thread stalled ${worst_late} ms" >&2
    exit 1
fi
