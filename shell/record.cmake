target_sources(loco PRIVATE record.cpp)
