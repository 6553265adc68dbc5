# The export and import tables of one Windows library of the deliverables,
# that it is stripped, and its version information:
#
#   cmake -DOBJDUMP=<objdump of the target> -DWINDRES=<windres of the target>
#         -DLIBRARY=<file> -DEXPORTS=<names> -DVERSION=<a.b.c.d>
#         -DVERSION_TEXTS=<Name=text;...> -P CheckLibrary.cmake
#
# The library exports exactly the entry points named (a ;-list, in any
# order: hosts look them up by these names) and imports no DLL of MinGW's
# runtime (libstdc++, libgcc, winpthreads): those are linked in, so the
# library loads on a machine without MinGW. It holds no debug sections and
# no symbol table. Its version resource, read back with windres, gives
# VERSION as the file's and the product's version and each text of
# VERSION_TEXTS under its name, in the string table of the language and
# code page that the resource's translation entry names (the one readers
# such as Explorer's file properties look up).
include(${CMAKE_CURRENT_LIST_DIR}/../support/StrippedLibrary.cmake)
stripped_library_faults(${OBJDUMP} ${LIBRARY} faults)
if(faults)
    message(FATAL_ERROR "${faults}")
endif()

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

# The version resource as windres decompiles it:
#    FILEVERSION 1, 0, 6, 0
#    BLOCK "040904B0"  (in StringFileInfo)
#    VALUE "CompanyName", "Kavoro"
#    VALUE "Translation", 0x409, 1200
execute_process(COMMAND ${WINDRES} -i ${LIBRARY} -O rc RESULT_VARIABLE status OUTPUT_VARIABLE rc ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${WINDRES} -i ${LIBRARY} failed: ${err}")
endif()
if(NOT rc MATCHES "VERSIONINFO")
    message(FATAL_ERROR "${LIBRARY} has no version resource")
endif()
set(bad "")
string(REPLACE "." ", " fields "${VERSION}")
foreach(kind FILEVERSION PRODUCTVERSION)
    if(NOT rc MATCHES "\n *${kind} ${fields}\n")
        string(APPEND bad "  ${kind} is not ${VERSION}\n")
    endif()
endforeach()
if(rc MATCHES "BLOCK \"StringFileInfo\"[^\"]*BLOCK \"([0-9A-Fa-f]+)\"")
    string(TOUPPER "${CMAKE_MATCH_1}" block)
else()
    string(APPEND bad "  no string table\n")
endif()
if(rc MATCHES "VALUE \"Translation\", (0x[0-9A-Fa-f]+|[0-9]+), (0x[0-9A-Fa-f]+|[0-9]+)")
    set(translation "")
    foreach(number "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
        math(EXPR number "${number}" OUTPUT_FORMAT HEXADECIMAL)
        string(REGEX REPLACE "^0x" "000" number "${number}")
        string(REGEX MATCH "....$" number "${number}")
        string(APPEND translation "${number}")
    endforeach()
    string(TOUPPER "${translation}" translation)
    if(NOT translation STREQUAL block)
        string(APPEND bad "  the string table ${block} is not the translation's language and code page ${translation}\n")
    endif()
else()
    string(APPEND bad "  no translation entry\n")
endif()
foreach(pair IN LISTS VERSION_TEXTS)
    string(REGEX MATCH "^[^=]+" name "${pair}")
    string(REGEX REPLACE "^[^=]+=" "" text "${pair}")
    string(FIND "${rc}" "VALUE \"${name}\", \"${text}\"\n" at)
    if(at LESS 0)
        string(REGEX MATCH "VALUE \"${name}\", [^\n]*" found "${rc}")
        string(APPEND bad "  ${name} is not \"${text}\" (${found})\n")
    endif()
endforeach()
if(bad)
    message(FATAL_ERROR "${LIBRARY}'s version information:\n${bad}${rc}")
endif()

list(LENGTH imports count)
message(STATUS "${LIBRARY}: stripped; exports ${exported}; ${count} system DLLs imported, none of MinGW's; version ${VERSION}")
