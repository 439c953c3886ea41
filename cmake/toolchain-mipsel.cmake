# Cross build for mipsel (little-endian, 32-bit), run under qemu-user: see cross.cmake.
set(HOSTMOUNT_CROSS_PROCESSOR mips)
set(HOSTMOUNT_CROSS_TRIPLE mipsel-linux-gnu)
set(HOSTMOUNT_CROSS_QEMU qemu-mipsel-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
