# Cross build for ppc64el (little-endian, 64-bit), run under qemu-user: see cross.cmake.
set(HOSTMOUNT_CROSS_PROCESSOR ppc64le)
set(HOSTMOUNT_CROSS_TRIPLE powerpc64le-linux-gnu)
set(HOSTMOUNT_CROSS_QEMU qemu-ppc64le-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
