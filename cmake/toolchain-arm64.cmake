# Cross build for arm64 (little-endian, 64-bit), run under qemu-user: see cross.cmake.
set(HOSTMOUNT_CROSS_PROCESSOR aarch64)
set(HOSTMOUNT_CROSS_TRIPLE aarch64-linux-gnu)
set(HOSTMOUNT_CROSS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
