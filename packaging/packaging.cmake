# The installed tree and the Debian package. Both programs go to bin/, the
# udev rule to lib/udev/rules.d/, the desktop entry, icons and AppStream
# metadata to their freedesktop places, and the manual pages, made at build
# time by help2man from the programs' own --help and --version, to
# share/man/man1/. The translations are compiled into the window's
# resources, so an installed window finds them wherever it is.
include(GNUInstallDirs)

set(DSP_PACKAGE_NAME corvinta-dsp-link)
set(DSP_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(DSP_GENERATED_DIR ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${DSP_GENERATED_DIR})

install(TARGETS corvinta-dsp-link dsplink RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${DSP_PACKAGING_DIR}/69-corvinta-dsp.rules DESTINATION lib/udev/rules.d)
install(FILES ${DSP_PACKAGING_DIR}/corvinta-dsp-link.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${DSP_PACKAGING_DIR}/icons/corvinta-dsp-link.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 128 256)
    install(FILES ${DSP_PACKAGING_DIR}/icons/corvinta-dsp-link-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME corvinta-dsp-link.png)
endforeach()

configure_file(${DSP_PACKAGING_DIR}/com.corvinta.DspLink.metainfo.xml
               ${DSP_GENERATED_DIR}/com.corvinta.DspLink.metainfo.xml @ONLY)
install(FILES ${DSP_GENERATED_DIR}/com.corvinta.DspLink.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The cars the virtual unit's microphone sits in, with the README that
# names where their data comes from (its licence asks for that).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/cabins/ DESTINATION ${CMAKE_INSTALL_DATADIR}/${DSP_PACKAGE_NAME}/cabins)

# Debian wants the changelog (of a native package: changelog.gz) and the
# manual pages compressed, reproducibly.
find_program(GZIP_PROGRAM gzip REQUIRED)
configure_file(${DSP_PACKAGING_DIR}/changelog ${DSP_GENERATED_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${DSP_GENERATED_DIR}/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${DSP_GENERATED_DIR}/changelog > ${DSP_GENERATED_DIR}/changelog.gz
    DEPENDS ${DSP_GENERATED_DIR}/changelog VERBATIM)
set(DSP_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${DSP_PACKAGE_NAME})
install(FILES ${DSP_PACKAGING_DIR}/copyright ${DSP_GENERATED_DIR}/changelog.gz DESTINATION ${DSP_DOC_DIR})

find_program(HELP2MAN_PROGRAM help2man)
set(DSP_MAN_PAGES)
if(HELP2MAN_PROGRAM)
    foreach(program dsplink corvinta-dsp-link)
        if(program STREQUAL "dsplink")
            set(summary "command-line tool for Corvinta car-audio DSP amplifiers")
        else()
            set(summary "configure Corvinta car-audio DSP amplifiers over USB")
        endif()
        set(page ${DSP_GENERATED_DIR}/${program}.1)
        add_custom_command(OUTPUT ${page}.gz
            COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
                    ${HELP2MAN_PROGRAM} --locale=C.UTF-8 --no-info --no-discard-stderr --section=1 --name=${summary}
                    --source=Corvinta --output=${page} $<TARGET_FILE:${program}>
            COMMAND ${GZIP_PROGRAM} -9nf ${page}
            DEPENDS ${program} VERBATIM)
        list(APPEND DSP_MAN_PAGES ${page}.gz)
    endforeach()
    install(FILES ${DSP_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
    message(STATUS "help2man not found: no manual pages")
endif()
add_custom_target(dsp_packaging_files ALL DEPENDS ${DSP_GENERATED_DIR}/changelog.gz ${DSP_MAN_PAGES})

# scripts/package: cpack -G DEB in a build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${DSP_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Corvinta)
set(CPACK_PACKAGE_CONTACT "Corvinta DSP Link developers <dsp-link@corvinta.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configure Corvinta car-audio DSP amplifiers over USB")
set(CPACK_PACKAGE_DESCRIPTION "Corvinta DSP Link sets up a Corvinta car-audio DSP amplifier from a laptop:
routing, volume, delay, polarity, a 31-band equaliser and crossovers per
channel, and the scenes stored on the unit. It comes with dsplink, a
command-line tool, and the udev rule that lets the logged-in user reach the
unit.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window needs the X11/Wayland platform plugins, which no library names.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://corvinta.example/dsp-link")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${DSP_PACKAGING_DIR}/postinst ${DSP_PACKAGING_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
