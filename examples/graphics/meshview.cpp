// A moving 3D surface drawn in a window until the window is closed.
#include <quelor.h>

#include <cstdio>
#include <iostream>

namespace {

float t = 0;

// The four extents separated by single spaces.
std::ostream &operator<<(std::ostream &os, const ql::dim4 &d) {
    return os << d[0] << " " << d[1] << " " << d[2] << " " << d[3];
}

}  // namespace

int main() {
    try {
        ql::info();
        ql::Window window(800, 800, "3D Surface example: Quelor");

        const ql::array X = ql::iota(ql::dim4(60, 1, 1, 1), ql::dim4(1, 60, 1, 1), f32) / 30 - 1;
        const ql::array Y = ql::iota(ql::dim4(1, 60, 1, 1), ql::dim4(60, 1, 1, 1), f32) / 30 - 1;
        std::cout << X.dims() << Y.dims() << std::endl;

        while (!window.close()) {
            t = static_cast<float>(t + 0.07);
            const ql::array a = ql::sin(Y * (X + t));
            const ql::array b = ql::cos((X * X) * (Y + t));
            const ql::array c = -ql::abs(Y);
            const ql::array Z = ((10 * X) * c) * b + a - 1.5;
            window.surface(X, Y, Z);
        }
    } catch (const ql::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        throw;
    }
    return 0;
}
