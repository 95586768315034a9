# Run as a script after each test program is built, in place of CMake's own listing script: the
# cases listed as that script lists them, then its rule that takes gtest's "[  SKIPPED ]" text for
# a skip taken out of the list, since gtest prints it also for a case whose suite failed to set
# up. A skip is then the program's exit code alone (SKIP_RETURN_CODE, tests/support/Skipcode.cpp).
include("${CMAKE_ROOT}/Modules/GoogleTestAddTests.cmake")
file(READ "${CTEST_FILE}" listed)
string(REGEX REPLACE " SKIP_REGULAR_EXPRESSION \\[=*\\[\\\\\\[  SKIPPED \\\\\\]\\]=*\\]" "" listed
       "${listed}")
if(listed MATCHES "SKIP_REGULAR_EXPRESSION")
  message(FATAL_ERROR "${CTEST_FILE}: CMake's listing reads skips from the output in a way this "
                      "script does not know; a failed suite set-up would show as a skip")
endif()
file(WRITE "${CTEST_FILE}" "${listed}")
