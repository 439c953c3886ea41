# Install rules and the Debian package.
#
# Installs the binaries (hostmount and hostmount-check, which the
# completions call), their manual pages, the bash and zsh completions, and
# the copyright file and changelog in Debian's form; `cpack -G DEB` in the
# build tree then builds hostmount_<version>_<arch>.deb. The package preset
# configures a Release build for the prefix /usr.

include(GNUInstallDirs)

set(HOSTMOUNT_MAINTAINER "Seed a80b6463 maintainers <maintainers@users.noreply.c-seed-a80b6463.example>")

install(TARGETS hostmount hostmount-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Installs FILE into DESTINATION, gzip-compressed when
# gzip is present, as Debian expects of manual pages and changelogs.
find_program(HOSTMOUNT_GZIP gzip)
function(hostmount_install_compressed file destination)
  if(NOT HOSTMOUNT_GZIP)
    install(FILES ${file} DESTINATION ${destination})
    return()
  endif()
  get_filename_component(name ${file} NAME)
  set(compressed ${PROJECT_BINARY_DIR}/gz/${name}.gz)
  # -n leaves out the name and time stamp, so that the file is reproducible.
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${PROJECT_BINARY_DIR}/gz/${name}
    COMMAND ${HOSTMOUNT_GZIP} -9nf ${PROJECT_BINARY_DIR}/gz/${name}
    DEPENDS ${file}
    VERBATIM)
  add_custom_target(compress_${name} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${destination})
endfunction()

# The manual pages' footers carry the version of the build.
foreach(page hostmount hostmount-check)
  configure_file(${PROJECT_SOURCE_DIR}/doc/${page}.1.in ${PROJECT_BINARY_DIR}/${page}.1 @ONLY)
  hostmount_install_compressed(${PROJECT_BINARY_DIR}/${page}.1 ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The copyright file in Debian's machine-readable format, its licence text
# taken from LICENSE: the text after the copyright line, each line indented
# by one space and a blank line written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission is hereby granted" start)
string(SUBSTRING "${licence}" ${start} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " HOSTMOUNT_LICENCE_TEXT " ${licence}")
configure_file(${PROJECT_SOURCE_DIR}/doc/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A native package's changelog is changelog.gz. Its newest entry must be
# the version being built.
file(STRINGS ${PROJECT_SOURCE_DIR}/doc/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^hostmount \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "doc/changelog has no entry for ${PROJECT_VERSION} at the top: ${newest}")
endif()
hostmount_install_compressed(${PROJECT_SOURCE_DIR}/doc/changelog ${CMAKE_INSTALL_DOCDIR})

# bash-completion loads a command's completion from the file of its name:
# the one file serves both commands.
foreach(command hostmount hostmount-check)
  install(FILES ${PROJECT_SOURCE_DIR}/completions/hostmount.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME ${command})
endforeach()

# lintian's hardening-no-fortify-functions, with the reason (the file says
# it); only the package, under /usr, is checked by lintian.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  install(FILES ${PROJECT_SOURCE_DIR}/doc/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME hostmount)
endif()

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

# A reproducible package: cpack stamps every file and member of the .deb
# with SOURCE_DATE_EPOCH, here the time of doc/changelog's newest entry, set
# for cpack by the project config file it reads before it builds.
file(STRINGS ${PROJECT_SOURCE_DIR}/doc/changelog trailer REGEX "^ -- .*>  " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*>  " "" changelog_date "${trailer}")
execute_process(COMMAND date -u -d "${changelog_date}" +%s OUTPUT_VARIABLE HOSTMOUNT_SOURCE_DATE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE date_status)
if(NOT date_status EQUAL 0 OR NOT HOSTMOUNT_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "doc/changelog: no date in the newest entry's trailer: '${trailer}'")
endif()
file(WRITE ${PROJECT_BINARY_DIR}/cpack_project.cmake "set(ENV{SOURCE_DATE_EPOCH} ${HOSTMOUNT_SOURCE_DATE_EPOCH})\n")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_project.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hostmount)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${HOSTMOUNT_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mount an SSH host's file system by its alias")
set(CPACK_PACKAGE_DESCRIPTION
    "hostmount looks up an SSH host alias in the OpenSSH client configuration and
mounts the host's root directory on ~/Servers/<hostname> with sshfs,
unless something is mounted there already. With -e it opens the directory
in the editor.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Modes that do not follow the umask of the build: the package's
# directories, and its control files as Debian's policy gives them. (The
# ar members of the .deb itself still take their modes from the umask.)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_modes.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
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
