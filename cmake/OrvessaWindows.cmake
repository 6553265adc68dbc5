# Settings of the Windows builds, cross-built here with MinGW-w64 (the
# toolchain files in cmake/toolchains/) and tested under Wine.

# JUCE's image decoding uses libpng and libjpeg (Debian's JUCE carries no
# copies of its own), built as static MinGW libraries from Debian's source
# packages into ORVESSA_MINGW_PREFIX; zlib is Debian's MinGW package. Every
# target that compiles juce_graphics links them.
if(TARGET juce::juce_graphics)
    find_library(ORVESSA_MINGW_PNG NAMES png16 libpng16.a REQUIRED)
    find_library(ORVESSA_MINGW_JPEG NAMES jpeg libjpeg.a REQUIRED)
    find_library(ORVESSA_MINGW_ZLIB NAMES libz.a z REQUIRED)
    find_path(ORVESSA_MINGW_PNG_INCLUDE png.h REQUIRED)
    find_path(ORVESSA_MINGW_JPEG_INCLUDE jpeglib.h REQUIRED)
    target_include_directories(juce_graphics INTERFACE
        ${PROJECT_SOURCE_DIR}/builds/windows ${ORVESSA_MINGW_PNG_INCLUDE} ${ORVESSA_MINGW_JPEG_INCLUDE})
    target_link_libraries(juce_graphics INTERFACE ${ORVESSA_MINGW_PNG} ${ORVESSA_MINGW_JPEG} ${ORVESSA_MINGW_ZLIB})
    target_link_libraries(juce_core INTERFACE ${ORVESSA_MINGW_ZLIB})
endif()

# The test programs run under Wine (tools/windows/wine-run.sh), each run in
# a copy of the Wine prefix that tools/windows/build.sh sets up: the copy,
# with the run's user profile and temporary folder, lives only for that run.
set(ORVESSA_WINE_PREFIX "${CMAKE_BINARY_DIR}/../wine" CACHE PATH "Wine prefix the Windows test runs start from")
if(NOT CMAKE_CROSSCOMPILING_EMULATOR AND CMAKE_CROSSCOMPILING)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tools/windows/wine-run.sh ${ORVESSA_WINE_PREFIX})
endif()

# M_PI and the other constants of math.h, which MinGW's headers declare in
# strict C++ only on request.
add_compile_definitions(_USE_MATH_DEFINES)

# JUCE 7.0.5's juce_gui_basics.cpp does not compile for 32-bit Windows with
# GCC as it stands: its COM interface declarations specialise a template of
# namespace juce from a nested namespace (accepted with -fpermissive), and
# its emulation of __uuidof takes a type where the SDK's IID_PPV_ARGS hands
# it an expression (builds/windows/Mingw32UuidOf.h). Both fixes apply to that
# one source file, in every folder whose targets compile it; they are set
# once every folder of the project is known.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND TARGET juce::juce_gui_basics)
    function(orvessa_mingw32_gui_basics_options)
        set(folders ${PROJECT_SOURCE_DIR})
        set(pending ${PROJECT_SOURCE_DIR})
        while(pending)
            list(POP_FRONT pending folder)
            get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
            list(APPEND folders ${children})
            list(APPEND pending ${children})
        endwhile()
        set_source_files_properties(${JUCE_MODULES_DIR}/juce_gui_basics/juce_gui_basics.cpp
            DIRECTORY ${folders}
            PROPERTIES COMPILE_OPTIONS "-fpermissive;-include;${PROJECT_SOURCE_DIR}/builds/windows/Mingw32UuidOf.h")
    endfunction()
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL orvessa_mingw32_gui_basics_options)
endif()

# The deliverables: the libraries of both architectures laid out in one
# folder, tools/windows/build.sh building both into it, with the files the
# plug-in reads from the machine-wide application-data folder:
#   VST3/Orvessa.vst3/Contents/x86_64-win/Orvessa.vst3 and .../x86-win/Orvessa.vst3
#   VST2/x86_64-win/Orvessa.dll and VST2/x86-win/Orvessa.dll
#   ProgramData/Kavoro/Orvessa/gui/<the editor's images>
#   ProgramData/Kavoro/Orvessa/Orvessa Manual.pdf
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(ORVESSA_WINDOWS_ARCH x86_64-win)
else()
    set(ORVESSA_WINDOWS_ARCH x86-win)
endif()
set(ORVESSA_WINDOWS_DELIVERABLES_DIR "${CMAKE_BINARY_DIR}/../deliverables" CACHE PATH
    "Folder the Windows libraries of both architectures are laid out in")
set(ORVESSA_WINDOWS_VST3_FILE ${ORVESSA_WINDOWS_DELIVERABLES_DIR}/VST3/Orvessa.vst3/Contents/${ORVESSA_WINDOWS_ARCH}/Orvessa.vst3)
set(ORVESSA_WINDOWS_VST2_FILE ${ORVESSA_WINDOWS_DELIVERABLES_DIR}/VST2/${ORVESSA_WINDOWS_ARCH}/Orvessa.dll)

# The libraries' version information is compiled with MinGW's resource
# compiler (windres, the toolchain files' CMAKE_RC_COMPILER).
enable_language(RC)

