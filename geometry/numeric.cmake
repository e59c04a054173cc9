target_sources(geometry PRIVATE numeric.cpp)
# Nothing reads errno after the maths here, so sqrt can be a single instruction.
set_source_files_properties(numeric.cpp PROPERTIES COMPILE_OPTIONS -fno-math-errno)
