# The records of what the installs of a build tree put in place, one file per
# DESTDIR (none is a DESTDIR of its own), each line a file as it lies on
# disk; a file the user may change in place (the style definition) is
# followed by " sha256=" and the hash of what was installed, so that the
# uninstall keeps it once it differs. Every install adds its files to the record of its DESTDIR; the
# uninstall (Uninstall.cmake) removes the files of the record of its DESTDIR
# and keeps, of the record, the files it could not remove, so that each
# install is undone whatever was installed or undone in between. A record is
# replaced through a rename, so that a user may rewrite one a sudo install
# made.

# The record of `destdir` in the build tree `build`.
function(vellisant_install_record build destdir result)
  string(MD5 key "${destdir}")
  set(${result} "${build}/install-records/${key}.txt" PARENT_SCOPE)
endfunction()

# Its files, empty when there is none.
function(vellisant_read_install_record record result)
  set(files "")
  if(EXISTS "${record}")
    file(STRINGS "${record}" lines)
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^#" AND NOT line STREQUAL "")
        list(APPEND files "${line}")
      endif()
    endforeach()
  endif()
  set(${result} "${files}" PARENT_SCOPE)
endfunction()

# Writes the record with `files`, or removes it when there are none.
function(vellisant_write_install_record record destdir files)
  if(files)
    list(REMOVE_DUPLICATES files)
    set(text "# What the installs of this build tree put in place with DESTDIR=\"${destdir}\";\n")
    string(APPEND text "# cmake --build <build tree> --target uninstall removes it (with the same DESTDIR).\n")
    foreach(installed IN LISTS files)
      string(APPEND text "${installed}\n")
    endforeach()
    get_filename_component(folder "${record}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(WRITE "${record}.new" "${text}")
    file(RENAME "${record}.new" "${record}")
  elseif(EXISTS "${record}")
    file(REMOVE "${record}")
  endif()
endfunction()

# The path of a record's entry, and the hash it was installed with (empty
# when none was recorded).
function(vellisant_install_record_entry entry path_result hash_result)
  if(entry MATCHES "^(.*) sha256=([0-9a-f]+)$")
    set(${path_result} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    set(${hash_result} "${CMAKE_MATCH_2}" PARENT_SCOPE)
  else()
    set(${path_result} "${entry}" PARENT_SCOPE)
    set(${hash_result} "" PARENT_SCOPE)
  endif()
endfunction()

# Adds `files` (entries as the record holds them) to the record of
# `destdir`; an entry replaces an earlier one of its path.
function(vellisant_add_to_install_record build destdir files)
  vellisant_install_record("${build}" "${destdir}" record)
  vellisant_read_install_record("${record}" recorded)
  set(kept "")
  foreach(old IN LISTS recorded)
    vellisant_install_record_entry("${old}" oldPath oldHash)
    set(replaced FALSE)
    foreach(new IN LISTS files)
      vellisant_install_record_entry("${new}" newPath newHash)
      if(newPath STREQUAL oldPath)
        set(replaced TRUE)
      endif()
    endforeach()
    if(NOT replaced)
      list(APPEND kept "${old}")
    endif()
  endforeach()
  list(APPEND kept ${files})
  vellisant_write_install_record("${record}" "${destdir}" "${kept}")
endfunction()
