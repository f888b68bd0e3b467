# Configures the source tree with BUILD_TESTING=OFF into a folder of its
# own and fails when that does not work, so that a build without tests
# cannot break unseen. Run with cmake -P:
#   -DSOURCE=<source tree> -DBINARY=<a scratch folder> -DGENERATOR=<generator>
foreach(var SOURCE BINARY GENERATOR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ConfigureWithoutTests.cmake needs -D${var}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${BINARY})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR} -DBUILD_TESTING=OFF
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring without tests failed (${result}):\n${output}")
endif()
file(REMOVE_RECURSE ${BINARY})
message(STATUS "the source tree configures without tests")
