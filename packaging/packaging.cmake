# Installing Velnor and packaging it as a Debian package.
#
# `cmake --install <build>` fills one program folder, <prefix>/lib/velnor (the prefix is /usr
# by default): the program Velnor, the command-line client velnor-cli, every run-time library
# of the project (<stem>.so, the resource library Velnorr.so), the tools lrcbuild and mfpsim,
# and the start script velnor-start. The program creates work/ and setting/ beside itself at
# run time; velnor-start gives each user a program folder of their own when the installed one
# is not theirs (docs/install.md).
#
# Around the folder: the commands velnor, velnor-cli and velnor-mfpsim in <prefix>/bin (links
# into the folder), and in <prefix>/share the desktop entry, the icons, the AppStream metainfo,
# the manual pages, the copyright, the changelog and the example systemd units. An install of
# one's own uses --prefix ~/.local. `cpack -G DEB` builds velnor_<version>_<arch>.deb.

include(${CMAKE_CURRENT_LIST_DIR}/install.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)

# The device benchmark of the performance report (its build file lies in bench/, whose own
# build file is the format libraries' and stays as it is).
if(VELNOR_BENCHMARKS AND EXISTS ${PROJECT_SOURCE_DIR}/bench/device.cmake)
  include(${PROJECT_SOURCE_DIR}/bench/device.cmake)
endif()
