# cmake -DPROGRAM=test_dsp -P CheckNoGuiLibraries.cmake
# Fails when the program loads Xlib or FreeType, directly or through the
# libraries it needs: the audio wing links none of the GUI.
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE listing RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "ldd failed on ${PROGRAM}: ${errors}")
endif()
string(REGEX MATCHALL "lib(X11|xcb|Xext|Xcursor|Xrandr|freetype)[^ \t\n]*" gui "${listing}")
if(gui)
  list(REMOVE_DUPLICATES gui)
  message(FATAL_ERROR "${PROGRAM} loads GUI libraries: ${gui}")
endif()
message(STATUS "${PROGRAM} loads no GUI library")
