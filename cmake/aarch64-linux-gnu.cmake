# SPDX-License-Identifier: MIT
# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu, its executables run by
# qemu-user on the build machine. GoogleTest, GMP and MPFR come from Debian's arm64 packages
# (multiarch: /usr/lib/aarch64-linux-gnu), which the compiler and CMake find on their own.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# CTest, test discovery and the test support run every aarch64 executable through this command.
# The guest's loader and C library are those of Debian's arm64 packages (libc6:arm64, which the
# arm64 libraries bring), a matching pair. The cross toolchain's own copy under
# /usr/aarch64-linux-gnu (qemu's -L /usr/aarch64-linux-gnu) would pair its loader with the C
# library of the arm64 packages, a different glibc build, and fork() then hangs in the child.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)

