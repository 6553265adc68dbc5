# One comparison of a Windows library under Wine with the Linux engine:
#
#   cmake -DCASE=<case> -DPLUGIN=<library> -DLINUX_RENDER=<program>
#         -DWINDOWS_RENDER=<program.exe> -DRUNNER=<wine-run.sh> -DPREFIX=<wine prefix>
#         -DSOX=<sox> -P RenderMatchesLinux.cmake
#
# In a temporary folder: sox makes the case's input (repeatably); the Linux
# orvessa-render renders it through the engine, the Windows orvessa-render
# under Wine through the plug-in, with the same settings and host blocks;
# both files must be equal byte for byte, so every sample bit for bit. A
# difference is reported at its first sample. The folder is removed at the
# end, whatever the outcome.

# The cases: the input (sox's output format and effects) and the settings,
# the same for both renderings.
if(CASE STREQUAL "stereo_defaults")
    # Three plucked strings at -12 dBFS, stereo at 48 kHz, 24-bit; the
    # default settings in host blocks of 512 samples.
    set(format -r 48000 -b 24)
    set(effects synth 2 pluck A2 pluck E3 pluck A3 fade 0 2 0.5 remix 1,2 2,3 gain -n -12)
    set(settings)
elseif(CASE STREQUAL "mono_automation")
    # Two hot strings at -3 dBFS, mono at 44.1 kHz, 16-bit; every parameter
    # set away from its default, changes while running (the EQ circuit
    # switched off, then the effect bypassed), host blocks of 100 samples.
    set(format -r 44100 -b 16)
    set(effects synth 2 pluck E2 pluck B2 fade 0 2 0.5 remix 1,2 gain -n -3)
    set(settings --block 100 --set Drive=6.6 "--set" "Out Gain=-2.8" --set Bass=0.24 --set Mid=-4.5 --set Fat=1
                 --at 22050:Treble=4 "--at" "44100:EQ Enable=0" --at 66150:Enable=0)
else()
    message(FATAL_ERROR "unknown case ${CASE}")
endif()

set(tmp "$ENV{TMPDIR}")
if(NOT tmp)
    set(tmp /tmp)
endif()
string(RANDOM LENGTH 12 token)
set(work "${tmp}/orvessa-render-${token}")
file(MAKE_DIRECTORY "${work}")

function(fail message)
    file(REMOVE_RECURSE "${work}")
    message(FATAL_ERROR "${message}")
endfunction()

function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        fail("${what} failed (${status}):\n${out}${err}")
    endif()
endfunction()

run("sox" ${SOX} -R -n ${format} "${work}/input.wav" ${effects})
run("Linux orvessa-render" ${LINUX_RENDER} ${settings} "${work}/input.wav" "${work}/linux.wav")
run("Windows orvessa-render under Wine" ${RUNNER} ${PREFIX} ${WINDOWS_RENDER} --plugin ${PLUGIN} ${settings}
    "${work}/input.wav" "${work}/windows.wav")

file(READ "${work}/linux.wav" expected HEX)
file(READ "${work}/windows.wav" actual HEX)
if(expected STREQUAL actual)
    file(REMOVE_RECURSE "${work}")
    string(LENGTH "${expected}" digits)
    math(EXPR bytes "${digits} / 2")
    message(STATUS "${CASE}: ${PLUGIN} renders the Linux engine's ${bytes} bytes")
    return()
endif()

# The first difference, in whole 32-bit samples after the data chunk's
# header (both files are 32-bit float WAV files written by the same code).
string(LENGTH "${expected}" expected_digits)
string(LENGTH "${actual}" actual_digits)
string(FIND "${expected}" "64617461" data_at) # "data"
math(EXPR first "${data_at} + 16")
set(step 8192)
set(pos ${first})
while(pos LESS expected_digits AND pos LESS actual_digits)
    string(SUBSTRING "${expected}" ${pos} ${step} a)
    string(SUBSTRING "${actual}" ${pos} ${step} b)
    if(NOT a STREQUAL b)
        break()
    endif()
    math(EXPR pos "${pos} + ${step}")
endwhile()
set(report "")
set(shown 0)
while(pos LESS expected_digits AND pos LESS actual_digits AND shown LESS 5)
    string(SUBSTRING "${expected}" ${pos} 8 a)
    string(SUBSTRING "${actual}" ${pos} 8 b)
    if(NOT a STREQUAL b)
        math(EXPR sample "(${pos} - ${first}) / 8")
        string(APPEND report "\n  sample ${sample} (interleaved): Linux ${a}, Windows ${b} (little-endian bytes)")
        math(EXPR shown "${shown} + 1")
    endif()
    math(EXPR pos "${pos} + 8")
endwhile()
fail("${CASE}: ${PLUGIN} differs from the Linux engine (${expected_digits} and ${actual_digits} hex digits)${report}")
