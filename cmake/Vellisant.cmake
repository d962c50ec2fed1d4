# Build helpers shared by src/, tests/, bench/ and tools/.
#
# Sources are found by glob so that adding a file pair to a subsystem folder
# needs no edit here; CONFIGURE_DEPENDS re-runs the glob on every build.

set(VELLISANT_WARNINGS -Wall -Wextra)
# CI builds with warnings as errors; our code is kept warning-free.
option(VELLISANT_WERROR "Treat warnings as errors" OFF)
if(VELLISANT_WERROR)
  list(APPEND VELLISANT_WARNINGS -Werror)
endif()

# vellisant_subsystem(NAME [DIR dir] [EXCLUDE dir...] [DEPENDS lib...] [PUBLIC_LIBS lib...])
# One static library per subsystem folder under src/, less the folders inside
# it that are libraries of their own (EXCLUDE). Includes are rooted at src/,
# so code writes #include "foundation/MString.h".
function(vellisant_subsystem name)
  cmake_parse_arguments(ARG "" "DIR" "EXCLUDE;DEPENDS;PUBLIC_LIBS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${name})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/${ARG_DIR}/*.cpp ${PROJECT_SOURCE_DIR}/src/${ARG_DIR}/*.c)
  foreach(excluded ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/src/${excluded}/")
  endforeach()
  set(target vellisant_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    # Only what is marked VELLISANT_EXPORT (platform/system/library_export.h)
    # can leave the plug-in library.
    set_target_properties(${target} PROPERTIES
      CXX_VISIBILITY_PRESET hidden
      C_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
    target_compile_options(${target} PRIVATE ${VELLISANT_WARNINGS})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS} ${ARG_PUBLIC_LIBS} Threads::Threads)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} INTERFACE ${ARG_DEPENDS} ${ARG_PUBLIC_LIBS} Threads::Threads)
  endif()
  add_library(vellisant::${name} ALIAS ${target})
endfunction()

# vellisant_test_suite(NAME [DIR dir] [EXCLUDE dir...] [DEPENDS lib...] [LABEL label] [LOCK resource])
# One GoogleTest program per folder under tests/ (recursively, less the
# folders of other suites inside it, EXCLUDE), named test_NAME. Its tests
# carry the LABEL given, if any, as their CTest label (CI selects suites by
# label: ctest -L); with LOCK they run one at a time (CTest's RESOURCE_LOCK).
function(vellisant_test_suite name)
  cmake_parse_arguments(ARG "" "DIR;LABEL;LOCK" "DEPENDS;EXCLUDE" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${name})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${ARG_DIR}/*.cpp)
  foreach(excluded ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/tests/${excluded}/")
  endforeach()
  # Sources below a "libraries" folder build shared libraries the suite loads.
  list(FILTER sources EXCLUDE REGEX "/libraries/")
  if(NOT sources)
    return()
  endif()
  set(target test_${name})
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${VELLISANT_WARNINGS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} vellisant_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  set(label "")
  if(ARG_LABEL)
    set(label LABELS ${ARG_LABEL})
  endif()
  set(lock "")
  if(ARG_LOCK)
    set(lock RESOURCE_LOCK ${ARG_LOCK})
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ${label} ${lock})
endfunction()

# vellisant_libraries(FILE): declares every library of the library graph
# (see cmake/libraries.txt), each linking the libraries it names as used.
function(vellisant_libraries file)
  file(STRINGS ${file} lines REGEX "^[a-z]")
  set(names "")
  set(dirs "")
  foreach(line ${lines})
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(POP_FRONT fields name dir wing)
    list(APPEND names ${name})
    list(APPEND dirs ${dir})
    set(_uses_${name} ${fields})
  endforeach()
  foreach(name dir IN ZIP_LISTS names dirs)
    set(excluded "")
    foreach(other ${dirs})
      string(FIND "${other}" "${dir}/" at)
      if(at EQUAL 0)
        list(APPEND excluded ${other})
      endif()
    endforeach()
    list(TRANSFORM _uses_${name} PREPEND vellisant_ OUTPUT_VARIABLE uses)
    vellisant_subsystem(${name} DIR ${dir} EXCLUDE ${excluded} DEPENDS ${uses})
  endforeach()
  set(VELLISANT_LIBRARIES ${names} PARENT_SCOPE)
endfunction()
