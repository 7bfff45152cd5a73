da3zor_win_sources(describe_file.cpp)
