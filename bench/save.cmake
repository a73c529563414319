# save_bench: one document saved through the verified save and without checks, against curl
# fetching the same pages from the same simulator (bench/run-save.sh drives it). Not part of the
# test run.
if(TARGET velnor_save)
  add_executable(save_bench ${CMAKE_CURRENT_LIST_DIR}/save_bench.cpp)
  target_link_libraries(save_bench PRIVATE velnor_save velnor_app_core Qt6::Core)
  velnor_warnings(save_bench)
  foreach(dependency mfpsim tarvin codec sedrin sti ostrel quilmar pagemaker)
    if(TARGET ${dependency})
      add_dependencies(save_bench ${dependency})
    endif()
  endforeach()
endif()
