#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installation as users and other projects meet it. Installs a build into
# a staging folder, moves the installed tree elsewhere (so nothing may depend
# on where it was installed), and checks:
#   - every file that belongs there is there, and nothing else;
#   - the desktop entry and the AppStream metainfo pass their validators, the
#     icon exists at every size the theme holds, the manual pages render;
#   - the installed programs start from the moved tree;
#   - the installed headers compile on their own;
#   - the example program in examples/ builds against the moved tree through
#     the CMake package and through pkg-config, and runs (headless).
#   - the C++ samples of the installed guide build against it by pkg-config
#     and run (headless).
#
#   install.sh static|shared BUILD_DIR SOURCE_DIR WORK_DIR VERSION
#
# BUILD_DIR is the build to install. When it is "configure", the script
# configures and builds one of the given kind itself in WORK_DIR/build, with
# the install prefix /usr (so its libraries go to lib/<triplet>), building only
# what is installed. The compilers and flags come from the environment:
# NIMBO_CC, NIMBO_CXX, NIMBO_LAUNCHER, NIMBO_BUILD_TYPE, NIMBO_SANITIZE,
# NIMBO_WERROR.
set -uo pipefail
kind=$1
build=$2
source_dir=$3
work=$4
version=$5
cxx=${NIMBO_CXX:-c++}
launcher=${NIMBO_LAUNCHER:-}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
desktop_id=org.nimbocheck.Demo
libraries=(gfx accessibility headless x11 window win32 forms vcl controls)

