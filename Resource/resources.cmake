# The compiled-in skin and catalogues: style sheets, pictures and the two
# translation catalogues, all at the resource root ":/".

set(DSP_SKIN_FILES
    Resource/Qss/common.qss
    Resource/Qss/panels.qss)
file(GLOB DSP_PICTURES CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} Resource/PNG/*.png)
list(APPEND DSP_SKIN_FILES ${DSP_PICTURES})
qt_add_resources(dsp_gui dsp_skin PREFIX "/" FILES ${DSP_SKIN_FILES})

# en2ch.qm: the Chinese catalogue; ch2en.qm: the empty one that brings the
# English source texts back.
qt_add_lrelease(dsp_gui
    TS_FILES translations/en2ch.ts translations/ch2en.ts
    QM_FILES_OUTPUT_VARIABLE DSP_QM_FILES)
qt_add_resources(dsp_gui dsp_catalogues PREFIX "/" BASE ${CMAKE_CURRENT_BINARY_DIR} FILES ${DSP_QM_FILES})

# The program that paints the pictures (scripts/paint-pictures runs it);
# not part of the normal build.
file(GLOB DSP_PAINTER_SOURCES CONFIGURE_DEPENDS Resource/painter/*.cpp Resource/painter/*.h)
add_executable(dsp_painter EXCLUDE_FROM_ALL ${DSP_PAINTER_SOURCES})
target_link_libraries(dsp_painter PRIVATE Qt6::Gui)
