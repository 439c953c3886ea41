# Cross build for i386 (little-endian, 32-bit), run under qemu-user: see cross.cmake.
set(HOSTMOUNT_CROSS_PROCESSOR i686)
set(HOSTMOUNT_CROSS_TRIPLE i686-linux-gnu)
set(HOSTMOUNT_CROSS_QEMU qemu-i386-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
