add_executable(bench_platform platform_bench.cpp)
target_link_libraries(bench_platform PRIVATE platform benchmark::benchmark)
