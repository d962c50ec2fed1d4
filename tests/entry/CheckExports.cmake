# cmake -DNM=nm -DLIBRARY=Vellisant.so -DEXPORTS=exports.txt -P CheckExports.cmake
# Fails unless the library's defined dynamic symbols are exactly the names of
# the export list: none missing (an entry point without its export mark, or
# never linked in) and none more (a symbol of the subsystem libraries let out).
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(exported "")
foreach(line IN LISTS lines)
  # "address type name"
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] ([^ ]+)$")
    list(APPEND exported ${CMAKE_MATCH_1})
  endif()
endforeach()
file(STRINGS ${EXPORTS} expected REGEX "^[A-Za-z_]")
list(SORT exported)
list(SORT expected)
set(missing ${expected})
list(REMOVE_ITEM missing ${exported})
set(extra ${exported})
list(REMOVE_ITEM extra ${expected})
if(missing OR extra)
  message(FATAL_ERROR "exports of ${LIBRARY} differ from ${EXPORTS}\n  missing: ${missing}\n  not listed: ${extra}")
endif()
message(STATUS "${LIBRARY} exports exactly: ${exported}")
