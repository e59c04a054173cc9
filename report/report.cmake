add_executable(walschaerts-report main.cpp loco_source.cpp setup.cpp setting.cpp sweep.cpp)
target_link_libraries(walschaerts-report PRIVATE shell display geometry ui loco platform
                      CLI11::CLI11)
# Further subcommands bring their sources in fragments of their own,
# report/cmd_<name>.cmake: target_sources(walschaerts-report PRIVATE <files>).
file(GLOB report_command_fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cmd_*.cmake)
foreach(fragment IN LISTS report_command_fragments)
    include(${fragment})
endforeach()
