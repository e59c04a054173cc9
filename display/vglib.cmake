target_sources(display PRIVATE vglib.cpp)
