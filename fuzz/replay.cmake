# Replays kept crash inputs (cmake -P):
#   -DFUZZER=program -DINPUTS=folder [-DLIMITS=...]: runs the fuzz target once on every file
#     of the folder and fails unless it ran each of them and none failed;
#   -DTARGETS=names -DINPUTS=folder: fails when the folder holds anything but README.md and
#     one folder per target.
if(DEFINED TARGETS)
  file(GLOB entries RELATIVE ${INPUTS} ${INPUTS}/*)
  foreach(entry ${entries})
    if(entry STREQUAL "README.md")
      continue()
    endif()
    if(NOT IS_DIRECTORY ${INPUTS}/${entry} OR NOT entry IN_LIST TARGETS)
      message(FATAL_ERROR "fuzz/regressions/${entry}: not the folder of a fuzz target (${TARGETS})")
    endif()
  endforeach()
  return()
endif()

file(GLOB inputs LIST_DIRECTORIES false ${INPUTS}/*)
list(LENGTH inputs count)
if(count EQUAL 0)
  message(STATUS "no kept inputs in ${INPUTS}")
  return()
endif()
separate_arguments(limits UNIX_COMMAND "${LIMITS}")
execute_process(COMMAND ${FUZZER} ${limits} ${inputs}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${code}) on a kept input:\n${out}")
endif()
foreach(input ${inputs})
  string(FIND "${out}" "Executed ${input} in" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${input} was not replayed:\n${out}")
  endif()
endforeach()
message(STATUS "replayed ${count} kept inputs")
