#include "program.hpp"

#include "platform.hpp"

#include <util.hpp>

#include <iostream>
#include <utility>
#include <vector>

namespace opencl {

namespace kernel_src {
extern const char KParam_cl[];
extern const size_t KParam_cl_len;
}  // namespace kernel_src

namespace {

std::string directiveLine(const char *directive) { return std::string(43, ' ') + directive + "\n"; }

void printBuildLogs(const cl::Program &prog) {
    const cl_uint count = prog.getInfo<CL_PROGRAM_NUM_DEVICES>();
    for (cl_uint i = 0; i < count; i++) {
        const cl::Device device = prog.getInfo<CL_PROGRAM_DEVICES>()[i];
        std::cout << prog.getBuildInfo<CL_PROGRAM_BUILD_LOG>(device) << std::endl;
        std::cout << prog.getBuildInfo<CL_PROGRAM_BUILD_OPTIONS>(device) << std::endl;
    }
}

}  // namespace

const std::string &programPrefix() {
    static const std::string prefix =
        "\n" + directiveLine("#ifdef USE_DOUBLE") +
        directiveLine("#pragma OPENCL EXTENSION cl_khr_fp64 : enable") + directiveLine("#endif");
    return prefix;
}

const std::string &dimTypeOption() {
    static const std::string option = std::string(" -D dim_t=") + "long";
    return option;
}

void compileProgram(cl::Program &prog, const int count, const char **sources, const int *lengths,
                    std::string options) {
    try {
        cl::Program::Sources list;
        list.emplace_back(programPrefix().data(), programPrefix().size());
        list.emplace_back(kernel_src::KParam_cl, kernel_src::KParam_cl_len);
        for (int i = 0; i < count; i++)
            list.emplace_back(sources[i], static_cast<size_t>(lengths[i]));
        const std::string buildOptions = dimTypeOption() + options;
        prog = cl::Program(activeContext(), list);
        prog.build(std::vector<cl::Device>{deviceAt(-1)}, buildOptions.c_str());
    } catch (...) {
        const std::string show = common::readEnvironment("QL_OPENCL_SHOW_BUILD_INFO");
        if (!show.empty() && show != "0") printBuildLogs(prog);
        throw;
    }
}

void compileProgram(cl::Program &prog, const char *source, const int length, std::string options) {
    compileProgram(prog, 1, &source, &length, std::move(options));
}

}  // namespace opencl
