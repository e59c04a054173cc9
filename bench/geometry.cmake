add_executable(bench_geometry geometry_bench.cpp)
target_link_libraries(bench_geometry PRIVATE shell display geometry ui loco platform
                      benchmark::benchmark benchmark::benchmark_main)
