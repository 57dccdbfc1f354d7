# Runs the table generator (which checks its own worked values and fails on
# a mismatch) and compares its output with the checked-in tables.
execute_process(COMMAND ${GEN} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "table generator failed its checks (exit ${rc})")
endif()
file(READ ${REF} ref)
if(NOT out STREQUAL ref)
  message(FATAL_ERROR "${REF} differs from the generator's output; regenerate it")
endif()
