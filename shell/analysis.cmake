target_sources(shell PRIVATE wcore.cpp)
