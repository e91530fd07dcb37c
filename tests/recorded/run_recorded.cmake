# Runs one recorded case twice with RUNNER and compares every output with the
# recorded files of CASE_DIR byte for byte:
#   ravx-run ARGS --json program.prg                       -> expected.json
#   ravx-run ARGS --trace T --save-program P --save-firmware F --state-report S
#            [--listing L] program.prg                     -> expected.summary (stdout),
#            expected.trace, expected.prg, expected.dmp.hex, expected.report, [expected.listing]
# ARGS are the case's args, events and firmware.dmp (tests/case_args.cmake).
# The firmware dump is compared as text: its size, then each 32-byte line
# that is not all zero, in hexadecimal with its offset.
# With -DRECORD=ON the outputs are written into CASE_DIR as the expected
# files instead (-DLISTING=ON adds the listing); make_programs.py does that.
cmake_minimum_required(VERSION 3.22)
get_filename_component(case ${CASE_DIR} NAME)
include(${CMAKE_CURRENT_LIST_DIR}/../case_args.cmake)
ravx_case_args(${CASE_DIR} extra)
file(REMOVE_RECURSE ${OUT_DIR})
file(MAKE_DIRECTORY ${OUT_DIR})

function(run_ravx out_file)
  execute_process(COMMAND ${RUNNER} ${extra} ${ARGN} ${CASE_DIR}/program.prg
    OUTPUT_FILE ${out_file} ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "${case}: ravx-run ${extra} ${ARGN} exited with ${rc}: ${err}")
  endif()
endfunction()

# The dump as lines "bytes N", then "OFFSET: HEX" for each non-zero 32-byte line.
function(dump_as_text binary text_file)
  file(READ ${binary} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR bytes "${digits} / 2")
  set(text "bytes ${bytes}\n")
  set(at 0)
  while(at LESS digits)
    string(SUBSTRING "${hex}" ${at} 64 line)
    if(NOT line MATCHES "^0*$")
      math(EXPR offset "${at} / 2")
      string(APPEND text "${offset}: ${line}\n")
    endif()
    math(EXPR at "${at} + 64")
  endwhile()
  file(WRITE ${text_file} "${text}")
endfunction()

# Fails with the first line where ACTUAL differs from EXPECTED.
function(compare_outputs expected actual)
  # digests compare every byte, NUL included, without starting a process
  file(SHA256 ${expected} want)
  file(SHA256 ${actual} got)
  if(want STREQUAL got)
    return()
  endif()
  file(READ ${expected} a)
  file(READ ${actual} b)
  string(LENGTH "${a}" la)
  string(LENGTH "${b}" lb)
  # the longest common prefix, by halving
  set(lo 0)
  set(hi ${la})
  if(lb LESS hi)
    set(hi ${lb})
  endif()
  while(lo LESS hi)
    math(EXPR mid "(${lo} + ${hi} + 1) / 2")
    string(SUBSTRING "${a}" 0 ${mid} pa)
    string(SUBSTRING "${b}" 0 ${mid} pb)
    if(pa STREQUAL pb)
      set(lo ${mid})
    else()
      math(EXPR hi "${mid} - 1")
    endif()
  endwhile()
  string(SUBSTRING "${a}" 0 ${lo} same)
  string(REGEX REPLACE "[^\n]" "" newlines "${same}")
  string(LENGTH "${newlines}" line)
  math(EXPR line "${line} + 1")
  string(FIND "${same}" "\n" start REVERSE)
  math(EXPR start "${start} + 1")
  foreach(side a b)
    string(SUBSTRING "${${side}}" ${start} -1 rest)
    string(FIND "${rest}" "\n" end)
    string(SUBSTRING "${rest}" 0 ${end} ${side}_line)
  endforeach()
  get_filename_component(name ${expected} NAME)
  math(EXPR byte "${lo} + 1")
  message(FATAL_ERROR "${case}: ${name} differs first at line ${line} (byte ${byte}; expected ${la} bytes, actual ${lb})\n"
    "  expected: ${a_line}\n  actual:   ${b_line}\n(actual output in ${actual})")
endfunction()

run_ravx(${OUT_DIR}/json --json)
set(outputs --trace ${OUT_DIR}/trace --save-program ${OUT_DIR}/prg --save-firmware ${OUT_DIR}/dmp
  --state-report ${OUT_DIR}/report)
if(RECORD AND LISTING OR NOT RECORD AND EXISTS ${CASE_DIR}/expected.listing)
  list(APPEND outputs --listing ${OUT_DIR}/listing)
endif()
run_ravx(${OUT_DIR}/summary ${outputs})
dump_as_text(${OUT_DIR}/dmp ${OUT_DIR}/dmp.hex)

foreach(output json summary trace prg dmp.hex report listing)
  if(NOT EXISTS ${OUT_DIR}/${output})
    continue()
  endif()
  if(RECORD)
    file(COPY_FILE ${OUT_DIR}/${output} ${CASE_DIR}/expected.${output})
  else()
    compare_outputs(${CASE_DIR}/expected.${output} ${OUT_DIR}/${output})
  endif()
endforeach()
