# Search: names and contents of a generated tree of 200,000 entries (no hidden names), against
# find and grep, and against fd and ripgrep, which walk and read with every core. The tree is made once and kept beside the build for later runs.
tree="$root/build/bench-data/search-tree"
if [ ! -f "$tree.complete" ]; then
    rm -rf "$tree"
    mkdir -p "$(dirname "$tree")"
    "$BIFOLD_BENCH_BIN/search" generate "$tree" 200000
    touch "$tree.complete"
fi

# Warm the caches and check that both sides find the same items before timing them.
bifold_names=$("$BIFOLD_BENCH_BIN/search" name "$tree" '*.txt')
find_names=$(find "$tree" -iname '*.txt' | wc -l)
bifold_texts=$("$BIFOLD_BENCH_BIN/search" text "$tree" needle)
grep_texts=$(LC_ALL=C grep -rlIiF needle "$tree" | wc -l)
fd_names=$(fdfind -u -i -g '*.txt' "$tree" | wc -l)
rg_texts=$(rg -l -i -F -uu needle "$tree" | wc -l)
echo "hits: names bifold=$bifold_names find=$find_names fd=$fd_names," \
    "texts bifold=$bifold_texts grep=$grep_texts rg=$rg_texts" >&2
if [ "$bifold_names" != "$find_names" ] || [ "$bifold_texts" != "$grep_texts" ] ||
    [ "$bifold_names" != "$fd_names" ] || [ "$bifold_texts" != "$rg_texts" ]; then
    echo "search results differ from find, grep, fd or ripgrep" >&2
    exit 1
fi

runs=7
bifold=$(median_seconds $runs "$BIFOLD_BENCH_BIN/search" name "$tree" '*.txt')
tool=$(median_seconds $runs find "$tree" -iname '*.txt')
report search-name "$bifold" find "$tool"

bifold=$(median_seconds $runs "$BIFOLD_BENCH_BIN/search" text "$tree" needle)
tool=$(median_seconds $runs env LC_ALL=C grep -rlIiF needle "$tree")
report search-text "$bifold" grep "$tool"

bifold=$(median_seconds $runs "$BIFOLD_BENCH_BIN/search" name "$tree" '*.txt')
tool=$(median_seconds $runs fdfind -u -i -g '*.txt' "$tree")
report search-name-fd "$bifold" fd "$tool"

bifold=$(median_seconds $runs "$BIFOLD_BENCH_BIN/search" text "$tree" needle)
tool=$(median_seconds $runs rg -l -i -F -uu needle "$tree")
report search-text-rg "$bifold" rg "$tool"
