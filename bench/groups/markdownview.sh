# Markdown viewer, on a mebibyte of Markdown in about 20,000 blocks: building the blocks against
# Qt's own Markdown import, and the longest time the event loop is held up while the block list
# shows the document, scrolls to its end and narrows, against the time one text document holding
# the whole document takes to lay out again at a new width (the design the block list avoids).

report markdown-build "$("$BIFOLD_BENCH_BIN/markdownview" build)" qt-import \
    "$("$BIFOLD_BENCH_BIN/markdownview" import)"
report markdown-worst-stall "$("$BIFOLD_BENCH_BIN/markdownview" stall)" single-document \
    "$("$BIFOLD_BENCH_BIN/markdownview" single)"
