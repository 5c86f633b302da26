# Copy: Bifold's copy routine (bench/copy.cpp, progress into a transfer session) against cp.
#   copy-large      one 1 GiB file, disk to disk, against cp
#   copy-small      a tree of 20,000 files of 4 KiB, disk to disk, against cp -a
#   copy-large-shm  the large file from /dev/shm to disk
#   copy-small-shm  the tree from /dev/shm to disk
#   move-cross      the tree moved from /dev/shm to disk (bench/move.cpp), against mv
#   count           the counting pass before a copy (bench/count.cpp) over a tree of 200,000
#                   entries on the disk, against find SRC -printf '%s\n'
# Options (environment): BIFOLD_BENCH_RUNS (default 5), BIFOLD_BENCH_DIR (a folder on the disk,
# default /var/tmp), BIFOLD_BENCH_LARGE_MIB (default 1024).
# To add a figure, build its fixture once below and add one compare line.

runs=${BIFOLD_BENCH_RUNS:-5}
large_mib=${BIFOLD_BENCH_LARGE_MIB:-1024}
disk=$(mktemp -d "${BIFOLD_BENCH_DIR:-/var/tmp}/bifold-bench-copy.XXXXXX")
shm=$(mktemp -d /dev/shm/bifold-bench-copy.XXXXXX)
trap 'rm -rf "$disk" "$shm"' EXIT

# make_large DIR: DIR/large, incompressible.
make_large() {
    head -c "$((large_mib << 20))" /dev/urandom >"$1/large"
}

# make_tree DIR NAME FOLDERS FILES BYTES: DIR/NAME holding FOLDERS folders of FILES random files
# of BYTES bytes each.
make_tree() {
    local dir=$1 name=$2 folders=$3 files=$4 bytes=$5
    mkdir "$dir/$name"
    for ((folder = 0; folder < folders; folder++)); do
        mkdir "$dir/$name/f$folder"
        head -c $((files * bytes)) /dev/urandom | split -b "$bytes" -a 3 - "$dir/$name/f$folder/"
    done
}

# once TARGET COMMAND...: the wall time of one run of COMMAND into a fresh TARGET. The target
# is removed, $prepare run (when set) and the disk synced beforehand, outside the measured time,
# so that write-back of the previous run does not slow this one.
once() {
    local target=$1
    shift
    rm -rf "$target"
    if [ -n "${prepare:-}" ]; then
        $prepare
    fi
    sync
    median_seconds 1 "$@"
}

# compare NAME TOOL SOURCE COMMAND...: times Bifold's copy of SOURCE against COMMAND SOURCE
# TARGET, alternating the two for $runs runs each, and reports the medians. Set $driver to time
# another of the bench/ drivers (called as DRIVER SOURCE TARGET) and $prepare to run a command
# before every run, outside the measured time.
compare() {
    local name=$1 tool=$2 source=$3
    shift 3
    local target="$disk/target" ours=() theirs=()
    for ((run = 0; run < runs; run++)); do
        ours+=("$(once "$target" "$BIFOLD_BENCH_BIN/${driver:-copy}" "$source" "$target")")
        theirs+=("$(once "$target" "$@" "$source" "$target")")
    done
    rm -rf "$target"
    report "$name" "$(printf '%s\n' "${ours[@]}" | median)" "$tool" \
        "$(printf '%s\n' "${theirs[@]}" | median)"
}

# small: 20 folders of 1,000 files of 4 KiB each.
make_large "$disk"
make_tree "$disk" small 20 1000 4096
make_large "$shm"
make_tree "$shm" small 20 1000 4096

compare copy-large cp "$disk/large" cp
compare copy-small cp "$disk/small" cp -a
compare copy-large-shm cp "$shm/large" cp
compare copy-small-shm cp "$shm/small" cp -a

# A move consumes its source: every run moves a fresh copy of the tree made beforehand.
refill_moving() {
    rm -rf "$shm/moving"
    cp -a "$shm/small" "$shm/moving"
}
prepare=refill_moving driver=move compare move-cross mv "$shm/moving" mv
rm -rf "$shm/moving"

# find_sizes SOURCE TARGET: what find does for the same walk; the target is not used.
find_sizes() {
    find "$1" -printf '%s\n'
}
# 200 folders of 999 files of 64 bytes: 200,000 entries below entries.
make_tree "$disk" entries 200 999 64
driver=count compare count find "$disk/entries" find_sizes
