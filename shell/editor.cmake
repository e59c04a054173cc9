target_sources(shell PRIVATE editor.cpp table.cpp)