failures=0
checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok:   $*"; }
check() {
    checks=$((checks + 1))
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
finish() {
    [ $checks -gt 0 ] || fail "nothing was checked"
    echo "$kind installation: $((checks - failures)) of $checks checks passed"
    exit $((failures > 0))
}
# Runs a step quietly; on failure shows its output and ends the script.
step() {
    local what=$1
    shift
    if ! "$@" >"$work/step.log" 2>&1; then
        cat "$work/step.log"
        fail "$what"
        finish
    fi
}

sanitize_flags=""
if [ "${NIMBO_SANITIZE:-OFF}" == "ON" ]; then
    sanitize_flags="-fsanitize=address,undefined -fno-sanitize-recover=all"
fi

mkdir -p "$work"

# ---- The build, and its installation ----

if [ "$build" == "configure" ]; then
    build=$work/build
    shared=OFF
    [ "$kind" == "shared" ] && shared=ON
    step "configuring a $kind build" cmake -S "$source_dir" -B "$build" \
        -DCMAKE_BUILD_TYPE="${NIMBO_BUILD_TYPE:-RelWithDebInfo}" \
        -DCMAKE_C_COMPILER="${NIMBO_CC:-cc}" -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
        -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_SHARED_LIBS=$shared -DNIMBO_TESTS=OFF \
        -DNIMBO_SANITIZE="${NIMBO_SANITIZE:-OFF}" -DNIMBO_WERROR="${NIMBO_WERROR:-OFF}"
    step "building the $kind build" cmake --build "$build" -j "$jobs" --target nimbo-installed
fi

stage=$work/stage
moved=$work/moved
rm -rf "$stage" "$moved"
step "installing into a staging folder" cmake --install "$build" --prefix "$stage"
mv "$stage" "$moved"

# The library folder, lib or lib/<triplet>, is where the control's library went.
libdir=$(cd "$moved" && find . -name 'libnimbo-controls.*' -printf '%h\n' | head -n 1)
libdir=${libdir#./}
check "the libraries are in lib/ or lib/<triplet>/ ($libdir)" bash -c "[[ '$libdir' =~ ^lib(/[a-z0-9_]+-[a-z0-9_]+-[a-z0-9_]+)?$ ]]"
[ -n "$libdir" ] || finish

# ---- The files ----

expected=(
    bin/nimbo-demo
    bin/formconv
    lib/nimbocheck/nimbo-atspi.so
    "$libdir/cmake/NimboCheck/NimboCheckConfig.cmake"
    "$libdir/cmake/NimboCheck/NimboCheckConfigVersion.cmake"
    "$libdir/cmake/NimboCheck/NimboCheckTargets.cmake"
    "$libdir/pkgconfig/nimbocheck.pc"
    include/nimbocheck/controls/NimboCheck.h
    include/nimbocheck/vcl/Form.h
    include/nimbocheck/forms/FormParser.h
    include/nimbocheck/platform/win32/Windows.h
    include/nimbocheck/platform/backend/headless/HeadlessBackend.h
    include/nimbocheck/platform/backend/x11/X11Backend.h
    "share/applications/$desktop_id.desktop"
    "share/metainfo/$desktop_id.metainfo.xml"
    share/man/man1/nimbo-demo.1
    share/man/man1/formconv.1
    share/doc/nimbocheck/LICENSE
    share/doc/nimbocheck/CHANGELOG.md
    share/doc/nimbocheck/guide.md
    share/doc/nimbocheck/reference/index.html
    share/doc/nimbocheck/reference/classNimbocheck_1_1TNimboCheck.html
    share/doc/nimbocheck/reference/classvcl_1_1TForm.html
    share/doc/nimbocheck/reference/structRECT.html
    share/doc/nimbocheck/reference/md_docs_guide.html
)
for library in "${libraries[@]}"; do
    if [ "$kind" == "static" ]; then
        expected+=("$libdir/libnimbo-$library.a")
    else
        expected+=("$libdir/libnimbo-$library.so")
    fi
done
missing=()
for file in "${expected[@]}"; do
    [ -e "$moved/$file" ] || missing+=("$file")
done
check "every expected file is installed${missing[*]:+ (missing: ${missing[*]})}" [ ${#missing[@]} -eq 0 ]

# Anything else is a stray: a test's library, a private header, a build file.
allowed="^(bin/(nimbo-demo|formconv)"
allowed+="|lib/nimbocheck/nimbo-atspi\\.so"
allowed+="|$libdir/libnimbo-[a-z0-9]+\\.(a|so(\\.[0-9.]+)?)"
allowed+="|$libdir/cmake/NimboCheck/NimboCheck[A-Za-z-]*\\.cmake"
allowed+="|$libdir/pkgconfig/nimbocheck\\.pc"
allowed+="|include/nimbocheck/[a-z][a-z0-9/]*/[A-Za-z0-9]+\\.h"
allowed+="|share/applications/$desktop_id\\.desktop|share/metainfo/$desktop_id\\.metainfo\\.xml"
allowed+="|share/icons/hicolor/[0-9]+x[0-9]+/apps/$desktop_id\\.png"
allowed+="|share/doc/nimbocheck/(LICENSE|CHANGELOG\\.md|guide\\.md)"
allowed+="|share/doc/nimbocheck/reference/(search/)?[A-Za-z0-9_.~-]+\\.(html|css|js|png|svg)"
allowed+="|share/man/man1/(nimbo-demo|formconv)\\.1)$"
strays=$(cd "$moved" && find . \( -type f -o -type l \) -printf '%P\n' | grep -Ev "$allowed")
check "nothing else is installed${strays:+: $(echo $strays)}" [ -z "$strays" ]

private=$(cd "$moved/include/nimbocheck" && ls platform/win32/*Internal.h platform/backend/x11/X[A-Z]*.h \
    platform/backend/x11/Conversion.h 2>/dev/null)
check "no private header is installed${private:+: $(echo $private)}" [ -z "$private" ]

internal=$(cd "$moved/include/nimbocheck" && ls -d tests tools demo bench examples 2>/dev/null)
check "no header of the tests, tools, demo or examples is installed${internal:+: $(echo $internal)}" [ -z "$internal" ]

outside=$(grep -rlE '#[[:space:]]*include[[:space:]]*<(X11/|ft2build|freetype|fontconfig/|png\.h)' "$moved/include" 2>/dev/null)
check "no installed header includes X11, FreeType, fontconfig or libpng${outside:+: $outside}" [ -z "$outside" ]

if [ "$kind" == "shared" ]; then
    soname=$(readelf -d "$moved/$libdir/libnimbo-controls.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
    check "the shared libraries carry the version in their names ($soname)" \
        bash -c "[[ '$soname' == libnimbo-controls.so.${version%.*} ]] && [ -e '$moved/$libdir/$soname' ]"
fi

# ---- The desktop ----

desktop=$moved/share/applications/$desktop_id.desktop
metainfo=$moved/share/metainfo/$desktop_id.metainfo.xml
check "desktop-file-validate accepts the desktop entry" desktop-file-validate "$desktop"
check "appstreamcli accepts the metainfo" appstreamcli validate --no-net --explain "$metainfo"
check "the desktop entry starts the installed program" grep -qx "Exec=nimbo-demo" "$desktop"
check "the metainfo launches the desktop entry" grep -q "<launchable type=\"desktop-id\">$desktop_id.desktop<" "$metainfo"
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
check "the metainfo's newest release is this version ($newest)" [ "$newest" == "$version" ]
check "the metainfo names the licence" grep -q "<project_license>MIT</project_license>" "$metainfo"
check "the pkg-config file names the licence" grep -qx "License: MIT" "$moved/$libdir/pkgconfig/nimbocheck.pc"
check "the licence is in the documentation folder" grep -q "^MIT License" "$moved/share/doc/nimbocheck/LICENSE"
check "the changelog names this version" grep -q "^## \\[$version\\]" "$moved/share/doc/nimbocheck/CHANGELOG.md"
check "the API reference is of this version" \
    grep -Eq "<span id=\"projectnumber\">(&#160;)?$version</span>" "$moved/share/doc/nimbocheck/reference/index.html"

icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16 22 24 32 48 64 128 256; do
    file=$moved/share/icons/hicolor/${size}x$size/apps/$icon.png
    check "the icon '$icon' is a ${size}x$size PNG in the hicolor theme" \
        bash -c "[ -f '$file' ] && [ \"\$(identify -format '%m %wx%h' '$file')\" == 'PNG ${size}x$size' ]"
done

for page in nimbo-demo formconv; do
    man --warnings -l "$moved/share/man/man1/$page.1" >"$work/$page.txt" 2>"$work/$page.err"
    check "man renders $page(1) without a warning" bash -c "[ -s '$work/$page.txt' ] && [ ! -s '$work/$page.err' ]"
    check "$page(1) documents the exit status" grep -q "^EXIT STATUS" "$work/$page.txt"
done

# ---- The programs, started from the moved tree ----

check "the installed formconv runs and knows its version" \
    bash -c "[ \"\$('$moved/bin/formconv' --version)\" == 'formconv $version' ]"
env -u DISPLAY "$moved/bin/nimbo-demo" >"$work/demo.out" 2>"$work/demo.err"
status=$?
check "the installed nimbo-demo starts and, with no display, says so and ends with 1 ($status)" \
    bash -c "[ $status -eq 1 ] && grep -q '^nimbo-demo: ' '$work/demo.err'"

# ---- The headers ----

(cd "$moved/include/nimbocheck" && find . -name '*.h' -printf '#include "%P"\n' | sort) >"$work/headers.cpp"
check "every installed header compiles with only the installed include folder" \
    $launcher "$cxx" -std=c++20 -fsyntax-only -I"$moved/include/nimbocheck" -x c++ "$work/headers.cpp"

# ---- The example, by CMake and by pkg-config ----

form=$source_dir/examples/Preferences.dfm
"$moved/bin/formconv" "$form" "$work/Preferences.bin" || fail "the installed formconv converts the example's form"

# The example draws text, and a program that does keeps the faces it found
# in the user's cache folder. Its runs use an empty one of this script's own
# instead; the builds keep the caller's, where a compiler cache may live.
example_cache=$work/example-cache
rm -rf "$example_cache"
mkdir -p "$example_cache"

run_example() {
    local how=$1 program=$2
    XDG_CACHE_HOME=$example_cache "$program" "$form" >"$work/example-$how.out" 2>&1
    local status=$?
    sed 's/^/    /' "$work/example-$how.out"
    check "the example built by $how runs and passes its checks" \
        bash -c "[ $status -eq 0 ] && grep -q '^every check passed$' '$work/example-$how.out'"
    XDG_CACHE_HOME=$example_cache "$program" "$work/Preferences.bin" >/dev/null 2>&1
    check "the example built by $how reads the binary form too" [ $? -eq 0 ]
    env -u DISPLAY XDG_CACHE_HOME="$example_cache" "$program" --show "$form" >/dev/null 2>"$work/example-$how.err"
    status=$?
    check "the example built by $how reaches the X11 backend, which finds no display ($status)" \
        bash -c "[ $status -eq 1 ] && grep -q '^check-example: ' '$work/example-$how.err'"
    if [ "$kind" == "shared" ]; then
        check "the example built by $how uses the installed shared library" \
            bash -c "ldd '$program' | grep -q 'libnimbo-controls.so.* => $moved/$libdir/'"
    else
        check "the example built by $how carries the libraries in itself" bash -c "! ldd '$program' | grep -q libnimbo"
    fi
}

rm -rf "$work/example-cmake"
step "configuring the example with CMAKE_PREFIX_PATH" cmake -S "$source_dir/examples" -B "$work/example-cmake" \
    -DCMAKE_PREFIX_PATH="$moved" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
    -DCMAKE_CXX_FLAGS="$sanitize_flags" -DCMAKE_EXE_LINKER_FLAGS="$sanitize_flags"
check "CMake found the moved package" grep -q "^NimboCheck_DIR:PATH=$moved/$libdir/cmake/NimboCheck$" \
    "$work/example-cmake/CMakeCache.txt"
step "building the example by CMake" cmake --build "$work/example-cmake" -j "$jobs"
run_example CMake "$work/example-cmake/check-example"

export PKG_CONFIG_PATH=$moved/$libdir/pkgconfig
static_flag=""
[ "$kind" == "static" ] && static_flag=--static
prefix=$(pkg-config --variable=prefix nimbocheck)
check "pkg-config finds the prefix from the file's own place ($prefix)" \
    bash -c "[ \"\$(realpath '$prefix')\" == '$moved' ]"
# shellcheck disable=SC2046 # the flags are words
step "building the example by pkg-config" $launcher "$cxx" -std=c++20 $sanitize_flags \
    $(pkg-config --cflags nimbocheck) "$source_dir/examples/CheckExample.cpp" -o "$work/example-pkg-config" \
    $(pkg-config $static_flag --libs nimbocheck)
if [ "$kind" == "shared" ]; then
    export LD_LIBRARY_PATH=$moved/$libdir
fi
run_example pkg-config "$work/example-pkg-config"

# ---- The guide's samples, as a reader of the installed guide builds them ----

samples=$(python3 "$source_dir/tests/docs/extract-samples.py" "$moved/share/doc/nimbocheck/guide.md" "$work/samples")
check "the installed guide's samples can be taken from it" [ -n "$samples" ]
for sample in $samples; do
    # The stored-form sample reads the form named on its command line, as in
    # tests/docs/CMakeLists.txt.
    arguments=()
    [ "$sample" == stored-form ] && arguments=("$form")
    # shellcheck disable=SC2046 # the flags are words
    step "building the guide's sample $sample by pkg-config" $launcher "$cxx" -std=c++20 $sanitize_flags \
        $(pkg-config --cflags nimbocheck) "$work/samples/$sample.cpp" -o "$work/sample-$sample" \
        $(pkg-config $static_flag --libs nimbocheck)
    XDG_CACHE_HOME=$example_cache "$work/sample-$sample" "${arguments[@]}" >"$work/sample-$sample.out" 2>&1
    check "the guide's sample $sample, built against the installation, does what it says" [ $? -eq 0 ]
done

finish
