# Debian's hardening flags and dh_strip's stripping, for the builds that ship
# (the release and package presets turn them on).
#
# HOSTMOUNT_HARDEN adds what `DEB_BUILD_MAINT_OPTIONS=hardening=+all
# dpkg-buildflags` gives on Debian 12, except -Wl,-z,now: fortified libc
# calls, stack protector, format checks and RELRO. PIE is the compiler's
# default there. Binding every symbol at start (-Wl,-z,now) resolves all 61
# imported functions before main, where lazy binding resolves only those a
# run calls: 37,000 more instructions (+25 %) and 8 to 17 us for a run that
# ends at once (doc/benchmarks.md), so it is an option of its own, off.
#
# HOSTMOUNT_STRIP strips the linked binary as dh_strip strips an
# executable: every symbol, and the .comment and .note sections.

option(HOSTMOUNT_HARDEN "Build with Debian's hardening flags" OFF)
option(HOSTMOUNT_BIND_NOW "Resolve every imported symbol at start (-Wl,-z,now)" OFF)
option(HOSTMOUNT_STRIP "Strip the binary as dh_strip does" OFF)

if(HOSTMOUNT_HARDEN)
  add_compile_definitions(_FORTIFY_SOURCE=2)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  add_link_options(-Wl,-z,relro)
endif()
if(HOSTMOUNT_BIND_NOW)
  add_link_options(-Wl,-z,now)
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
