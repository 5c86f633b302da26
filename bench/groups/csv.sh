# CSV preview: reading a generated 50 MB file as a table (decoding plus parsing) against
# Python's csv module reading every row of the same file, then the longest main-thread stalls of
# two worst cases for the table: a MiB of commas (a million columns) and a screenful of cells of a
# MiB each. The file is made once and kept beside the build. BIFOLD_BENCH_RUNS sets the
# repetitions (5 by default); times are medians.
runs="${BIFOLD_BENCH_RUNS:-5}"
file="$root/build/bench-data/csv-50mb.csv"
if [ ! -f "$file.complete" ]; then
    mkdir -p "$(dirname "$file")"
    "$BIFOLD_BENCH_BIN/csv" generate "$file" 50
    touch "$file.complete"
fi

python_reader='
import csv, statistics, sys, time
times = []
for _ in range(int(sys.argv[2])):
    start = time.perf_counter()
    records = 0
    with open(sys.argv[1], newline="", encoding="utf-8") as f:
        for row in csv.reader(f):
            records += 1
    times.append(time.perf_counter() - start)
print("%.4f %d" % (statistics.median(times), records))
'

read -r bifold bifold_records < <("$BIFOLD_BENCH_BIN/csv" parse "$file" "$runs")
read -r tool tool_records < <(python3 -c "$python_reader" "$file" "$runs")
echo "records: bifold=$bifold_records python3-csv=$tool_records" >&2
if [ "$bifold_records" != "$tool_records" ]; then
    echo "the record counts differ" >&2
    exit 1
fi
report csv-parse "$bifold" python3-csv "$tool"
echo "csv-view: $("$BIFOLD_BENCH_BIN/csv" view)"
