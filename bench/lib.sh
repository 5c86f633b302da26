# Helpers shared by the benchmark groups.

# median: the median of the numbers on standard input, one a line.
median() {
    sort -g | awk '{a[NR]=$1} END {printf "%.4f\n", (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'
}

# median_seconds N COMMAND...: runs COMMAND N times and prints the median wall time in seconds.
median_seconds() {
    local runs=$1
    shift
    local times=()
    for ((i = 0; i < runs; i++)); do
        local start end
        start=$(date +%s.%N)
        "$@" >/dev/null
        end=$(date +%s.%N)
        times+=("$(echo "$end - $start" | bc -l)")
    done
    printf '%s\n' "${times[@]}" | median
}

# report NAME BIFOLD_SECONDS TOOL TOOL_SECONDS
report() {
    local ratio
    ratio=$(echo "scale=3; $2 / $4" | bc -l)
    printf '%s: bifold=%s %s=%s ratio=%s\n' "$1" "$2" "$3" "$4" "$ratio"
}
