# TrueType and OpenType reader with its name table (pure) and the file shell (Windows).
da3zor_pure_sources(sfnt_reader.cpp name_table.cpp)
da3zor_win_sources(truetype_file.cpp)
