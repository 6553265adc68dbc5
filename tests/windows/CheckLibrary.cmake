# The export and import tables of one Windows library of the deliverables:
#
#   cmake -DOBJDUMP=<objdump of the target> -DLIBRARY=<file> -DEXPORTS=<names>
#         -P CheckLibrary.cmake
#
# The library exports exactly the entry points named (a ;-list, in any
# order: hosts look them up by these names) and imports no DLL of MinGW's
# runtime (libstdc++, libgcc, winpthreads): those are linked in, so the
# library loads on a machine without MinGW.
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} RESULT_VARIABLE status OUTPUT_VARIABLE dump ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${LIBRARY} failed: ${err}")
endif()

# Imports: "DLL Name: KERNEL32.dll" lines.
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
set(runtime)
foreach(line IN LISTS imports)
    string(REGEX REPLACE "DLL Name: *" "" dll "${line}")
    string(TOLOWER "${dll}" lower)
    if(lower MATCHES "^(libstdc\\+\\+|libgcc|libwinpthread|libssp|libgomp)")
        list(APPEND runtime ${dll})
    endif()
endforeach()
if(runtime)
    message(FATAL_ERROR "${LIBRARY} needs MinGW's runtime DLLs: ${runtime}")
endif()

# Exports: the names of the "[Ordinal/Name Pointer] Table" section.
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" at)
if(at LESS 0)
    message(FATAL_ERROR "${LIBRARY} exports nothing")
endif()
string(SUBSTRING "${dump}" ${at} -1 table)
string(REGEX MATCHALL "\n\t\\[ *[0-9]+\\] [^\n]+" entries "${table}")
set(exported)
foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^\n\t\\[ *[0-9]+\\] " "" name "${entry}")
    list(APPEND exported ${name})
endforeach()
list(SORT exported)
set(expected ${EXPORTS})
list(SORT expected)
if(NOT exported STREQUAL expected)
    message(FATAL_ERROR "${LIBRARY} exports [${exported}], not [${expected}]")
endif()
list(LENGTH imports count)
message(STATUS "${LIBRARY}: exports ${exported}; ${count} system DLLs imported, none of MinGW's")
