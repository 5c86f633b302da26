# Folder listing: PanelListing::load against one readdir pass plus one lstat per entry (find), on a
# folder of 100,000 files made in a temporary directory. "--large" also times a folder of
# 1,000,000 files. BIFOLD_BENCH_RUNS sets the repetitions (7 by default); times are medians.
# Prints the memory a snapshot holds per entry, then one line per folder size, the 100,000 one
# last, followed by the panel keys on that folder (Space, Down and the selection status text
# through the panel model, median milliseconds of one press).

runs="${BIFOLD_BENCH_RUNS:-7}"
sizes=(100000)
if [ "${1:-}" = "--large" ]; then
    sizes=(1000000 100000)
fi

workdir="$(mktemp -d /tmp/bifold-bench-listing-XXXXXX)"
trap 'rm -rf "$workdir"' EXIT

# make_folder COUNT DIR: COUNT entries, one in a hundred a folder, names in mixed case.
make_folder() {
    local count=$1 dir=$2
    mkdir -p "$dir"
    (
        cd "$dir"
        seq 1 "$count" | awk '{ if ($1 % 100 == 0) print "Folder " $1 > "/dev/stderr"; else printf "%s%d.txt\n", ($1 % 3 ? "file-" : "Report "), $1 }' \
            2> >(tr '\n' '\0' | xargs -0 mkdir) | tr '\n' '\0' | xargs -0 touch
    )
}

for size in "${sizes[@]}"; do
    dir="$workdir/folder-$size"
    make_folder "$size" "$dir"
    # Warm the caches for both sides.
    find "$dir" -maxdepth 1 -printf '%y %s %T@\n' >/dev/null
    echo "listing-memory-$size: $("$BIFOLD_BENCH_BIN/listing" --memory "$dir")"
    bifold=$("$BIFOLD_BENCH_BIN/listing" "$dir" "$runs")
    tool=$(median_seconds "$runs" find "$dir" -maxdepth 1 -printf '%y %s %T@\n')
    if [ "$size" = 100000 ]; then
        report listing "$bifold" find "$tool"
        echo "panel-keys-$size: $("$BIFOLD_BENCH_BIN/panelkeys" "$dir")"
    else
        report "listing-$size" "$bifold" find "$tool"
    fi
done
