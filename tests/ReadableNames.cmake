# ReadableNames.cmake — fails if a parameterised test's name shows its case as raw object bytes.
#
#   cmake -DCTEST=ctest -DBUILD_DIR=build -P tests/ReadableNames.cmake
#
# gtest names a case by its PrintTo, or by its bytes ("GetParam() = 48-byte object <DA-8D ...>")
# when the case's type has no printer; such a name tells nothing of the case that failed.
execute_process(COMMAND ${CTEST} -N --test-dir ${BUILD_DIR} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest -N in ${BUILD_DIR} failed (${status})")
endif()
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*[0-9]+-byte object[^\n]*" unreadable "${listing}")
if(unreadable)
  list(JOIN unreadable "\n  " lines)
  message(FATAL_ERROR "tests named by the raw bytes of their case (give the case's type a PrintTo):\n  ${lines}")
endif()
