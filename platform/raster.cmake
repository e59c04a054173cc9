target_sources(platform PRIVATE raster.cpp font.cpp png.cpp core.cpp headless.cpp)
