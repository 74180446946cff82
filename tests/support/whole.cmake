# Whole runs of the test programs.  CTest runs most tests one to a process
# (gtest_discover_tests, or a filter each), where state that one test
# leaves for another never shows.  So every test program is also one CTest
# entry that runs it whole, its tests shuffled with a seed that changes
# each run; run_shuffled.sh says the seed and how to run that order again:
#
#   morphodrill_whole_test(target)   that entry, named after the target
#                                    and labelled "whole", for a program
#                                    that needs no display (display
#                                    programs: morphodrill_gui_test with
#                                    SHUFFLED, gui.cmake).
#
# "ctest -L whole" runs them all; MORPHODRILL_TEST_SEED=N fixes the seed.
include_guard(GLOBAL)

function(morphodrill_whole_test target)
  add_test(NAME ${target}
    COMMAND sh ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_shuffled.sh ${target}
      $<TARGET_FILE:${target}>)
  set_tests_properties(${target} PROPERTIES LABELS whole)
endfunction()
