// A sine curve sliding left and right, drawn as a line plot and as a noisy
// scatter plot side by side, until the window is closed.
#include <quelor.h>

#include <cstdio>

int main() {
    try {
        ql::info();
        ql::Window window(1024, 512, "2D Plot example: Quelor");
        ql::array Y;

        int direction = 1;
        double phase = -ql::Pi;
        ql::array X = ql::seq(-ql::Pi, ql::Pi, static_cast<double>(0.02f));
        const ql::array noise = ql::randn(X.dims(0), f32) / 5.0f;

        window.grid(1, 2);
        while (!window.close()) {
            Y = ql::sin(X);
            window(0, 0).plot(X, Y);
            window(0, 1).scatter(X, Y + noise, QL_MARKER_POINT);
            window.show();

            const float s = static_cast<float>(direction) * 0.02f;
            X = X + s;
            phase = phase + s;
            if (phase > ql::Pi) {
                direction = -1;
            } else if (phase < -ql::Pi) {
                direction = 1;
            }
        }
    } catch (const ql::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        throw;
    }
    return 0;
}