# orvessa_windows_plugins(<plug-in target>)
# For the VST3 and VST2 libraries of a juce_add_plugin target: the entry
# points hosts look up by name, the version information Windows shows for a
# library (Explorer's file properties) and hosts' plug-in managers read, and
# the copies of both libraries in the deliverables folder (target
# orvessa_windows_deliverables).
#
# In 32-bit builds the VST3 factory function, a __stdcall function, would be
# exported with the decorated name "GetPluginFactory@0", and the VST2
# library exports its entry a second time as "main" (vst2/Vst2EntryX86.def).
#
# The version information names the product and the company as the plug-in
# target does, the project's version (1.06, as file version 1.0.6.0) and the
# format and architecture ("Orvessa VST3 plug-in (x64)"); each library gets
# its own resource file (builds/windows/VersionInfo.rc.in), compiled in an
# object library of its own so that none of the plug-in's compile
# definitions reach the resource compiler.
#
# The copies are stripped of their symbol tables and of the DWARF sections
# that the statically linked MinGW runtime brings along, about two fifths of
# the linked file. The linker's outputs in the target's artefacts folder keep
# them, for crash analysis: the stripped copies hold the same code at the
# same addresses.
function(orvessa_windows_plugins plugin_target)
    set(vst3_target ${plugin_target}_VST3)
    set(vst2_target ${plugin_target}_VST)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        target_link_options(${vst3_target} PRIVATE "LINKER:--kill-at")
        target_sources(${vst2_target} PRIVATE ${PROJECT_SOURCE_DIR}/vst2/Vst2EntryX86.def)
        set(architecture x86)
    else()
        set(architecture x64)
    endif()
    get_target_property(product ${plugin_target} JUCE_PRODUCT_NAME)
    get_target_property(company ${plugin_target} JUCE_COMPANY_NAME)
    # Windows' four-part version: 1.06 is 1.0.6.0.
    math(EXPR major "${ORVESSA_VERSION_HUNDREDTHS} / 100")
    math(EXPR tenths "${ORVESSA_VERSION_HUNDREDTHS} / 10 % 10")
    math(EXPR hundredths "${ORVESSA_VERSION_HUNDREDTHS} % 10")
    set(version_fields "${major},${tenths},${hundredths},0")
    set(file_version "${major}.${tenths}.${hundredths}.0")
    set(copies)
    foreach(entry "VST3|${vst3_target}|${ORVESSA_WINDOWS_VST3_FILE}" "VST2|${vst2_target}|${ORVESSA_WINDOWS_VST2_FILE}")
        string(REPLACE "|" ";" entry "${entry}")
        list(GET entry 0 format)
        list(GET entry 1 target)
        list(GET entry 2 copy)
        get_filename_component(folder ${copy} DIRECTORY)
        get_filename_component(file_name ${copy} NAME)
        set(description "${product} ${format} plug-in (${architecture})")
        set(resource_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
        configure_file(${PROJECT_SOURCE_DIR}/builds/windows/VersionInfo.rc.in ${resource_file} @ONLY)
        add_library(${target}_version OBJECT ${resource_file})
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:${target}_version>)
        add_custom_command(OUTPUT ${copy}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
            COMMAND ${CMAKE_OBJCOPY} --strip-all $<TARGET_FILE:${target}> ${copy}
            DEPENDS ${target} $<TARGET_FILE:${target}>
            VERBATIM)
        list(APPEND copies ${copy})
    endforeach()
    add_custom_target(orvessa_windows_deliverables ALL DEPENDS ${copies})
endfunction()

# The data files of the deliverables, once every folder is known (the manual
# is typeset in docs/manual, after builds/): the editor's images as the
# artwork program drew them and the user manual.
function(orvessa_windows_data_files)
    if(NOT TARGET orvessa_windows_deliverables)
        return()
    endif()
    set(data ${ORVESSA_WINDOWS_DELIVERABLES_DIR}/ProgramData/Kavoro/Orvessa)
    if(TARGET orvessa_artwork)
        set(stamp ${CMAKE_BINARY_DIR}/windows-deliverables-gui.stamp)
        add_custom_command(OUTPUT ${stamp}
            COMMAND ${CMAKE_COMMAND} -E copy_directory ${ORVESSA_GUI_DIR} ${data}/gui
            COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
            DEPENDS ${CMAKE_BINARY_DIR}/tools/artwork/artwork.stamp
            VERBATIM)
        add_custom_target(orvessa_windows_gui_files DEPENDS ${stamp})
        add_dependencies(orvessa_windows_gui_files orvessa_artwork)
        add_dependencies(orvessa_windows_deliverables orvessa_windows_gui_files)
    endif()
    if(TARGET orvessa_manual AND ORVESSA_MANUAL_FILE)
        set(copy "${data}/Orvessa Manual.pdf")
        add_custom_command(OUTPUT ${copy}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${data}
            COMMAND ${CMAKE_COMMAND} -E copy ${ORVESSA_MANUAL_FILE} ${copy}
            DEPENDS ${ORVESSA_MANUAL_FILE}
            VERBATIM)
        add_custom_target(orvessa_windows_manual DEPENDS ${copy})
        add_dependencies(orvessa_windows_manual orvessa_manual)
        add_dependencies(orvessa_windows_deliverables orvessa_windows_manual)
    endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL orvessa_windows_data_files)
