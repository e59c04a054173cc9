add_executable(boxdemo boxdemo.cpp)
target_link_libraries(boxdemo PRIVATE boxkit shell display geometry ui loco platform)
