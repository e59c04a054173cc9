target_sources(geometry PRIVATE gear.cpp)
# Nothing reads errno after the maths here, so sqrt can be a single instruction.
set_source_files_properties(gear.cpp PROPERTIES COMPILE_OPTIONS -fno-math-errno)
