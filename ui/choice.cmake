target_sources(ui PRIVATE choice.cpp)
