# Removes the files the installs of a build tree put in place with the
# DESTDIR of this run (none: those made without one), as their record
# (InstallRecords.cmake) lists them, then the bundle's folders that are left
# empty. The files it cannot remove (another user's, the system-wide copy
# without sudo) stay in the record, and the run fails naming them; files
# already gone leave the record. A style definition whose contents differ
# from those installed (the user's own) stays where it is, said so, and
# leaves the record. An install of a build tree made before the
# records existed is read from CMake's install manifests.
#   cmake -DBUILD_DIR=... -P Uninstall.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/InstallRecords.cmake")

set(destdir "$ENV{DESTDIR}")
vellisant_install_record("${BUILD_DIR}" "${destdir}" record)
vellisant_read_install_record("${record}" files)
if(NOT EXISTS "${BUILD_DIR}/install-records")
  foreach(manifest "${BUILD_DIR}/install_manifest.txt" "${BUILD_DIR}/install_manifest_system.txt")
    if(EXISTS "${manifest}")
      file(STRINGS "${manifest}" listed)
      foreach(installed IN LISTS listed)
        list(APPEND files "${destdir}${installed}")
      endforeach()
      file(REMOVE "${manifest}")
    endif()
  endforeach()
endif()

set(removed 0)
set(kept "")
set(keptNames "")
set(changed 0)
foreach(entry IN LISTS files)
  vellisant_install_record_entry("${entry}" path installedHash)
  if(NOT EXISTS "${path}" AND NOT IS_SYMLINK "${path}")
    continue()
  endif()
  if(installedHash AND NOT IS_DIRECTORY "${path}")
    file(SHA256 "${path}" hash)
    if(NOT hash STREQUAL installedHash)
      message(STATUS "Kept ${path}: its contents differ from the style definition the install put there "
                     "(changed since); remove it by hand when you no longer want it")
      math(EXPR changed "${changed} + 1")
      continue()
    endif()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E rm -f -- "${path}" RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    list(APPEND kept "${entry}")
    list(APPEND keptNames "${path}")
    continue()
  endif()
  message(STATUS "Removed ${path}")
  math(EXPR removed "${removed} + 1")
  # The bundle's own folders go when nothing else is left in them.
  string(REGEX MATCH "^(.*/Vellisant\\.vst3)/" bundle "${path}")
  if(bundle)
    foreach(folder "${CMAKE_MATCH_1}/Contents/x86_64-linux" "${CMAKE_MATCH_1}/Contents" "${CMAKE_MATCH_1}")
      file(GLOB left "${folder}/*")
      if(IS_DIRECTORY "${folder}" AND NOT left)
        execute_process(COMMAND "${CMAKE_COMMAND}" -E rm -r -f -- "${folder}" OUTPUT_QUIET ERROR_QUIET)
      endif()
    endforeach()
  endif()
endforeach()
vellisant_write_install_record("${record}" "${destdir}" "${kept}")

if(kept)
  string(REPLACE ";" "\n  " names "${keptNames}")
  message(FATAL_ERROR "Vellisant: these files could not be removed and stay recorded for the next uninstall "
                      "(run it as the user who installed them, with sudo for the system-wide copy):\n  ${names}")
endif()
if(removed EQUAL 0 AND changed EQUAL 0)
  if(destdir)
    message(STATUS "Nothing of Vellisant's installed by this build tree with DESTDIR=${destdir} was found")
  else()
    message(STATUS "Nothing of Vellisant's installed by this build tree was found")
  endif()
endif()
