target_sources(ui PRIVATE field.cpp)
