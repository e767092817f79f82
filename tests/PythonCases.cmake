# PythonCases.cmake — registers every case of a Python test file (tests/x11, tests/desktop) as a CTest test of its own.
#
#   itanarabe_add_python_cases(<prefix> <file> PYTHON <interpreter> LABEL <label> [ARGS <arguments>...])
#
# The file lists its cases (<file> --list, see run_cases in tests/x11/x11harness.py), so that a
# case added to the file is a test without a word here. Each runs as
# `<interpreter> <file> <arguments> Class.test_case`, named <prefix>.<file>.<case> (the file
# without _test.py, the case without test_); a case that takes turns at a resource (Orca) gets
# that RESOURCE_LOCK. A change to a test file or its harness lists the cases again.
function(itanarabe_add_python_cases prefix file)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "PYTHON;LABEL" "ARGS")
  get_filename_component(stem ${file} NAME_WE)
  string(REGEX REPLACE "_test$" "" stem ${stem})
  get_filename_component(folder ${file} DIRECTORY)
  file(GLOB harness ${folder}/*.py ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/x11/*.py)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${harness})
  execute_process(COMMAND ${arg_PYTHON} ${file} --list OUTPUT_VARIABLE listing ERROR_VARIABLE errors
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    # A test that fails the same way, so that the suite cannot pass without the file's cases.
    message(WARNING "${file} --list failed (${status}):\n${errors}")
    add_test(NAME ${prefix}.${stem}.list COMMAND ${arg_PYTHON} ${file} --list)
    set_tests_properties(${prefix}.${stem}.list PROPERTIES LABELS ${arg_LABEL})
    return()
  elseif(listing STREQUAL "")
    message(FATAL_ERROR "${file} lists no cases")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      continue()
    endif()
    separate_arguments(words UNIX_COMMAND "${line}")
    list(GET words 0 case)
    string(REGEX REPLACE "^[^.]*\\.test_" "" name ${case})
    add_test(NAME ${prefix}.${stem}.${name} COMMAND ${arg_PYTHON} ${file} ${arg_ARGS} ${case})
    # The timeout only stops a hung test; each case bounds its own waits well inside it.
    set_tests_properties(${prefix}.${stem}.${name} PROPERTIES LABELS ${arg_LABEL} TIMEOUT 600)
    list(LENGTH words count)
    if(count GREATER 1)
      list(GET words 1 resource)
      set_tests_properties(${prefix}.${stem}.${name} PROPERTIES RESOURCE_LOCK ${resource})
    endif()
  endforeach()
endfunction()
