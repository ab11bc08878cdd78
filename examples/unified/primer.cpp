// Tries each backend in turn (host processor, CUDA, OpenCL); on the one the
// linked library accepts it prints the device information and two small
// arrays, and it carries on past the backends the library refuses.
#include <quelor.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::vector<float> input(100);

// The C library's generator in its default state, scaled to [0, 1].
double uniform_random() { return std::rand() / static_cast<double>(RAND_MAX); }

void run_backend_demo() {
    ql::info();
    const ql::array A(ql::dim4(10, 10, 1, 1), input.data(), qlHost);
    ql::print("A", A);
    const ql::array B = ql::constant(0.5, ql::dim4(10, 10, 1, 1), f32);
    ql::print("B", B);
}

}  // namespace

int main() {
    for (float &value : input) value = static_cast<float>(uniform_random());

    struct Attempt {
        ql_backend backend;
        const char *name;
    };
    const Attempt attempts[] = {
        {QL_BACKEND_CPU, "CPU"}, {QL_BACKEND_CUDA, "CUDA"}, {QL_BACKEND_OPENCL, "OpenCL"}};
    int succeeded = 0;
    for (const Attempt &a : attempts) {
        try {
            std::printf("Trying %s Backend\n", a.name);
            ql::setBackend(a.backend);
            run_backend_demo();
            ++succeeded;
        } catch (const ql::exception &e) {
            std::printf("Caught exception when trying %s backend\n", a.name);
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
    // A library refuses every backend but its own; when even its own fails,
    // the program has shown nothing and says so in its status.
    return succeeded > 0 ? 0 : 1;
}
