# Installs the plug-ins, the editor's images and the user manual of the build
# folder BUILD_DIR with cmake --install into a fresh temporary folder: into a
# prefix given at install time, into a staging folder (DESTDIR) under a
# prefix, and, when the build keeps CMake's default prefix (DEFAULT_PREFIX
# true), into the ~/.vst3 and ~/.vst folders of a temporary home, with the
# images and the manual in its ~/.local/share (or in $XDG_DATA_HOME when that
# is set). Checks that the bundle, the library, every file of the gui folder
# GUI_DIR and the manual MANUAL arrive whole (the images in Kavoro/Orvessa/gui
# and the manual as Kavoro/Orvessa/Orvessa Manual.pdf of PREFIX/share or of
# the user's data folder, where the plug-in looks for them), that the manual
# is not executable (a desktop opener would run it), and that nothing lands
# anywhere else in the temporary folder. (cmake --install itself keeps its
# list of installed files in the build folder.) With STRIPPED true (a build
# that strips its plug-ins) the installed plug-ins hold no symbol table and
# no debug sections (read with OBJDUMP).
#
#     cmake -DBUILD_DIR=... -DVST3_MODULE=... -DVST2_LIBRARY=... -DGUI_DIR=... -DMANUAL=...
#           -DDEFAULT_PREFIX=ON|OFF [-DSTRIPPED=ON -DOBJDUMP=...] -P CheckInstall.cmake

execute_process(COMMAND mktemp -d -t orvessa-install-XXXXXX OUTPUT_VARIABLE scratch OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE made)
if(NOT made EQUAL 0)
    message(FATAL_ERROR "cannot make a temporary folder")
endif()
set(home "${scratch}/home")
file(MAKE_DIRECTORY "${home}")
set(failures "")

file(GLOB gui_files LIST_DIRECTORIES false RELATIVE "${GUI_DIR}" "${GUI_DIR}/*")
list(SORT gui_files)
if(NOT gui_files)
    message(FATAL_ERROR "no images in ${GUI_DIR}")
endif()

# install_and_check(<VST3 folder> <VST2 folder> <data folder> [ENV <env...>] [ARGS <cmake --install args...>])
# Runs cmake --install (with XDG_DATA_HOME unset unless ENV sets it) and
# compares what arrived in the two plug-in folders with the built bundle's
# module and library, and what arrived in Kavoro/Orvessa/gui of the data
# folder with the build's gui folder.
function(install_and_check vst3_dir vst_dir data_dir)
    cmake_parse_arguments(ARG "" "" "ENV;ARGS" ${ARGN})
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env HOME=${home} XDG_CONFIG_HOME=${home}/.config --unset=XDG_DATA_HOME ${ARG_ENV}
                ${CMAKE_COMMAND} --install ${BUILD_DIR} ${ARG_ARGS}
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        set(failures "${failures}cmake --install ${ARG_ARGS} failed: ${err}\n" PARENT_SCOPE)
        return()
    endif()
    set(bad "")
    set(pairs "${vst3_dir}/Orvessa.vst3/Contents/x86_64-linux/Orvessa.so|${VST3_MODULE}"
              "${vst_dir}/Orvessa.so|${VST2_LIBRARY}")
    foreach(name IN LISTS gui_files)
        list(APPEND pairs "${data_dir}/Kavoro/Orvessa/gui/${name}|${GUI_DIR}/${name}")
    endforeach()
    list(APPEND pairs "${data_dir}/Kavoro/Orvessa/Orvessa Manual.pdf|${MANUAL}")
    foreach(pair IN LISTS pairs)
        string(REPLACE "|" ";" pair "${pair}")
        list(GET pair 0 installed)
        list(GET pair 1 built)
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${installed}" "${built}" RESULT_VARIABLE same)
        if(NOT same EQUAL 0)
            set(bad "${bad}  ${installed} missing or not the built file\n")
        endif()
    endforeach()
    execute_process(COMMAND test -x "${data_dir}/Kavoro/Orvessa/Orvessa Manual.pdf" RESULT_VARIABLE executable)
    if(executable EQUAL 0)
        set(bad "${bad}  the manual is executable\n")
    endif()
    if(bad)
        set(failures "${failures}cmake --install ${ARG_ARGS}:\n${bad}" PARENT_SCOPE)
    endif()
endfunction()

# Every file under the temporary folder, relative to it.
function(files_under result)
    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${scratch}" "${scratch}/*")
    list(SORT found)
    set(${result} "${found}" PARENT_SCOPE)
endfunction()

# The gui folder's files and the manual under a data folder (relative to the
# temporary one).
function(expect_images result data_dir)
    set(list ${${result}})
    foreach(name IN LISTS gui_files)
        list(APPEND list "${data_dir}/Kavoro/Orvessa/gui/${name}")
    endforeach()
    list(APPEND list "${data_dir}/Kavoro/Orvessa/Orvessa Manual.pdf")
    set(${result} ${list} PARENT_SCOPE)
endfunction()

install_and_check("${scratch}/prefix/lib/vst3" "${scratch}/prefix/lib/vst" "${scratch}/prefix/share"
                  ARGS --prefix "${scratch}/prefix")
install_and_check("${scratch}/stage/opt/orvessa/lib/vst3" "${scratch}/stage/opt/orvessa/lib/vst"
                  "${scratch}/stage/opt/orvessa/share" ENV DESTDIR=${scratch}/stage ARGS --prefix /opt/orvessa)
if(STRIPPED)
    include(${CMAKE_CURRENT_LIST_DIR}/../support/StrippedLibrary.cmake)
    foreach(library "${scratch}/prefix/lib/vst3/Orvessa.vst3/Contents/x86_64-linux/Orvessa.so"
                    "${scratch}/prefix/lib/vst/Orvessa.so")
        stripped_library_faults(${OBJDUMP} ${library} faults)
        string(APPEND failures "${faults}")
    endforeach()
endif()
set(expected
    "prefix/lib/vst/Orvessa.so"
    "prefix/lib/vst3/Orvessa.vst3/Contents/x86_64-linux/Orvessa.so"
    "stage/opt/orvessa/lib/vst/Orvessa.so"
    "stage/opt/orvessa/lib/vst3/Orvessa.vst3/Contents/x86_64-linux/Orvessa.so")
expect_images(expected "prefix/share")
expect_images(expected "stage/opt/orvessa/share")
if(DEFAULT_PREFIX)
    install_and_check("${home}/.vst3" "${home}/.vst" "${home}/.local/share")
    install_and_check("${home}/.vst3" "${home}/.vst" "${scratch}/data" ENV XDG_DATA_HOME=${scratch}/data)
    list(APPEND expected "home/.vst/Orvessa.so" "home/.vst3/Orvessa.vst3/Contents/x86_64-linux/Orvessa.so")
    expect_images(expected "home/.local/share")
    expect_images(expected "data")
endif()
list(SORT expected)
files_under(found)
if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n  " found_text "${found}")
    set(failures "${failures}files installed:\n  ${found_text}\n")
endif()

file(REMOVE_RECURSE "${scratch}")
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
