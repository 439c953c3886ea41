# Cross build for armel (little-endian, 32-bit, soft float), run under qemu-user: see cross.cmake.
set(HOSTMOUNT_CROSS_PROCESSOR armv5tel)
set(HOSTMOUNT_CROSS_TRIPLE arm-linux-gnueabi)
set(HOSTMOUNT_CROSS_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
