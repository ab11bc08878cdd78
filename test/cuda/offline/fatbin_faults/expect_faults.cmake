# The machine-code check on a library of deliberately faulty kernels: it must
# fail and name each fault, and pass the kernel that fits.
execute_process(COMMAND ${PYTHON} ${CHECK} ${LIBRARY}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
message(STATUS "${out}${err}")
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed a library of faulty kernels")
endif()
foreach(expected "localFrame[^\n]*local frame" "manyRegisters[^\n]*exceed 64K registers per block")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "the check did not report: ${expected}")
  endif()
endforeach()
if(out MATCHES "fits")
  message(FATAL_ERROR "the check refused the kernel that fits")
endif()
if(NOT out MATCHES "3 kernels checked")
  message(FATAL_ERROR "the check did not find the three kernels")
endif()
