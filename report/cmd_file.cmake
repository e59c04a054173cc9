target_sources(walschaerts-report PRIVATE ${CMAKE_CURRENT_LIST_DIR}/file_source.cpp)
