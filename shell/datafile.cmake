target_sources(shell PRIVATE datafile.cpp)
