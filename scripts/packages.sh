# The Debian packages the build and the tests need; sourced by the scripts beside it.
BUILD_PACKAGES="cmake make g++ g++-mingw-w64-i686 binutils-mingw-w64-i686 libicu-dev libexpat1-dev libgcrypt20-dev mandoc cmark-gfm"
# The native Windows build of launcher-pack and its tests under Wine (64-bit).
WINDOWS_PACKAGES="g++-mingw-w64-x86-64-posix libgcrypt-mingw-w64-dev wine64 googletest util-linux unzip strip-nondeterminism"
TEST_PACKAGES="$BUILD_PACKAGES $WINDOWS_PACKAGES libgtest-dev libgmock-dev wine wine32:i386 icoutils osslsigncode openssl e2fsprogs dpkg-dev file lintian python3-debian nsis groff-base pev"
FUZZ_PACKAGES="clang libclang-rt-14-dev"
BENCH_PACKAGES="$BUILD_PACKAGES wine wine32:i386 hyperfine time gnuplot-nox"
