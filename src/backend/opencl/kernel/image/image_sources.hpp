// The per-pixel image rules (image/image_rules.h) as a program source, put in
// front of the image programs' own sources.
#pragma once

#include <kernel/launch.hpp>
#include <kernel/programs.hpp>

namespace opencl {

namespace kernel {

inline ProgramSource imageRulesSource() {
    return ProgramSource{kernel_src::image_rules_h, kernel_src::image_rules_h_len};
}

}  // namespace kernel
}  // namespace opencl
