target_sources(boxkit PRIVATE boxutil.cpp bdiagram.cpp)
