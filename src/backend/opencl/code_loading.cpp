#include "code_loading.hpp"

#include <core/err_common.hpp>
#include <core/loader_lock.hpp>

#include <string>

namespace opencl {

void refuseCodeLoadUnderLoaderLock(const char *work) {
    if (!common::threadHoldsLoaderLock()) return;
    QL_ERROR(std::string("The call comes from a shared object's static constructor or destructor, "
                         "which dlopen or dlclose runs holding the dynamic loader's lock; ") +
                 work +
                 " makes the OpenCL runtime load the kernel's code through the dynamic loader on "
                 "a thread of its own, which would wait for ever: the call is refused",
             QL_ERR_RUNTIME);
}

}  // namespace opencl
