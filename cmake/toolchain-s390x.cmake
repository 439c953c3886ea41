# Cross build for s390x (big-endian, 64-bit), run under qemu-user: see cross.cmake.
set(HOSTMOUNT_CROSS_PROCESSOR s390x)
set(HOSTMOUNT_CROSS_TRIPLE s390x-linux-gnu)
set(HOSTMOUNT_CROSS_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
