# The records of what the installs of a build tree put in place, one file per
# DESTDIR (none is a DESTDIR of its own), each line a file as it lies on
# disk. Every install adds its files to the record of its DESTDIR; the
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

# Adds `files` to the record of `destdir`.
function(vellisant_add_to_install_record build destdir files)
  vellisant_install_record("${build}" "${destdir}" record)
  vellisant_read_install_record("${record}" recorded)
  list(APPEND recorded ${files})
  vellisant_write_install_record("${record}" "${destdir}" "${recorded}")
endfunction()
