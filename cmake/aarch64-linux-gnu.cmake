# Cross build for arm64 (a Raspberry Pi 4 or 5, or any 64-bit ARM machine) on a
# Debian 12 x86-64 machine, with Debian's cross compiler and the arm64 libraries:
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# scripts/setup --arm64 installs what this needs and builds with it.
#
# Most arm64 libraries are installed beside the amd64 ones by multiarch
# (libfoo-dev:arm64, into /usr/lib/aarch64-linux-gnu). A few packages cannot
# be: OpenNI 1.x installs into /usr/lib whatever the architecture, and the
# -dev packages of liblo and yaml-cpp are not co-installable. Those are unpacked
# into CROWDSCOPE_ARM64_ROOT instead (see scripts/setup), which is searched
# before the machine's own folders; never the machine's amd64 /usr/lib.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(DEFINED ENV{CROWDSCOPE_ARM64_ROOT})
  set(default_root "$ENV{CROWDSCOPE_ARM64_ROOT}")
else()
  set(default_root "${CMAKE_CURRENT_LIST_DIR}/../build-arm64/arm64-root")
endif()
set(CROWDSCOPE_ARM64_ROOT "${default_root}" CACHE PATH
  "The arm64 packages that multiarch cannot install, unpacked (scripts/setup --arm64 makes it)")
get_filename_component(CROWDSCOPE_ARM64_ROOT "${CROWDSCOPE_ARM64_ROOT}" ABSOLUTE)
if(NOT EXISTS "${CROWDSCOPE_ARM64_ROOT}/usr/lib/libOpenNI.so")
  message(FATAL_ERROR "The arm64 OpenNI library is not in ${CROWDSCOPE_ARM64_ROOT}: "
    "run scripts/setup --arm64, or give its folder with -DCROWDSCOPE_ARM64_ROOT=FOLDER")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CROWDSCOPE_ARM64_ROOT)

# Libraries, headers and packages: the unpacked root first, then the machine's
# multiarch folders. Programs (pkg-config) are the machine's.
set(CMAKE_FIND_ROOT_PATH "${CROWDSCOPE_ARM64_ROOT}" /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR}
  "${CROWDSCOPE_ARM64_ROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")

# arm64 programs run on this machine under qemu-user: the test discovery at build
# time, and CTest. Guest paths are looked up in the unpacked root first, so an
# emulated program loads the arm64 OpenNI from there.
set(CMAKE_CROSSCOMPILING_EMULATOR
  /usr/bin/env "QEMU_LD_PREFIX=${CROWDSCOPE_ARM64_ROOT}" /usr/bin/qemu-aarch64-static)
