# Runs `cmake --install` of the build tree with HOME pointed at a fresh
# folder and checks that the plug-in library lands in its .vst folder and in
# the bundle in its .vst3 folder, the same bytes as the built one.
#   cmake -DBUILD_DIR=... -DLIBRARY=... -DHOME_DIR=... -P CheckInstall.cmake
file(REMOVE_RECURSE "${HOME_DIR}")
file(MAKE_DIRECTORY "${HOME_DIR}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${HOME_DIR} ${CMAKE_COMMAND} --install "${BUILD_DIR}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()
file(SHA256 "${LIBRARY}" builtHash)
foreach(installed "${HOME_DIR}/.vst/Vellisant.so" "${HOME_DIR}/.vst3/Vellisant.vst3/Contents/x86_64-linux/Vellisant.so")
  if(NOT EXISTS "${installed}")
    message(FATAL_ERROR "${installed} is missing after the install:\n${output}")
  endif()
  file(SHA256 "${installed}" installedHash)
  if(NOT installedHash STREQUAL builtHash)
    message(FATAL_ERROR "${installed} differs from ${LIBRARY}")
  endif()
endforeach()
file(REMOVE_RECURSE "${HOME_DIR}")
