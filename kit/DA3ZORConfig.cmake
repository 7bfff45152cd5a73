# find_package(DA3ZOR) for the DA3ZOR release kit. Defines the imported target
# DA3ZOR::DA3ZOR (DA3ZOR.dll, its import library, the headers da3zor.h and da3zor_fdb.h)
# and DA3ZOR::gxfont (the command-line client). Microsoft's compilers and those that
# mimic them (clang-cl) link DA3ZOR.lib, every other toolchain libDA3ZOR.dll.a.
# The DLL is 32-bit: DA3ZORConfigVersion.cmake refuses a 64-bit build.
get_filename_component(_da3zor_root "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

if(NOT TARGET DA3ZOR::DA3ZOR)
  if(MSVC OR CMAKE_C_SIMULATE_ID STREQUAL "MSVC" OR CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC")
    set(_da3zor_implib "${_da3zor_root}/lib/DA3ZOR.lib")
  else()
    set(_da3zor_implib "${_da3zor_root}/lib/libDA3ZOR.dll.a")
  endif()
  add_library(DA3ZOR::DA3ZOR SHARED IMPORTED)
  set_target_properties(DA3ZOR::DA3ZOR PROPERTIES
    IMPORTED_LOCATION "${_da3zor_root}/bin/DA3ZOR.dll"
    IMPORTED_IMPLIB "${_da3zor_implib}"
    INTERFACE_INCLUDE_DIRECTORIES "${_da3zor_root}/include")
  add_executable(DA3ZOR::gxfont IMPORTED)
  set_target_properties(DA3ZOR::gxfont PROPERTIES IMPORTED_LOCATION "${_da3zor_root}/bin/gxfont.exe")
  unset(_da3zor_implib)
endif()

set(DA3ZOR_INCLUDE_DIRS "${_da3zor_root}/include")
set(DA3ZOR_LIBRARIES DA3ZOR::DA3ZOR)
unset(_da3zor_root)
