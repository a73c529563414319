# Install rules. The program folder, <prefix>/lib/velnor, holds the program, its run-time
# libraries, its resources and tools, as the program expects them beside its own file. Around
# it: the commands in <prefix>/bin (links), the desktop entry, icons, AppStream metainfo,
# manual pages and documents in <prefix>/share.

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Velnor is installed into <prefix>/lib/velnor" FORCE)
endif()

# Who answers for the package: the Maintainer field, the changelog and the metainfo.
set(VELNOR_MAINTAINER_NAME "Velnor maintainers")
set(VELNOR_MAINTAINER_EMAIL "velnor@arvenco.example")
set(VELNOR_PACKAGE_VERSION ${PROJECT_VERSION})

# Every plain run-time library of the project (a shared library named "<stem>.so" without the
# "lib" prefix), wherever it is defined, except the fakes the tests build.
function(velnor_collect_plain_libraries dir out)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(prefix ${target} PREFIX)
    if(type STREQUAL "SHARED_LIBRARY" AND prefix STREQUAL "")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child ${children})
    if(NOT child MATCHES "^${PROJECT_SOURCE_DIR}/(tests|bench)(/|$)")
      velnor_collect_plain_libraries(${child} child_found)
      list(APPEND found ${child_found})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

velnor_collect_plain_libraries(${PROJECT_SOURCE_DIR} velnor_installed_libraries)
set(velnor_installed_programs)
foreach(program Velnor velnor-cli lrcbuild mfpsim)
  if(TARGET ${program})
    list(APPEND velnor_installed_programs ${program})
  endif()
endforeach()

# Installed files find the libraries beside them, wherever the folder lies.
set_target_properties(${velnor_installed_programs} ${velnor_installed_libraries}
                      PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${velnor_installed_programs} ${velnor_installed_libraries}
        RUNTIME DESTINATION lib/velnor LIBRARY DESTINATION lib/velnor)
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/velnor-start DESTINATION lib/velnor)

set(velnor_packaging_dir ${CMAKE_BINARY_DIR}/packaging)
set(velnor_generated_files)

# Icons: the drawing (SVG) and PNG sizes made from it at build time, when rsvg-convert is
# there; the desktop finds the scalable icon without them.
set(VELNOR_ICON_SIZES 16 24 32 48 64 128 256)
set(velnor_icon_svg ${CMAKE_CURRENT_LIST_DIR}/icons/velnor.svg)
find_program(VELNOR_RSVG_CONVERT rsvg-convert)
if(VELNOR_RSVG_CONVERT)
  foreach(size ${VELNOR_ICON_SIZES})
    set(png ${velnor_packaging_dir}/icons/${size}x${size}/velnor.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${velnor_packaging_dir}/icons/${size}x${size}
      COMMAND ${VELNOR_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${velnor_icon_svg}
      DEPENDS ${velnor_icon_svg}
      COMMENT "Drawing the ${size}x${size} icon" VERBATIM)
    list(APPEND velnor_generated_files ${png})
    install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
  endforeach()
else()
  message(STATUS "rsvg-convert not found: only the scalable icon is installed")
endif()
install(FILES ${velnor_icon_svg} DESTINATION share/icons/hicolor/scalable/apps)

# Manual pages and the changelog, compressed without a time stamp or name in the gzip header
# (so that two builds give the same bytes); the version in each page's title line is the
# project's.
find_program(VELNOR_GZIP gzip REQUIRED)
foreach(page velnor.1 velnor-cli.1 velnor-mfpsim.1)
  set(gz ${velnor_packaging_dir}/man/${page}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_LIST_DIR}/${page}
            -DOUTPUT=${velnor_packaging_dir}/man/${page} -DVERSION=${VELNOR_PACKAGE_VERSION}
            -P ${CMAKE_CURRENT_LIST_DIR}/manpage.cmake
    COMMAND ${VELNOR_GZIP} -9nf ${velnor_packaging_dir}/man/${page}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${page} ${CMAKE_CURRENT_LIST_DIR}/manpage.cmake
    COMMENT "Compressing the manual page ${page}" VERBATIM)
  list(APPEND velnor_generated_files ${gz})
  install(FILES ${gz} DESTINATION share/man/man1)
endforeach()
set(velnor_changelog_gz ${velnor_packaging_dir}/changelog.gz)
add_custom_command(OUTPUT ${velnor_changelog_gz}
  COMMAND ${VELNOR_GZIP} -9n -c ${CMAKE_CURRENT_LIST_DIR}/changelog > ${velnor_changelog_gz}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  COMMENT "Compressing the changelog")
list(APPEND velnor_generated_files ${velnor_changelog_gz})
install(FILES ${velnor_changelog_gz} ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION share/doc/velnor)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/systemd/velnor-collect.service
              ${CMAKE_CURRENT_LIST_DIR}/systemd/velnor-collect.timer
        DESTINATION share/doc/velnor/examples)

# AppStream metainfo for software centres, in a file named after its component id; the release
# is the project's version.
set(VELNOR_APPSTREAM_ID example.arvenco.velnor)
configure_file(${CMAKE_CURRENT_LIST_DIR}/velnor.metainfo.xml.in
               ${velnor_packaging_dir}/${VELNOR_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${velnor_packaging_dir}/${VELNOR_APPSTREAM_ID}.metainfo.xml
        DESTINATION share/metainfo)

add_custom_target(velnor_packaging_files ALL DEPENDS ${velnor_generated_files})

# The desktop entry starts the command velnor by its full path; the commands are relative links
# into the program folder: velnor and velnor-cli to the start script, velnor-mfpsim (the
# simulated MFP, to try Velnor without a device) to the simulator.
install(CODE "
  set(velnor_prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(VELNOR_DESKTOP_EXEC \"\${velnor_prefix}/bin/velnor\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/velnor.desktop.in\"
                 \"${velnor_packaging_dir}/velnor.desktop\" @ONLY)
  file(INSTALL DESTINATION \"\${velnor_prefix}/share/applications\" TYPE FILE
       FILES \"${velnor_packaging_dir}/velnor.desktop\")
  set(velnor_bin \"\$ENV{DESTDIR}\${velnor_prefix}/bin\")
  file(MAKE_DIRECTORY \"\${velnor_bin}\")
  foreach(pair velnor:velnor-start velnor-cli:velnor-start velnor-mfpsim:mfpsim)
    string(REPLACE \":\" \";\" pair \"\${pair}\")
    list(GET pair 0 command)
    list(GET pair 1 target)
    if(EXISTS \"\$ENV{DESTDIR}\${velnor_prefix}/lib/velnor/\${target}\")
      message(STATUS \"Installing: \${velnor_bin}/\${command}\")
      file(CREATE_LINK \"../lib/velnor/\${target}\" \"\${velnor_bin}/\${command}\" SYMBOLIC)
      list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${velnor_prefix}/bin/\${command}\")
    endif()
  endforeach()
")

# Installing needs only what it installs: `cmake --install` and cpack do not build the whole
# project (tests and benchmarks) first. Build velnor_installed_files (or everything) before
# installing.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
add_custom_target(velnor_installed_files)
add_dependencies(velnor_installed_files velnor_packaging_files ${velnor_installed_programs}
                 ${velnor_installed_libraries})
