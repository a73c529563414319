# batch_bench: a whole box saved by the batch engine, against curl fetching the same pages from
# the same simulator (bench/run-batch.sh drives it). Not part of the test run.
if(TARGET velnor_collect)
  add_executable(batch_bench ${CMAKE_CURRENT_LIST_DIR}/batch_bench.cpp)
  target_link_libraries(batch_bench PRIVATE velnor_collect velnor_app_core Qt6::Core)
  velnor_warnings(batch_bench)
  foreach(dependency mfpsim tarvin codec sedrin sti ostrel quilmar pagemaker)
    if(TARGET ${dependency})
      add_dependencies(batch_bench ${dependency})
    endif()
  endforeach()
endif()
