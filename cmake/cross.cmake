# The common part of the cross toolchains (toolchain-*.cmake set
# HOSTMOUNT_CROSS_PROCESSOR, HOSTMOUNT_CROSS_TRIPLE and HOSTMOUNT_CROSS_QEMU,
# then include this): Debian's cross compiler g++-<triple>, the target's
# libraries under /usr/<triple>, and qemu-user to run what is built. These
# machines have no binfmt_misc, so ctest and gtest_discover_tests run every
# test binary through CMAKE_CROSSCOMPILING_EMULATOR; -L gives qemu the
# target's dynamic loader and libc.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${HOSTMOUNT_CROSS_PROCESSOR})
set(CMAKE_CXX_COMPILER ${HOSTMOUNT_CROSS_TRIPLE}-g++)
# GoogleTest's project enables C as well: the target's C compiler, not the
# build machine's cc.
set(CMAKE_C_COMPILER ${HOSTMOUNT_CROSS_TRIPLE}-gcc)

set(CMAKE_FIND_ROOT_PATH /usr/${HOSTMOUNT_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(HOSTMOUNT_QEMU ${HOSTMOUNT_CROSS_QEMU} NO_CMAKE_FIND_ROOT_PATH)
if(NOT HOSTMOUNT_QEMU)
  set(HOSTMOUNT_QEMU ${HOSTMOUNT_CROSS_QEMU})  # the build works; running it needs qemu-user-static
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${HOSTMOUNT_QEMU} -L /usr/${HOSTMOUNT_CROSS_TRIPLE})

# No GoogleTest is installed for the target: the tests build one from the
# sources of Debian's googletest package.
set(HOSTMOUNT_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for the target")
