#!/usr/bin/env bash
# Fails when a source file includes a header its layer may not see:
# SDL, GL or EGL, socket or OpenSSL headers under engine/ or game/; ImGui anywhere but engine/debug/ and the ImGui dialogs
# back end (platform/dialogs/imgui/); Box2D anywhere but engine/physics/; libvpx or libwebm anywhere
# but platform/video/ and the clip encoder tools/webm/.
root="${1:-.}"
status=0
sources() {  # <dirs...>: the C and C++ files under them
    find "$@" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) 2>/dev/null
}
check() {  # <description> <pattern> <files...>
    local what="$1" pattern="$2"; shift 2
    [ $# -eq 0 ] && return
    local hits
    hits=$(grep -nHE "$pattern" "$@")
    if [ -n "$hits" ]; then
        echo "forbidden include ($what):"
        echo "$hits"
        status=1
    fi
}
mapfile -t engine_game < <(sources "$root/engine" "$root/game")
check "SDL/GL/EGL in engine or game" \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL|GL/|GLES|EGL/|KHR/)' "${engine_game[@]}"
check "socket or OpenSSL headers in engine or game" \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](sys/socket\.h|netinet/|arpa/inet\.h|netdb\.h|ifaddrs\.h|openssl/)' "${engine_game[@]}"
mapfile -t not_debug < <(sources "$root/engine" "$root/game" "$root/platform" "$root/tools" | grep -v -e "^$root/engine/debug/" -e "^$root/platform/dialogs/imgui/")
check "ImGui outside engine/debug and platform/dialogs/imgui" \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](imgui|implot)' "${not_debug[@]}"
mapfile -t not_physics < <(sources "$root/engine" "$root/game" "$root/platform" "$root/tools" | grep -v -e "^$root/engine/physics/")
check "Box2D outside engine/physics" \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]box2d/' "${not_physics[@]}"
mapfile -t not_video < <(sources "$root/engine" "$root/game" "$root/platform" "$root/tools" | grep -v -e "^$root/platform/video/" -e "^$root/tools/webm/")
check "libvpx or libwebm outside platform/video and tools/webm" \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](vpx|webm)/' "${not_video[@]}"
[ $status -eq 0 ] && echo "layering: ok"
exit $status
