// A 3D spiral drawn as a line, turning until the window is closed.
#include <quelor.h>

#include <cstdio>

namespace {

float t = 0.1f;

}  // namespace

int main() {
    try {
        ql::info();
        ql::Window window(800, 800, "3D Line Plot example: Quelor");

        // Starts above zero because X and Y are divided by Z.
        const ql::array Z = ql::seq(static_cast<double>(0.1f), 10.0, static_cast<double>(0.005f));
        do {
            ql::array X = ql::sin(Z * t + t) / Z;
            ql::array Y = ql::cos(Z * t + t) / Z;
            // At Z = 0.1 the division can reach 10 in magnitude, so both coordinates are clipped
            // to [-1, 1].
            X = ql::max(ql::min(X, 1.0), -1.0);
            Y = ql::max(ql::min(Y, 1.0), -1.0);
            const ql::array P = ql::join(1, X, Y, Z);
            window.plot3(P);
            // t also multiplies Z, so each frame winds the spiral tighter as well as turning it.
            t = static_cast<float>(t + 0.01);
        } while (!window.close());
    } catch (const ql::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        throw;
    }
    return 0;
}
