target_sources(ui PRIVATE prompts.cpp)
