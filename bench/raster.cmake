add_executable(bench_raster ${CMAKE_CURRENT_SOURCE_DIR}/raster_bench.cpp)
target_link_libraries(bench_raster PRIVATE platform benchmark::benchmark)
