# Install rules and the Debian package.
#
# Installs the binary, the manual page (gzip-compressed when gzip is
# present, as Debian expects) and the bash and zsh completions; `cpack -G
# DEB` in the build tree then builds hostmount_<version>_<arch>.deb. The
# package preset configures a Release build for the prefix /usr.

include(GNUInstallDirs)

install(TARGETS hostmount RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(manpage ${PROJECT_SOURCE_DIR}/doc/hostmount.1)
find_program(HOSTMOUNT_GZIP gzip)
if(HOSTMOUNT_GZIP)
  # -n leaves out the name and time stamp, so that the file is reproducible.
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/hostmount.1.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${manpage} ${PROJECT_BINARY_DIR}/hostmount.1
    COMMAND ${HOSTMOUNT_GZIP} -9nf ${PROJECT_BINARY_DIR}/hostmount.1
    DEPENDS ${manpage}
    VERBATIM)
  add_custom_target(manpage ALL DEPENDS ${PROJECT_BINARY_DIR}/hostmount.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/hostmount.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${manpage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/completions/hostmount.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME hostmount)

# Debian's zsh reads packaged completions from /usr/share/zsh/vendor-completions
# and local ones from /usr/local/share/zsh/site-functions.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(zsh_completions ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
else()
  set(zsh_completions ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
endif()
set(HOSTMOUNT_ZSH_COMPLETION_DIR ${zsh_completions} CACHE STRING
    "Where the zsh completion is installed, relative to the prefix")
install(FILES ${PROJECT_SOURCE_DIR}/completions/_hostmount DESTINATION ${HOSTMOUNT_ZSH_COMPLETION_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hostmount)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Seed a80b6463 maintainers <maintainers@users.noreply.c-seed-a80b6463.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mount an SSH host's file system by its alias")
set(CPACK_PACKAGE_DESCRIPTION
    "hostmount looks up an SSH host alias in the OpenSSH client configuration and
mounts the host's root directory on ~/Servers/<hostname> with sshfs,
unless something is mounted there already. With -e it opens the directory
in the editor.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(HOSTMOUNT_DPKG_SHLIBDEPS dpkg-shlibdeps)
# The C++ runtime is linked in (src/CMakeLists.txt): a dynamic build needs
# only libc6, a static one nothing at all.
if(HOSTMOUNT_STATIC)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "sshfs")
elseif(HOSTMOUNT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "sshfs")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "sshfs, libc6")
endif()
include(CPack)
