# The CUDA library loads the driver (libcuda) and libNVVM itself when first
# needed, so that it loads on machines without them: neither may be among the
# libraries the loader brings in with it.
execute_process(COMMAND ldd ${LIBRARY} OUTPUT_VARIABLE needed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ldd ${LIBRARY} failed")
endif()
string(REGEX MATCHALL "lib(cuda|nvvm)\\.so[^ \t\n]*" found "${needed}")
if(found)
  message(FATAL_ERROR "${LIBRARY} needs ${found} at load time:\n${needed}")
endif()
message(STATUS "${LIBRARY} needs neither libcuda nor libnvvm")
