# Debian's hardening flags and dh_strip's stripping, for the builds that ship
# (the release and package presets turn them on).
#
# HOSTMOUNT_HARDEN adds what `DEB_BUILD_MAINT_OPTIONS=hardening=+all
# dpkg-buildflags` gives on Debian 12: fortified libc calls, stack
# protector, format checks, RELRO and binding every symbol at start
# (-Wl,-z,now, so that the whole GOT is read-only). PIE is the compiler's
# default there. Binding at start resolves all imported functions before
# main, where lazy binding resolves only those a run calls; measured side by
# side that costs no time a run can show (doc/benchmarks.md).
#
# HOSTMOUNT_STRIP strips the linked binaries as dh_strip strips an
# executable: every symbol, and the .comment and .note sections. A stripped
# build also records no build paths (-ffile-prefix-map), so that two builds
# of one commit in different directories give the same bytes.

option(HOSTMOUNT_HARDEN "Build with Debian's hardening flags" OFF)
option(HOSTMOUNT_STRIP "Strip the binary as dh_strip does" OFF)

if(HOSTMOUNT_HARDEN)
  add_compile_definitions(_FORTIFY_SOURCE=2)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
if(HOSTMOUNT_STRIP)
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
endif()

# Called with the target once it exists.
function(hostmount_strip target)
  if(NOT HOSTMOUNT_STRIP)
    return()
  endif()
  if(NOT CMAKE_STRIP)
    message(FATAL_ERROR "HOSTMOUNT_STRIP: no strip program found")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_STRIP} --remove-section=.comment --remove-section=.note $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
