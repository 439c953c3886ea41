# Cross build for mips64el (little-endian, 64-bit), run under qemu-user: see cross.cmake.
set(HOSTMOUNT_CROSS_PROCESSOR mips64)
set(HOSTMOUNT_CROSS_TRIPLE mips64el-linux-gnuabi64)
set(HOSTMOUNT_CROSS_QEMU qemu-mips64el-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
