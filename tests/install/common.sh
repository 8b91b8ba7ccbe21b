# Shared by the install tests, which are run as: SCRIPT BUILD_DIR WORK_DIR VERSION [...],
# with CMAKE and CPACK naming the build's own cmake and cpack.
build=$1
work=$2
version=$3
CMAKE=${CMAKE:-cmake}
CPACK=${CPACK:-cpack}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A fresh, empty work directory.
fresh_work() {
    rm -rf "$work"
    mkdir -p "$work"
}

install_into() {
    "$CMAKE" --install "$build" --prefix "$1" >"$work/install.log" 2>&1 ||
        { cat "$work/install.log" >&2; fail "cmake --install into $1"; }
}

# The checks every installed tree must pass: --version, the man page and bash completion it
# prints, and a pack of the demo payload with its default stub that gives the bytes the
# build's own tool and stub give.
check_installed_tool() {
    tool=$1
    man_page=$2
    actual=$("$tool" --version) || fail "$tool --version"
    [ "$actual" = "launcher-pack $version" ] || fail "$tool --version printed '$actual'"

    "$tool" --man >"$work/man.expected" || fail "$tool --man"
    gzip -dc "$man_page" >"$work/man.installed" || fail "cannot read $man_page"
    cmp -s "$work/man.expected" "$work/man.installed" || fail "$man_page is not what $tool --man prints"
    completion=$(dirname "$tool")/../share/bash-completion/completions/launcher-pack
    "$tool" --bash-completion | cmp -s - "$completion" || fail "$completion is not what $tool --bash-completion prints"

    "$tool" pack -o "$work/installed.exe" "$build/demo" || fail "$tool pack with its default stub"
    "$build/launcher-pack" pack --stub "$build/launcher-stub.exe" -o "$work/built.exe" "$build/demo"
    cmp "$work/installed.exe" "$work/built.exe" || fail "$tool packs other bytes than the build's tool"

    # The listing starts with every file of the payload, in table order, with its size.
    : >"$work/list.expected"
    total=0
    for name in $(LC_ALL=C ls "$build/demo"); do
        size=$(stat -c %s "$build/demo/$name")
        printf '%10d  %s\n' "$size" "$name" >>"$work/list.expected"
        [ "$name" != setup.exe ] || printf '%12sunsigned\n' '' >>"$work/list.expected" # the one program
        total=$((total + size))
    done
    echo "$(LC_ALL=C ls "$build/demo" | wc -l) files, $total bytes" >>"$work/list.expected"
    "$tool" list "$work/installed.exe" >"$work/list.actual" || fail "$tool list"
    head -n "$(wc -l <"$work/list.expected")" "$work/list.actual" | diff "$work/list.expected" - ||
        fail "$tool list shows other entries"
}
