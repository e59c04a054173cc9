target_sources(geometry PRIVATE numeric.cpp)
