// A circular wave spreading on a 513 x 513 grid, with a shallow-water style
// update built from convolutions. It runs for a wall-clock budget of 20
// seconds and reports the iterations per second about once a second; it
// shows the wave in a window, or only computes with the console flag.
// Arguments: [device [console flag [budget]]]: the flag is on when the second
// argument begins with '-'; budget is the run time in seconds (20 when it is
// missing or not positive).
#include <quelor.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

ql::Window *window = nullptr;

int last_iteration = 0;
double last_time = 0;
double best_rate = 0;

// Waits for the device and reports the rate once a second; false once the
// budget is spent.
bool report_progress(unsigned iteration, ql::timer start, double budget) {
    ql::sync(-1);
    const double e = ql::timer::stop(start);
    if (e - last_time < 1.0) return true;
    const double rate = (static_cast<int>(iteration) - last_iteration) / (e - last_time);
    // The last report comes a little after the budget: it reads 100%, not more.
    const double progress = std::min(100.0, e * 100 / budget);
    std::printf("  iterations per second: %.0f   (progress %.0f%%)\n", rate, progress);
    last_iteration = static_cast<int>(iteration);
    last_time = e;
    if (rate > best_rate) best_rate = rate;
    if (budget > e) return true;
    std::printf(" ### %f iterations per second (max)\n", best_rate);
    return false;
}

// Maps heights in [-m/2, m/2] to [0, 1].
ql::array scale_for_display(const ql::array &a, float m) {
    const float lo = static_cast<float>(-m * 0.5);
    const float hi = static_cast<float>(m * 0.5);
    return (a - lo) / (hi - lo);
}

void simulate_waves(bool console, double budget) {
    const ql::array u0 = ql::constant(0, 513, 513, f32);
    const unsigned c0 = static_cast<unsigned>(std::floor(102.4f));

    const ql::array positions = ql::seq(513);
    const ql::array x = ql::tile(ql::moddims(positions, 513, 1, 1, 1), 1, 513, 1, 1);
    const ql::array y = ql::tile(ql::moddims(positions, 1, 513, 1, 1), 513, 1, 1, 1);

    const ql::array a = (y - c0) * (y - c0);
    const ql::array b = (x - c0) * (x - c0);
    const ql::array s = b + a;
    const ql::array eta0 = 0.01f * ql::exp((-s) / 400u);
    const float maxv = ql::max<float>(eta0);

    ql::array eta_prev = eta0;
    ql::array eta = eta0.copy();

    const float dv[3] = {4.905f, 0, -4.905f};
    const float lapv[9] = {0, 1, 0, 1, -4, 1, 0, 1, 0};
    const ql::array d(3, dv, qlHost);
    const ql::array lap(3, 3, lapv, qlHost);

    if (!console) {
        window = new ql::Window(512, 512, "Shallow Water Equations");
        window->setColorMap(QL_COLORMAP_WAVES);
    }

    const ql::timer start = ql::timer::start();
    if (!report_progress(0, start, budget)) return;
    unsigned count = 0;
    do {
        const ql::array ux = u0 + ql::convolve(eta, d, QL_CONV_DEFAULT, QL_CONV_AUTO);
        const ql::array uy = u0 + ql::convolve(eta, d.T(), QL_CONV_DEFAULT, QL_CONV_AUTO);
        const ql::array L = ql::convolve(eta, lap, QL_CONV_DEFAULT, QL_CONV_AUTO);
        const ql::array next = (2 * eta - eta_prev) + 0.5f * L;
        eta_prev = eta;
        eta = next;
        if (console) {
            eta.eval();
            ux.eval();
            uy.eval();
        } else {
            window->image(scale_for_display(eta.copy(), maxv));
        }
        ++count;
    } while (report_progress(count, start, budget));
}

}  // namespace

int main(int argc, char **argv) {
    const int device = argc > 1 ? std::atoi(argv[1]) : 0;
    const bool console = argc > 2 && argv[2][0] == '-';
    double budget = argc > 3 ? std::atof(argv[3]) : 20.0;
    if (!(budget > 0)) budget = 20.0;
    try {
        ql::setDevice(device);
        ql::info();
        std::printf("Simulation of shallow water equations\n");
        simulate_waves(console, budget);
    } catch (const ql::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        throw;
    }
    return 0;
}
