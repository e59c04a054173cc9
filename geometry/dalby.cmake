target_sources(geometry PRIVATE dalby.cpp)
