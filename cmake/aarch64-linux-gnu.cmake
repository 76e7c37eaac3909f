# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu, its executables run by
# qemu-user on the build machine. GoogleTest, GMP and MPFR come from Debian's arm64 packages
# (multiarch: /usr/lib/aarch64-linux-gnu), which the compiler and CMake find on their own.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# CTest, test discovery and the test support run every aarch64 executable through this command.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)

