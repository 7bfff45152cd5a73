# Lays out and packs the release kit (run by kit/CMakeLists.txt with cmake -P):
#   NAME STAGE ZIP SOURCE KIT DLL IMPLIB MSLIB DEF CLIENT VERSION_FILE OBJCOPY STRIP
set(root ${STAGE}/${NAME})
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${root}/bin ${root}/include ${root}/lib/cmake/DA3ZOR ${root}/doc ${root}/cmake)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "make_kit: ${ARGN} failed (${failed})")
  endif()
endfunction()

# The DLL without its debug information, which lies beside it in DA3ZOR.dll.debug; the
# link between them (name and checksum) is what debuggers follow.
run(${OBJCOPY} --only-keep-debug ${DLL} ${root}/bin/DA3ZOR.dll.debug)
run(${STRIP} --strip-all -o ${root}/bin/DA3ZOR.dll ${DLL})
run(${OBJCOPY} --add-gnu-debuglink=${root}/bin/DA3ZOR.dll.debug ${root}/bin/DA3ZOR.dll)
run(${STRIP} --strip-all -o ${root}/bin/gxfont.exe ${CLIENT})

file(COPY ${SOURCE}/include/da3zor.h ${SOURCE}/include/da3zor_fdb.h DESTINATION ${root}/include)
file(COPY ${IMPLIB} ${MSLIB} DESTINATION ${root}/lib)
file(READ ${DEF} def)
file(WRITE ${root}/lib/DA3ZOR.def
     "; The exports of DA3ZOR.dll: stdcall link names (name@argument bytes) and their ordinals.\n"
     "; The DLL exports the names undecorated. libDA3ZOR.dll.a and DA3ZOR.lib are made from this file\n"
     "; with dlltool -k -D DA3ZOR.dll -d DA3ZOR.def (llvm-dlltool -m i386 for DA3ZOR.lib).\n"
     "${def}")
file(COPY ${KIT}/DA3ZORConfig.cmake ${VERSION_FILE} DESTINATION ${root}/lib/cmake/DA3ZOR)
file(COPY ${KIT}/API.md DESTINATION ${root}/doc)
file(COPY ${KIT}/README.txt ${KIT}/LICENSE ${KIT}/CHANGELOG.md DESTINATION ${root})
file(COPY ${KIT}/mingw-i686-toolchain.cmake DESTINATION ${root}/cmake)

# Checksums of every file, in the form `sha256sum -c` reads.
file(GLOB_RECURSE files RELATIVE ${root} ${root}/*)
list(SORT files)
set(sums "")
foreach(f ${files})
  file(SHA256 ${root}/${f} sum)
  string(APPEND sums "${sum}  ${f}\n")
endforeach()
file(WRITE ${root}/SHA256SUMS "${sums}")

get_filename_component(zip_dir ${ZIP} DIRECTORY)
file(MAKE_DIRECTORY ${zip_dir})
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${NAME}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "make_kit: packing ${ZIP} failed")
endif()
file(SHA256 ${ZIP} sum)
get_filename_component(zip_name ${ZIP} NAME)
file(WRITE ${ZIP}.sha256 "${sum}  ${zip_name}\n")
