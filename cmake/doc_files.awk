# Writes every fenced block of a Markdown file whose info string holds file=NAME into dir/NAME
# (awk -v dir=DIR -f doc_files.awk FILE.md). Other fenced blocks are skipped.
/^```/ {
    if (inside) {
        if (out != "") close(out)
        out = ""
        inside = 0
        next
    }
    inside = 1
    if (match($0, /file=[A-Za-z0-9_.-]+/)) {
        out = dir "/" substr($0, RSTART + 5, RLENGTH - 5)
        printf "" > out
    }
    next
}
inside && out != "" { print > out }
