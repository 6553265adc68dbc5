# stripped_library_faults(<objdump> <library> <result variable>)
# What a delivered library still carries that stripping takes out: debug
# sections (DWARF's .debug_*, or compressed .zdebug_*) and a symbol table
# beyond the dynamic one. The result is empty for a stripped library, else
# one line per fault. For the ELF and the PE libraries alike, each read with
# the objdump of its own target.
function(stripped_library_faults objdump library result)
    execute_process(COMMAND ${objdump} -h ${library} RESULT_VARIABLE status OUTPUT_VARIABLE sections ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        set(${result} "${objdump} -h ${library} failed: ${err}" PARENT_SCOPE)
        return()
    endif()
    set(faults "")
    # Section lines: "  12 .debug_info   0003f2a1  ...".
    string(REGEX MATCHALL "\n *[0-9]+ \\.z?debug[^ \n]*" debug "${sections}")
    if(debug)
        string(REGEX REPLACE "\n *[0-9]+ " " " debug "${debug}")
        string(REPLACE ";" "" debug "${debug}")
        string(APPEND faults "${library} holds debug sections:${debug}\n")
    endif()
    execute_process(COMMAND ${objdump} -t ${library} RESULT_VARIABLE status OUTPUT_VARIABLE symbols ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        string(APPEND faults "${objdump} -t ${library} failed: ${err}\n")
    elseif(NOT symbols MATCHES "SYMBOL TABLE:\nno symbols")
        string(APPEND faults "${library} holds a symbol table\n")
    endif()
    set(${result} "${faults}" PARENT_SCOPE)
endfunction()
