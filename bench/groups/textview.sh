# Text viewer: one line of a mebibyte shown by the text viewer, which cuts long lines for display,
# against a bare plain-text view that lays the line out whole. Two figures: showing the line, and
# drawing it again after a resize. BIFOLD_BENCH_RUNS sets the repetitions (5 by default); times
# are medians.

runs="${BIFOLD_BENCH_RUNS:-5}"
read -r cut_show cut_resize < <("$BIFOLD_BENCH_BIN/textview" cut "$runs" | sed 's/[a-z]*=//g')
read -r whole_show whole_resize < <("$BIFOLD_BENCH_BIN/textview" whole "$runs" | sed 's/[a-z]*=//g')
report textview-show "$cut_show" whole-line "$whole_show"
report textview-resize "$cut_resize" whole-line "$whole_resize"
