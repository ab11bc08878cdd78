# Both backend libraries export the same function interface: the ql_* names
# that `nm -D` lists as defined must be the same set in FIRST and SECOND, and
# must hold every entry point of the array, strided-array, device, memory and
# version families.
#   cmake -DNM=<nm> -DFIRST=<lib> -DSECOND=<lib> -P compare_exports.cmake

cmake_minimum_required(VERSION 3.25)

set(QL_REQUIRED_EXPORTS
  # Array handles.
  ql_create_array ql_create_handle ql_copy_array ql_retain_array ql_release_array
  ql_get_data_ptr ql_write_array ql_get_data_ref_count ql_get_dims ql_get_elements
  ql_get_numdims ql_get_type ql_is_empty ql_is_scalar ql_is_row ql_is_column ql_is_vector
  ql_is_complex ql_is_real ql_is_double ql_is_single ql_is_realfloating ql_is_floating
  ql_is_integer ql_is_bool
  # Strided arrays and raw access.
  ql_create_strided_array ql_get_offset ql_get_strides ql_is_linear ql_is_owner ql_get_raw_ptr
  # Devices and backend identity.
  ql_info ql_info_string ql_init ql_device_info ql_get_device_count ql_get_dbl_support
  ql_set_device ql_get_device ql_sync ql_eval ql_get_backend_id ql_get_device_id
  ql_get_active_backend ql_get_available_backends ql_get_backend_count ql_set_backend
  # Memory.
  ql_alloc_device ql_alloc_pinned ql_alloc_host ql_free_device ql_free_pinned ql_free_host
  ql_device_array ql_device_gc ql_device_mem_info ql_get_mem_step_size ql_set_mem_step_size
  ql_get_device_ptr ql_lock_array ql_unlock_array ql_lock_device_ptr ql_unlock_device_ptr
  ql_print_mem_info
  # Reductions.
  ql_sum ql_sum_nan ql_product ql_product_nan ql_min ql_max ql_all_true ql_any_true ql_count
  ql_sum_all ql_sum_nan_all ql_product_all ql_product_nan_all ql_min_all ql_max_all
  ql_all_true_all ql_any_true_all ql_count_all
  # Constants, generators, derived arrays and the seed.
  ql_constant ql_constant_complex ql_constant_long ql_constant_ulong ql_identity ql_range
  ql_iota ql_randu ql_randn ql_set_seed ql_get_seed ql_diag_create ql_diag_extract ql_lower
  ql_upper ql_diff1 ql_diff2
  # Statistics.
  ql_mean ql_mean_weighted ql_mean_all ql_mean_all_weighted ql_var ql_var_all ql_var_weighted
  ql_var_all_weighted ql_stdev ql_stdev_all ql_cov ql_corrcoef ql_median ql_median_all
  # Scans and positions.
  ql_accum ql_where
  # Version and the sample operation.
  ql_get_version ql_get_revision ql_example_function)

function(ql_exports lib out_var)
  execute_process(COMMAND ${NM} -D --defined-only ${lib}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${lib}")
  endif()
  string(REGEX MATCHALL "[ \t][TW] ql_[A-Za-z0-9_]+" entries "${listing}")
  set(names)
  foreach(entry ${entries})
    string(REGEX REPLACE "^[ \t][TW] " "" name "${entry}")
    list(APPEND names ${name})
  endforeach()
  list(SORT names)
  list(REMOVE_DUPLICATES names)
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()

ql_exports(${FIRST} first)
ql_exports(${SECOND} second)

set(failed FALSE)
# Reports the names of `names` that `others` lacks.
function(ql_report_missing names others message_text)
  foreach(name ${names})
    if(NOT name IN_LIST others)
      message(SEND_ERROR "${name} ${message_text}")
      set(failed TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()
ql_report_missing("${first}" "${second}" "is exported by ${FIRST} only")
ql_report_missing("${second}" "${first}" "is exported by ${SECOND} only")
ql_report_missing("${QL_REQUIRED_EXPORTS}" "${first}" "is not exported")
if(failed)
  message(FATAL_ERROR "the two libraries do not export the same interface")
endif()
list(LENGTH first count)
message(STATUS "both libraries export the same ${count} ql_* entry points")
