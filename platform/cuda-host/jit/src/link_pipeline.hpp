// The link step of the host JIT: NVVM IR kernels and LLVM bitcode libraries
// in, one loadable image out.
#pragma once

#include "cuda.h"

#include <llvm/ADT/StringRef.h>

#include <string>
#include <vector>

namespace qljit {

struct LinkInput {
    std::string bytes;
    std::string name;
    // Libraries contribute only the functions that the rest needs.
    bool library = false;
};

// Checks one input as the driver does when it is added: kind, and for IR
// text that it parses. Returns CUDA_SUCCESS or the status to report.
CUresult checkInput(const LinkInput &input, std::string &log);

// Links the inputs, lowers the result for the host, optimises it and writes
// it as an image that loadImage accepts.
CUresult linkImage(const std::vector<LinkInput> &inputs, std::string &image, std::string &log);

// The bitcode inside an image written by linkImage, or an empty text when
// image is not one.
llvm::StringRef imageBitcode(const void *image);

}  // namespace qljit
