# pagefloor_bench: the CPU floor of a page's check, which bench/run-link.sh sets velnor-cli's CPU
# per page against. Not part of the test run.
if(TARGET velnor_verify)
  pkg_check_modules(FLOOR_JPEG REQUIRED IMPORTED_TARGET libjpeg)
  add_executable(pagefloor_bench ${CMAKE_CURRENT_LIST_DIR}/pagefloor_bench.cpp)
  target_link_libraries(pagefloor_bench PRIVATE velnor_verify PkgConfig::FLOOR_JPEG)
  velnor_warnings(pagefloor_bench)
endif()
