target_sources(platform PRIVATE desktop.cpp desktop_keys.cpp terminal.cpp window.cpp)
