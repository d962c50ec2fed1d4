# cmake -DOBJDUMP=objdump -DLIBRARY=Vellisant.so -P CheckDeferredLibraries.cmake
# Fails when loading the plug-in library would load Xlib and its extensions
# or OpenSSL: the editor's window backend and the TLS client load them when
# they are first used, so a host that only processes audio never waits for
# them.
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "objdump failed on ${LIBRARY}: ${errors}")
endif()
string(REGEX MATCHALL "NEEDED[ \t]+lib(X11|xcb|Xext|Xcursor|Xrandr|ssl|crypto)[^ \t\n]*" needed "${listing}")
if(needed)
  message(FATAL_ERROR "${LIBRARY} needs at load: ${needed}")
endif()
string(REGEX MATCH "NEEDED[ \t]+libfftw3f" fftw "${listing}")
if(NOT fftw)
  message(FATAL_ERROR "no NEEDED entries read from ${LIBRARY}")
endif()
message(STATUS "${LIBRARY} loads neither Xlib nor OpenSSL with itself")
