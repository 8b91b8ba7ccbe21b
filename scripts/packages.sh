# The Debian packages the build and the tests need, one list for each purpose: sourced by
# the scripts beside it, and named by scripts/ensure-packages.sh LIST, as the README does.
# The launcher and the Linux launcher-pack, and the HTML of its man page and README (the
# README's "Building").
BUILD_PACKAGES="cmake make g++ g++-mingw-w64-i686 binutils-mingw-w64-i686 libicu-dev libexpat1-dev libgcrypt20-dev libgnutls28-dev mandoc cmark-gfm"
# The launcher under Wine: the demo, the tests, the benchmark.
WINE_PACKAGES="wine wine32:i386"
# The Debian package: cpack's DEB generator runs dpkg-shlibdeps (dpkg-dev) and file.
DEB_PACKAGES="dpkg-dev file"
# The Windows build of launcher-pack, besides BUILD_PACKAGES: the 64-bit cross compiler,
# libgcrypt built for it, 64-bit Wine and flock for its helper programs, and
# strip-nondeterminism for its ZIP.
WINDOWS_PACKAGES="g++-mingw-w64-x86-64-posix libgcrypt-mingw-w64-dev libgpg-error-mingw-w64-dev wine wine64 util-linux strip-nondeterminism"
TEST_PACKAGES="$BUILD_PACKAGES $WINE_PACKAGES $DEB_PACKAGES $WINDOWS_PACKAGES googletest unzip libgtest-dev libgmock-dev icoutils osslsigncode faketime ninja-build openssl e2fsprogs lintian python3-debian nsis groff-base pev python3-jsonschema nodejs chromium"
# npm fetches the CycloneDX schemas the SBOM tests validate against. It comes with NodeSource's
# nodejs, which conflicts with Debian's npm; Debian's nodejs needs that apart.
command -v npm >/dev/null 2>&1 || TEST_PACKAGES="$TEST_PACKAGES npm"
FUZZ_PACKAGES="clang libclang-rt-14-dev"
BENCH_PACKAGES="$BUILD_PACKAGES $WINE_PACKAGES hyperfine time gnuplot-nox openssl osslsigncode"
