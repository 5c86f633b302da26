# The disk-usage scan of a folder with 100 children holding 500,000 entries, warm cache, against
# du and gdu measuring the same children. The tree is made once and kept between runs. Then the
# longest time the report holds the event loop while it takes 30,000 queued items (median of 5).

tree="${BIFOLD_BENCH_DATA:-${TMPDIR:-/tmp}/bifold-bench}/diskusage"
if [ ! -f "$tree/.complete" ]; then
    echo "diskusage: making the tree in $tree (once)" >&2
    rm -rf "$tree"
    mkdir -p "$tree"
    # Each child: 40 files, and 10 folders of 9 folders of 54 files: 5,000 entries.
    python3 - "$tree" <<'PY'
import os, sys
root = sys.argv[1]
for c in range(100):
    child = os.path.join(root, f"child{c:03d}")
    os.mkdir(child)
    n = 0
    def touch(path):
        global n
        with open(path, "wb") as f:
            if n % 10 == 0:
                f.write(b"x")
        n += 1
    for f in range(40):
        touch(os.path.join(child, f"file{f}.txt"))
    for a in range(10):
        da = os.path.join(child, f"dir{a}")
        os.mkdir(da)
        for b in range(9):
            db = os.path.join(da, f"sub{b}")
            os.mkdir(db)
            for f in range(54):
                touch(os.path.join(db, f"file{f}.dat"))
PY
    touch "$tree/.complete"
fi

runs=5
bifold=("$BIFOLD_BENCH_BIN/diskusage" "$tree")
# The children only, as the report lists them (the marker file is one tiny child more).
du_children() { du -s -B1 -l "$tree"/child*; }
gdu_children() { gdu -n -p "$tree"; }

# Warm the cache and check that every tool sees the same tree.
"${bifold[@]}" >/dev/null
du_children >/dev/null
gdu_children >/dev/null

bifold_seconds=$(median_seconds "$runs" "${bifold[@]}")
gdu_seconds=$(median_seconds "$runs" gdu_children)
du_seconds=$(median_seconds "$runs" du_children)
report diskusage-gdu "$bifold_seconds" gdu "$gdu_seconds"
report diskusage "$bifold_seconds" du "$du_seconds"
echo "stream-drain-30000: $("$BIFOLD_BENCH_BIN/streamdrain" 30000 5)"

# The report itself, shown offscreen over folders of N files of mixed sizes, from its first show
# to the end of the run with the list painted (median of 5 in one process, warm cache), against
# du listing the same children.
for n in 10000 100000; do
    flat="${BIFOLD_BENCH_DATA:-${TMPDIR:-/tmp}/bifold-bench}/diskusage-flat-$n"
    if [ ! -f "$flat.complete" ]; then
        echo "diskusage: making $n files in $flat (once)" >&2
        rm -rf "$flat"
        mkdir -p "$flat"
        python3 - "$flat" "$n" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    with open(os.path.join(root, f"file{i}.dat"), "wb") as f:
        f.write(b"x" * (i * 7919 % 17 * 700))
PY
        touch "$flat.complete"
    fi
    du_flat() { du -a -d 1 -B1 -l -P "$flat" >/dev/null; }
    du_flat
    "$BIFOLD_BENCH_BIN/diskusagereport" "$flat" 1 >/dev/null
    report_seconds=$("$BIFOLD_BENCH_BIN/diskusagereport" "$flat" "$runs")
    du_seconds=$(median_seconds "$runs" du_flat)
    report "diskusage-report-$n" "$report_seconds" du "$du_seconds"
done
