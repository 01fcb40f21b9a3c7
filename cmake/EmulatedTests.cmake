# Tests of a cross build run under an emulator (CMAKE_CROSSCOMPILING_EMULATOR:
# the arm64 build under qemu-user, scripts/test --arm64), where the same work
# takes ten to thirty times as long as natively. Included before the tests are
# defined: every test's time limit grows by that much, and listing a test
# program's tests at build time may take a minute.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  return()
endif()

set(CROWDSCOPE_EMULATED_TIME_FACTOR 10)

# The number after each TIMEOUT among test properties, times the factor.
function(crowdscope_scale_timeouts output_variable)
  set(scaled "")
  set(next_is_timeout FALSE)
  foreach(argument IN LISTS ARGN)
    if(next_is_timeout)
      math(EXPR argument "${argument} * ${CROWDSCOPE_EMULATED_TIME_FACTOR}")
      set(next_is_timeout FALSE)
    elseif(argument STREQUAL "TIMEOUT")
      set(next_is_timeout TRUE)
    endif()
    list(APPEND scaled "${argument}")
  endforeach()
  set(${output_variable} "${scaled}" PARENT_SCOPE)
endfunction()

# gtest_discover_tests(TARGET ... PROPERTIES ... TIMEOUT n ...): only the
# TIMEOUT among the PROPERTIES is a test's time limit.
function(gtest_discover_tests target)
  list(FIND ARGN PROPERTIES properties_at)
  set(options ${ARGN})
  if(properties_at GREATER_EQUAL 0)
    list(SUBLIST ARGN 0 ${properties_at} before)
    list(SUBLIST ARGN ${properties_at} -1 properties)
    crowdscope_scale_timeouts(properties ${properties})
    set(options ${before} ${properties})
  endif()
  _gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 ${options})
endfunction()

function(set_tests_properties)
  crowdscope_scale_timeouts(arguments ${ARGN})
  _set_tests_properties(${arguments})
endfunction()
