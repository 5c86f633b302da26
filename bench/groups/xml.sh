# The XML viewer's main-thread cost on a tree of 262,144 nodes: the longest stall of the window
# while it loads the tree, scrolls it from top to bottom and closes and opens its root. Goal: at
# most 50 ms.

"$BIFOLD_BENCH_BIN/xml"
