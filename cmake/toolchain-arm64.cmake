# Cross-builds for the device (64-bit ARM) with Debian's multiarch: the aarch64-linux-gnu compilers
# from crossbuild-essential-arm64, the :arm64 -dev packages in /usr/lib/aarch64-linux-gnu, and
# Qt's code generators (moc, rcc, qmlcachegen, lrelease) from the build machine. Set up with
# scripts/setup.sh --cross arm64; used by ./kestrel.sh package --arch arm64 and cross-test.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Programs come from the build machine; libraries, headers and packages from the arm64 side only,
# so that nothing of the host's x86-64 libraries is linked by mistake.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Build-time helpers (the art, the sounds) and the tests run under user-mode emulation; the
# emulated programs find the arm64 loader and libraries where multiarch put them.
find_program(KESTREL_QEMU_AARCH64 qemu-aarch64-static qemu-aarch64)
if(NOT KESTREL_QEMU_AARCH64)
  message(FATAL_ERROR "qemu-aarch64-static not found; run scripts/setup.sh --cross arm64")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTREL_QEMU_AARCH64})

# Linguist's CMake package only names host programs (lrelease, lupdate): the build machine's serves.
execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH OUTPUT_VARIABLE _build_multiarch
  OUTPUT_STRIP_TRAILING_WHITESPACE)
set(Qt5LinguistTools_DIR /usr/lib/${_build_multiarch}/cmake/Qt5LinguistTools CACHE PATH "")
