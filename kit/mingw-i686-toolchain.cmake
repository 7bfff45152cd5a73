# A CMake toolchain file for programs built with mingw-w64 against the DA3ZOR kit:
#   cmake -S app -B build -DCMAKE_TOOLCHAIN_FILE=KIT/cmake/mingw-i686-toolchain.cmake
# It cross-compiles for 32-bit Windows and searches libraries, headers and packages only in
# the compiler's own root and in this kit, so find_package(DA3ZOR) finds the kit without
# CMAKE_PREFIX_PATH (and with it, pointing at the kit). Other package roots can be added
# with -DCMAKE_FIND_ROOT_PATH=DIR;... .
#   MINGW_PREFIX  the compilers' prefix (default i686-w64-mingw32)
#   MINGW_ROOT    the compiler's root of Windows headers and libraries (default: found)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
if(NOT MINGW_PREFIX)
  set(MINGW_PREFIX i686-w64-mingw32)
endif()
set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)
if(NOT MINGW_ROOT)
  foreach(candidate /usr/${MINGW_PREFIX}/sys-root/mingw /usr/${MINGW_PREFIX} /usr/local/${MINGW_PREFIX}
                    /opt/homebrew/opt/mingw-w64/toolchain-i686/${MINGW_PREFIX})
    if(EXISTS ${candidate}/include)
      set(MINGW_ROOT ${candidate})
      break()
    endif()
  endforeach()
endif()
# The kit's own folder (this file lies in its cmake/ folder) is a root too: a path under a
# root is searched as it is, so the kit is found wherever it was unpacked.
get_filename_component(_da3zor_kit "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
list(APPEND CMAKE_FIND_ROOT_PATH ${MINGW_ROOT} ${_da3zor_kit})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
list(APPEND CMAKE_PREFIX_PATH ${_da3zor_kit})
list(REMOVE_DUPLICATES CMAKE_PREFIX_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
