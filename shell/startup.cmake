target_sources(shell PRIVATE startup.cpp)
add_executable(walschaerts main.cpp)
# The static libraries call each other; listing them lets CMake repeat them for the linker.
target_link_libraries(walschaerts PRIVATE shell display geometry ui loco platform)
