target_sources(geometry PRIVATE gear.cpp)
