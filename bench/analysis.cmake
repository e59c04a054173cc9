# Oval branch sweeps and moving-picture frames on the headless screen.
add_executable(bench_analysis ${CMAKE_CURRENT_LIST_DIR}/analysis_bench.cpp)
target_link_libraries(bench_analysis PRIVATE shell display geometry ui loco platform
    benchmark::benchmark)
