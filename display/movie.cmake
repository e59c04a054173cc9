target_sources(display PRIVATE movie.cpp)
