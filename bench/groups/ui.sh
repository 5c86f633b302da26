# The file panel on screen: an offscreen FilePanelView of 600 x 800 over the live disk client
# opening a folder of 100,000 entries (made as the listing group makes it), from open() until
# the new rows are painted, against one readdir pass plus one lstat per entry (find); and the
# longest stall of the event loop during that load and a scroll through every row.
# BIFOLD_BENCH_RUNS sets the repetitions (7 by default); times are medians.

runs="${BIFOLD_BENCH_RUNS:-7}"
size=100000

workdir="$(mktemp -d /tmp/bifold-bench-ui-XXXXXX)"
trap 'rm -rf "$workdir"' EXIT

dir="$workdir/folder-$size"
mkdir -p "$dir"
(
    cd "$dir"
    seq 1 "$size" | awk '{ if ($1 % 100 == 0) print "Folder " $1 > "/dev/stderr"; else printf "%s%d.txt\n", ($1 % 3 ? "file-" : "Report "), $1 }' \
        2> >(tr '\n' '\0' | xargs -0 mkdir) | tr '\n' '\0' | xargs -0 touch
)
find "$dir" -maxdepth 1 -printf '%y %s %T@\n' >/dev/null

output=$("$BIFOLD_BENCH_BIN/ui" "$dir" "$runs")
bifold=$(printf '%s\n' "$output" | sed -n 's/^open=//p')
stall=$(printf '%s\n' "$output" | sed -n 's/^stall_ms=//p')
tool=$(median_seconds "$runs" find "$dir" -maxdepth 1 -printf '%y %s %T@\n')
report ui-open "$bifold" find "$tool"
echo "ui-stall: longest_ms=$stall"
