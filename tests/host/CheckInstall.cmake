# Runs `cmake --install` of the build tree with HOME pointed at a fresh
# folder and checks that the plug-in library lands in its .vst folder and in
# the bundle in its .vst3 folder: stripped of its debug information, with
# the same exported names as the built one; and the LV2 bundle in its .lv2
# folder, its binaries stripped. The system-wide install (component
# "system", with a prefix and DESTDIR) lands in <prefix>/lib/vst,
# <prefix>/lib/vst3 and <prefix>/lib/lv2 and nowhere else. Then installs for two homes and
# into a staging folder are made and undone by the uninstall script in
# either order, each uninstall taking exactly the copies of its DESTDIR and
# leaving the others to a later one, and a style definition the user
# changed where it was installed.
#   cmake -DBUILD_DIR=... -DLIBRARY=... -DHOME_DIR=... -DNM=nm -DOBJDUMP=objdump -P CheckInstall.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${HOME_DIR}")
file(REMOVE "${BUILD_DIR}/install_manifest.txt" "${BUILD_DIR}/install_manifest_system.txt")
file(REMOVE_RECURSE "${BUILD_DIR}/install-records")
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
  # The LV2 bundle beside them: ~/.lv2 where the others go to ~/.vst.
  string(REPLACE "vst" "lv2" lv2 "${vst}")
  set(bundle "${root}/${lv2}/Vellisant.lv2")
  foreach(file Vellisant.so VellisantUI.so manifest.ttl Vellisant.ttl mstyle.qrf)
    if(NOT EXISTS "${bundle}/${file}")
      message(FATAL_ERROR "${bundle}/${file} is missing after the install:\n${output}")
    endif()
  endforeach()
  foreach(binary Vellisant.so VellisantUI.so)
    execute_process(COMMAND ${OBJDUMP} -h "${bundle}/${binary}" OUTPUT_VARIABLE sections)
    if(sections MATCHES "\\.debug_")
      message(FATAL_ERROR "${bundle}/${binary} still holds debug information")
    endif()
  endforeach()
  file(GLOB_RECURSE all RELATIVE "${root}" "${root}/*")
  list(LENGTH all count)
  if(NOT count EQUAL 9)
    message(FATAL_ERROR "the install wrote other files than the copies, the LV2 bundle and their styles: ${all}")
  endif()
endfunction()

function(check_uninstalled root)
  file(GLOB_RECURSE left "${root}/*")
  file(GLOB bundles "${root}/*/Vellisant.vst3" "${root}/*/*/Vellisant.vst3" "${root}/*/Vellisant.lv2"
       "${root}/*/*/Vellisant.lv2")
  if(left OR bundles)
    message(FATAL_ERROR "the uninstall left ${left} ${bundles}:\n${output}")
  endif()
endfunction()

set(uninstall ${CMAKE_COMMAND} -DBUILD_DIR=${BUILD_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/../../cmake/Uninstall.cmake)
set(home "${HOME_DIR}/home")
set(dest "${HOME_DIR}/dest")
set(prefix /opt/vellisant-test)

# For the user who installs.
run("cmake --install" ENV HOME=${home} COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}")
check_installed("${home}" .vst .vst3)
run("the uninstall" COMMAND ${uninstall})
check_uninstalled("${home}")

# A style definition changed in place after the install is the user's: the
# uninstall keeps it and says where, removes the rest, and forgets it.
run("cmake --install" ENV HOME=${home} COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}")
set(style "${home}/.vst/mstyle.qrf")
file(APPEND "${style}" "\n# a definition of the user's own\n")
file(READ "${style}" changedStyle)
run("the uninstall" COMMAND ${uninstall})
string(FIND "${output}" "Kept ${style}: its contents differ" said)
if(said EQUAL -1 OR NOT EXISTS "${style}")
  message(FATAL_ERROR "the uninstall did not keep the changed ${style}, saying so:\n${output}")
endif()
file(READ "${style}" keptStyle)
if(NOT keptStyle STREQUAL changedStyle)
  message(FATAL_ERROR "the uninstall changed the kept ${style}")
endif()
file(REMOVE "${style}")
check_uninstalled("${home}")
run("the uninstall after it" COMMAND ${uninstall})
if(NOT output MATCHES "Nothing of Vellisant's installed by this build tree was found")
  message(FATAL_ERROR "the kept style stayed recorded:\n${output}")
endif()

# For every user, into a staging folder.
run("cmake --install --component system" ENV HOME=${HOME_DIR}/unused DESTDIR=${dest}
    COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --component system --prefix ${prefix})
if(EXISTS "${HOME_DIR}/unused")
  message(FATAL_ERROR "the system-wide install wrote into the home of the user who ran it")
endif()
check_installed("${dest}${prefix}/lib" vst vst3)
run("the uninstall" ENV DESTDIR=${dest} COMMAND ${uninstall})
check_uninstalled("${dest}")

# Installs and uninstalls in turn, each step followed by the state it
# leaves: which of the two homes and the staging folder hold a copy.
#   user:HOME, system: the staged system-wide install, undo:DESTDIR or -.
set(steps
    "user:home        | home"
    "system           | home dest"
    "undo:dest        | home"
    "undo:-           | "
    "system           | dest"
    "user:home        | home dest"
    "user:other       | home other dest"
    "undo:-           | dest"
    "user:home        | home dest"
    "undo:dest        | home"
    "user:home        | home"
    "undo:-           | ")
foreach(step IN LISTS steps)
  string(REGEX MATCH "^([a-z]+):?([a-z-]*) *\\| *(.*)$" matched "${step}")
  set(action "${CMAKE_MATCH_1}")
  set(argument "${CMAKE_MATCH_2}")
  string(REPLACE " " ";" holding "${CMAKE_MATCH_3}")
  if(action STREQUAL "user")
    run("${step}" ENV HOME=${HOME_DIR}/${argument} COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}")
  elseif(action STREQUAL "system")
    run("${step}" ENV DESTDIR=${dest} COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --component system --prefix
        ${prefix})
  elseif(argument STREQUAL "-")
    run("${step}" COMMAND ${CMAKE_COMMAND} -E env --unset=DESTDIR ${uninstall})
  else()
    run("${step}" ENV DESTDIR=${HOME_DIR}/${argument} COMMAND ${uninstall})
  endif()
  foreach(place home other dest)
    set(root "${HOME_DIR}/${place}")
    set(vst .vst)
    set(vst3 .vst3)
    if(place STREQUAL "dest")
      set(root "${dest}${prefix}/lib")
      set(vst vst)
      set(vst3 vst3)
    endif()
    list(FIND holding "${place}" at)
    if(at GREATER -1)
      check_installed("${root}" ${vst} ${vst3})
    elseif(EXISTS "${root}")
      check_uninstalled("${root}")
    endif()
  endforeach()
endforeach()
# Nothing is left to undo, and the uninstall says so.
run("the last uninstall" COMMAND ${CMAKE_COMMAND} -E env --unset=DESTDIR ${uninstall})
if(NOT output MATCHES "Nothing of Vellisant's installed by this build tree was found")
  message(FATAL_ERROR "a last uninstall found something:\n${output}")
endif()
file(REMOVE_RECURSE "${HOME_DIR}")
