# Runs `cmake --install` of the build tree with HOME pointed at a fresh
# folder and checks that the plug-in library lands in its .vst folder and in
# the bundle in its .vst3 folder: stripped of its debug information, with
# the same exported names as the built one. The system-wide install
# (component "system", with a prefix and DESTDIR) lands in <prefix>/lib/vst
# and <prefix>/lib/vst3 and nowhere else; each is then undone by the
# uninstall script, bundle folders included.
#   cmake -DBUILD_DIR=... -DLIBRARY=... -DHOME_DIR=... -DNM=nm -DOBJDUMP=objdump -P CheckInstall.cmake
file(REMOVE_RECURSE "${HOME_DIR}")
file(REMOVE "${BUILD_DIR}/install_manifest.txt" "${BUILD_DIR}/install_manifest_system.txt")
file(MAKE_DIRECTORY "${HOME_DIR}")

function(exported_names library result)
  execute_process(COMMAND ${NM} -D --defined-only "${library}" OUTPUT_VARIABLE names RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} failed on ${library}")
  endif()
  set(${result} "${names}" PARENT_SCOPE)
endfunction()
exported_names("${LIBRARY}" builtNames)
file(SIZE "${LIBRARY}" builtSize)

# Runs a command with the given environment; fails the test when it fails.
function(run what)
  cmake_parse_arguments(RUN "" "" "ENV;COMMAND" ${ARGN})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${RUN_ENV} ${RUN_COMMAND}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

# `root` holds exactly the two installed copies under `vst` and `vst3`, each
# with the style definition beside it.
function(check_installed root vst vst3)
  foreach(folder "${root}/${vst}" "${root}/${vst3}/Vellisant.vst3/Contents/x86_64-linux")
    set(installed "${folder}/Vellisant.so")
    if(NOT EXISTS "${installed}" OR NOT EXISTS "${folder}/mstyle.qrf")
      message(FATAL_ERROR "${installed} or the style beside it is missing after the install:\n${output}")
    endif()
    execute_process(COMMAND ${OBJDUMP} -h "${installed}" OUTPUT_VARIABLE sections)
    if(sections MATCHES "\\.debug_")
      message(FATAL_ERROR "${installed} still holds debug information")
    endif()
    exported_names("${installed}" installedNames)
    if(NOT installedNames STREQUAL builtNames)
      message(FATAL_ERROR "${installed} exports other names than ${LIBRARY}")
    endif()
    file(SIZE "${installed}" installedSize)
    message(STATUS "${installed}: ${installedSize} bytes (built: ${builtSize})")
  endforeach()
  file(GLOB_RECURSE all RELATIVE "${root}" "${root}/*")
  list(LENGTH all count)
  if(NOT count EQUAL 4)
    message(FATAL_ERROR "the install wrote other files than the two copies and their styles: ${all}")
  endif()
endfunction()

function(check_uninstalled root)
  file(GLOB_RECURSE left "${root}/*")
  file(GLOB bundles "${root}/*/Vellisant.vst3" "${root}/*/*/Vellisant.vst3")
  if(left OR bundles)
    message(FATAL_ERROR "the uninstall left ${left} ${bundles}:\n${output}")
  endif()
endfunction()

set(uninstall ${CMAKE_COMMAND} -DBUILD_DIR=${BUILD_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/../../cmake/Uninstall.cmake)

# For the user who installs.
run("cmake --install" ENV HOME=${HOME_DIR} COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}")
check_installed("${HOME_DIR}" .vst .vst3)
run("the uninstall" COMMAND ${uninstall})
check_uninstalled("${HOME_DIR}")

# For every user, into a staging folder.
set(dest "${HOME_DIR}/dest")
run("cmake --install --component system" ENV HOME=${HOME_DIR}/home DESTDIR=${dest}
    COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --component system --prefix /opt/vellisant-test)
if(EXISTS "${HOME_DIR}/home")
  message(FATAL_ERROR "the system-wide install wrote into the home of the user who ran it")
endif()
check_installed("${dest}/opt/vellisant-test/lib" vst vst3)
run("the uninstall" ENV DESTDIR=${dest} COMMAND ${uninstall})
check_uninstalled("${dest}")
file(REMOVE_RECURSE "${HOME_DIR}")
