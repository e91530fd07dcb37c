# Recorded runs: every output of ravx-run (final state, trace, summary, saved
# program and firmware, state report, listing) for programs over the keyboard
# modes, the display, the command words, interrupts, the processor's
# statements and its errors, compared byte for byte with what one commit
# wrote (recorded/README.md). make_programs.py keeps this list and the case
# folders alike.
set(recorded_cases
  lockout_poll lockout_two_keys rollover_interrupt rollover_special_error held_key_fifo_full
  sensor_autoincrement sensor_read_rows strobed_octal strobed_too_big strobed_matrix
  strobed_fifo_full interrupt_intcall interrupt_empty_routine interrupt_beyond_rows breakpoint_stop
  display_left display_right display_decoded cw4_addresses cw3_read_display cw5_blank_inhibit
  cw6_clear_codes cw6_clear_fifo_all status_empty_fifo reset_statement foreign_ports zg1_koi8
  zg2_keys zg34_pairs kg_keys kg_sensor arithmetic logic_shifts compare_jumps loops_calls
  memory_addressing builtins stack_overflow stack_empty empty_row error_01 error_02 error_03
  error_04 error_05 error_06 error_07 error_08 error_10 error_11 error_17 error_19 error_20
)
foreach(case ${recorded_cases})
  add_test(NAME recorded.${case}
    COMMAND ${CMAKE_COMMAND} -DRUNNER=$<TARGET_FILE:ravx-run> -DCASE_DIR=${CMAKE_CURRENT_LIST_DIR}/${case}
            -DOUT_DIR=${CMAKE_CURRENT_BINARY_DIR}/recorded-out/${case} -P ${CMAKE_CURRENT_LIST_DIR}/run_recorded.cmake)
  set_tests_properties(recorded.${case} PROPERTIES TIMEOUT 60)
endforeach()
