add_executable(keydemo keydemo.cpp)
target_link_libraries(keydemo PRIVATE platform)
