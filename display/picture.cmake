target_sources(display PRIVATE picture.cpp)
