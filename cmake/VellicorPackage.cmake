# SPDX-License-Identifier: GPL-3.0-or-later
# Desktop integration, documentation and the Debian package.
#
#   cmake --build build --target package   ->  build/vellicor_<version>_<arch>.deb
#
# The package holds whatever "cmake --install" installs, under /usr. The icons
# in PNG sizes are drawn from app/vellicor.svg at build time by rsvg-convert
# (librsvg2-bin); the manual pages and the changelog are compressed as Debian
# wants them, and the copyright file states the licences in Debian's
# machine-readable format.

include(GNUInstallDirs)

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GZIP_PROGRAM gzip REQUIRED)

set(VELLICOR_PACKAGE_MAINTAINER "Orvanel <vellicor@orvanel.example>" CACHE STRING
    "The maintainer named in the Debian package, its changelog and its copyright file")

set(packagingDir ${CMAKE_SOURCE_DIR}/packaging)
set(generatedDir ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${generatedDir})

# Icons: the scalable original (installed by app/) and PNG renderings of it.
set(iconSizes 16 22 24 32 48 64 128 256)
set(iconFiles)

foreach(size IN LISTS iconSizes)
    set(icon ${generatedDir}/icons/${size}x${size}/vellicor.png)
    add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${generatedDir}/icons/${size}x${size}
        COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --format png
                --output ${icon} ${CMAKE_SOURCE_DIR}/app/vellicor.svg
        DEPENDS ${CMAKE_SOURCE_DIR}/app/vellicor.svg
        COMMENT "Drawing the ${size}x${size} icon"
        VERBATIM)
    list(APPEND iconFiles ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages and changelog, compressed without a time stamp (gzip -n) so
# that the package is the same from one build to the next.
set(compressedFiles)

function(vellicor_compress source output)
    add_custom_command(OUTPUT ${output}
        COMMAND sh -c "\"$0\" -9 -n -c \"$1\" > \"$2\"" ${GZIP_PROGRAM} ${source} ${output}
        DEPENDS ${source}
        VERBATIM)
    set(compressedFiles ${compressedFiles} ${output} PARENT_SCOPE)
endfunction()

vellicor_compress(${packagingDir}/vellicor.1 ${generatedDir}/vellicor.1.gz)
vellicor_compress(${packagingDir}/vellicor-cli.1 ${generatedDir}/vellicor-cli.1.gz)

configure_file(${packagingDir}/changelog.in ${generatedDir}/changelog @ONLY)
vellicor_compress(${generatedDir}/changelog ${generatedDir}/changelog.gz)

# The machine-readable copyright file: GPL-3+ for Vellicor's own files, GPL-3
# for the JUCE parts, with the licence text in /usr/share/common-licenses.
configure_file(${packagingDir}/copyright.in ${generatedDir}/copyright @ONLY)

add_custom_target(vellicor_desktop_files ALL
    DEPENDS ${iconFiles} ${compressedFiles})

install(FILES ${generatedDir}/vellicor.1.gz ${generatedDir}/vellicor-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packagingDir}/vellicor.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME com.orvanel.vellicor.metainfo.xml)
install(FILES ${packagingDir}/vellicor-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME vellicor-cli)
# The package's documentation folder is named after the package, whatever
# the project is called.
install(FILES ${generatedDir}/copyright ${generatedDir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vellicor)

# The plugin bundles are installed as folders, which "--strip" (and so the
# package) leaves as they are: strip their modules here, as it strips the
# programs.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        file(GLOB_RECURSE pluginModules
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/lv2/Vellicor.lv2/*.so\"
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/vst3/Vellicor.vst3/*.so\")
        foreach(module IN LISTS pluginModules)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                --remove-section=.comment --remove-section=.note \"\${module}\")
        endforeach()
    endif()")

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellicor)
set(CPACK_PACKAGE_VENDOR Orvanel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VELLICOR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "audio mastering for one track at a time")
# The extended description; CPack puts the summary above it and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Vellicor plays one audio track (WAV, AIFF, FLAC, MP3 or Ogg Vorbis) through a
fixed mastering chain while its parameters are adjusted: a four-band split
with an upward multiband compressor and band gains, highpass, two parametric
equaliser bands, sub-bass, stereo width and a true-peak limiter. Level,
gain-reduction and loudness meters follow the playback; six parameter
memories can be compared; the processed track can be analysed offline and
exported as WAV, AIFF or FLAC.

vellicor-cli analyses and exports tracks from the command line; the same
chain is installed as an LV2 and a VST3 plugin.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# gzip rather than xz: much quicker to make on a busy machine, for a package
# a few megabytes larger.
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
# Installs under /usr only: no /usr/local, no build-tree paths.
set(CPACK_SET_DESTDIR OFF)

include(CPack)
