# Precompiled Qt headers. Parsing Qt's headers is about half of compiling one
# of the program's files, and most of a test program's; a library or test rig
# precompiles them once per build and the programs with the same flags reuse
# its result.
option(DSP_PCH "Precompile the Qt headers that most files include" ON)

# TARGET precompiles HEADER for its own files.
function(dsp_precompile target header)
    if(DSP_PCH)
        target_precompile_headers(${target} PRIVATE ${header})
    endif()
endfunction()

# TARGET reuses what DONOR precompiled; both must be compiled with the same
# flags and definitions, which a stale or foreign precompiled header makes the
# compiler report (-Winvalid-pch) and the warnings-as-errors builds refuse.
function(dsp_share_pch target donor)
    if(DSP_PCH)
        target_precompile_headers(${target} REUSE_FROM ${donor})
    endif()
endfunction()
