# Type 1 metrics and outline notice readers (pure), the Type 1 file shell, the locator
# and file sizes (Windows).
da3zor_pure_sources(pfm_reader.cpp pfb_notice.cpp)
da3zor_win_sources(type1_file.cpp locator.cpp file_sizes.cpp)
