# Cross build for armhf (little-endian, 32-bit, hard float), run under qemu-user: see cross.cmake.
set(HOSTMOUNT_CROSS_PROCESSOR armv7l)
set(HOSTMOUNT_CROSS_TRIPLE arm-linux-gnueabihf)
set(HOSTMOUNT_CROSS_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
