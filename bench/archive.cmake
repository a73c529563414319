# archive_bench: the archival form's cost on a 100-page save, and its peak memory at 100 and 400
# pages (bench/run-archive.sh drives it). Not part of the test run.
if(TARGET velnor_save AND TARGET velnor_archive)
  add_executable(archive_bench ${CMAKE_CURRENT_LIST_DIR}/archive_bench.cpp)
  target_link_libraries(archive_bench PRIVATE velnor_archive velnor_save velnor_app_core Qt6::Core)
  velnor_warnings(archive_bench)
  foreach(dependency mfpsim tarvin codec sedrin sti ostrel quilmar pagemaker formats_bench)
    if(TARGET ${dependency})
      add_dependencies(archive_bench ${dependency})
    endif()
  endforeach()
endif()
