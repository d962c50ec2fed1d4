# Removes the files the installs of a build tree put in place, as their
# manifests list them (install_manifest.txt of the default install,
# install_manifest_system.txt of the system-wide one), then the bundle's
# folders that are left empty. DESTDIR, as at the install, is honoured.
#   cmake -DBUILD_DIR=... -P Uninstall.cmake
set(removed 0)
foreach(manifest "${BUILD_DIR}/install_manifest.txt" "${BUILD_DIR}/install_manifest_system.txt")
  if(NOT EXISTS "${manifest}")
    continue()
  endif()
  file(STRINGS "${manifest}" files)
  foreach(installed IN LISTS files)
    set(path "$ENV{DESTDIR}${installed}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      file(REMOVE "${path}")
      message(STATUS "Removed ${path}")
      math(EXPR removed "${removed} + 1")
    endif()
    # The bundle's own folders go when nothing else is left in them.
    string(REGEX MATCH "^(.*/Vellisant\\.vst3)/" bundle "${path}")
    if(bundle)
      foreach(folder "${CMAKE_MATCH_1}/Contents/x86_64-linux" "${CMAKE_MATCH_1}/Contents" "${CMAKE_MATCH_1}")
        file(GLOB left "${folder}/*")
        if(IS_DIRECTORY "${folder}" AND NOT left)
          file(REMOVE_RECURSE "${folder}")
        endif()
      endforeach()
    endif()
  endforeach()
  file(REMOVE "${manifest}")
endforeach()
if(removed EQUAL 0)
  message(STATUS "Nothing of Vellisant's installed by this build tree was found")
endif()
