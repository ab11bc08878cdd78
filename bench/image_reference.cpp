// The image, vision and convolution steps of one library next to OpenCV's
// C++ library doing the same work on the same data in the same run: each
// step is run once by each side to warm caches and build programs, then five
// times by each in turn; the counters are the median times (library_ms,
// opencv_ms) and their ratio library_per_opencv (at most 1.2 is the goal for
// qlopencl's image steps and its video loop, 1.5 for the homography, whose
// 1000 samples all run where OpenCV stops after the few its confidence
// needs; beside qlcuda the library's time is that of the host stand-in).
// After the run a table of every step's medians and ratio is printed.
// Images are column-major d0 x d1 arrays in the library and the same bytes
// as a row-major d1 x d0 matrix in OpenCV (d1 rows of d0 pixels), so both
// sides do the same work. Built only where OpenCV is installed.
#include <quelor.h>
#include "bench_util.hpp"

#include <benchmark/benchmark.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using qlbench::check;
using qlbench::Clock;

constexpr int kRounds = 5;
constexpr double kPi = 3.14159265358979323846;

// A smooth texture with noise, values 0 to 255: corners for FAST and ORB,
// and work for every filter.
std::vector<float> texture(int side, unsigned seed) {
    std::vector<float> v(size_t(side) * size_t(side));
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> noise(-20.f, 20.f);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // The sum lies between 128 - 70 - 20 = 38 and 128 + 70 + 20 = 218, so the clamp cuts
            // nothing with these amplitudes; it keeps the range if they are raised.
            const float s = 128.f + 70.f * std::sin(x / 7.f) * std::cos(y / 11.f) + noise(gen);
            v[size_t(y) * size_t(side) + size_t(x)] = std::min(255.f, std::max(0.f, s));
        }
    return v;
}

// A photo-like scene, values 0 to 255: a smooth shaded background under
// overlapping flat shapes (triangles, quadrilaterals and discs, each with a
// gradient of its own) with edges one pixel soft and mild noise, so that
// corners lie where the shapes' outlines turn and most pixels are smooth.
std::vector<float> scene(int side, unsigned seed) {
    std::vector<float> v(size_t(side) * size_t(side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            v[size_t(y) * size_t(side) + size_t(x)] =
                90.f + 60.f * float(x) / float(side) + 25.f * std::sin(float(y) / 90.f);
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    const int shapes = 150;
    for (int s = 0; s < shapes; ++s) {
        const float cx = unit(gen) * float(side), cy = unit(gen) * float(side);
        const float radius = float(side) * (0.01f + 0.06f * unit(gen));
        // s % 3 gives 0, 1, 2 in turn, hence 3 sides, 4 sides and 0; 0 stands for the disc, which
        // leaves the edge lists empty.
        const int sides = s % 3 == 2 ? 0 : 3 + s % 3;  // triangle, quadrilateral, disc
        const float level = 30.f + 190.f * unit(gen), slope = (unit(gen) - 0.5f) * 1.5f;
        const float turn = 2.f * float(kPi) * unit(gen);
        // The outward normals and offsets of a convex polygon's edges, its
        // corners at irregular angles around the centre.
        std::vector<float> nx, ny, off;
        for (int k = 0; k < sides; ++k) {
            const float a0 = turn + 2.f * float(kPi) * (float(k) + 0.3f * unit(gen)) / float(sides);
            const float a1 =
                turn + 2.f * float(kPi) * (float(k + 1) + 0.3f * unit(gen)) / float(sides);
            const float x0 = radius * std::cos(a0), y0 = radius * std::sin(a0);
            const float x1 = radius * std::cos(a1), y1 = radius * std::sin(a1);
            // An edge spans between 0.7 / sides and 1.3 / sides of a turn, at most 0.433 of a turn
            // for a triangle. It therefore has a length above zero to divide by, and the centre
            // lies on its inner side.
            const float ex = x1 - x0, ey = y1 - y0, len = std::sqrt(ex * ex + ey * ey);
            // (ey, -ex) is the edge turned by a quarter, pointing outward because the angle
            // increases along the edge. From (1, 0) to (0, 1) the normal is (0.707, 0.707) and the
            // offset 0.707, the distance of the edge's line from the centre.
            nx.push_back(ey / len);
            ny.push_back(-ex / len);
            off.push_back((x0 * ey - y0 * ex) / len);
        }
        // Box around the shape cut to the image, with x1 and y1 exclusive, so a shape whose centre
        // lies near the border writes inside v.
        const int x0 = std::max(0, int(cx - radius) - 2), x1 = std::min(side, int(cx + radius) + 3);
        const int y0 = std::max(0, int(cy - radius) - 2), y1 = std::min(side, int(cy + radius) + 3);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const float px = float(x) - cx, py = float(y) - cy;
                // Signed distance inside the outline (convex: the nearest edge).
                float inside = radius - std::sqrt(px * px + py * py);
                if (sides > 0) {
                    inside = 1e9f;
                    for (int k = 0; k < sides; ++k)
                        inside = std::min(
                            inside, off[size_t(k)] - (px * nx[size_t(k)] + py * ny[size_t(k)]));
                }
                // A ramp one pixel wide: a distance of -0.5 gives 0, a distance of 0 gives one
                // half and 0.5 gives full cover.
                const float cover = std::min(1.f, std::max(0.f, inside + 0.5f));
                if (cover == 0.f) continue;
                float &to = v[size_t(y) * size_t(side) + size_t(x)];
                // Blends towards the shape's colour, so later shapes lie on top. At cover 0.25 a
                // pixel of 100 under a shape of 200 becomes 125.
                to += cover * (level + slope * px - to);
            }
    }
    std::normal_distribution<float> noise(0.f, 2.f);
    // The clamp is needed here: level reaches 220 and the slope can add about 54 at the rim of a
    // shape of 72 pixels, beyond 255.
    for (float &p : v) p = std::min(255.f, std::max(0.f, p + noise(gen)));
    return v;
}

// static_cast cuts off the fraction, so 127.9 becomes 127. Values have to fit T, since an
// out-of-range float to integer conversion is undefined; the images made above stay within 0 to
// 255.
template <typename T>
std::vector<T> castValues(const std::vector<float> &v) {
    std::vector<T> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) out[i] = static_cast<T>(v[i]);
    return out;
}

// The caller owns the handle it gets back. The library is given a pointer without a length, so
// values has to hold at least d0 * d1 elements.
template <typename T>
ql_array deviceArray(const std::vector<T> &values, dim_t d0, dim_t d1, ql_dtype type) {
    const dim_t dims[2] = {d0, d1};
    ql_array arr = nullptr;
    ql_create_array(&arr, values.data(), 2, dims, type);
    return arr;
}

// A library array of three planes (r, g, b) and the same pixels interleaved
// for OpenCV.
struct Rgb {
    // A plain handle without a destructor: whoever takes the struct has to release it, which
    // runStep does by passing it to hold.
    ql_array planar = nullptr;
    cv::Mat interleaved;
};

Rgb rgbImage(int side) {
    std::vector<float> planes(size_t(side) * side * 3);
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    for (auto &v : planes) v = unit(gen);
    Rgb rgb;
    const dim_t dims[3] = {side, side, 3};
    ql_create_array(&rgb.planar, planes.data(), 3, dims, f32);
    rgb.interleaved.create(side, side, CV_32FC3);
    const size_t n = size_t(side) * side;
    auto *px = rgb.interleaved.ptr<float>();
    // Value i of plane c goes to slot 3 * i + c. With n = 4194304, green of pixel 10 moves from
    // index 4194314 to index 31.
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) px[3 * i + c] = planes[c * n + i];
    return rgb;
}

// One step: what each side runs (each call finishes its work before it
// returns) and what is released after the timing.
struct Step {
    std::function<void()> library, opencv, release;
};

struct Row {
    std::string name;
    double library, opencv;
};
// Filled by runStep, one row per call, and read by main once the benchmarks are over. Times are in
// seconds.
std::vector<Row> g_rows;

// Takes a copy because sorting reorders it. v must not be empty; with an even count the upper of
// the two middle values is returned.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Keeps the newest handle of a step's result, releasing the one before.
struct Result {
    // Not to be copied: a copy would hold the same handle and both destructors would release it.
    ql_array arr = nullptr;
    ~Result() { reset(); }
    // The old handle goes before the new one is written, so a step can be run any number of times
    // without piling up arrays. The old arr must not be an input of the call that put serves.
    ql_array *put() {
        reset();
        return &arr;
    }
    void reset() {
        if (arr) ql_release_array(arr);
        arr = nullptr;
    }
};

struct FeatResult {
    ql_features feat = nullptr;
    ~FeatResult() { reset(); }
    ql_features *put() {
        reset();
        return &feat;
    }
    void reset() {
        if (feat) ql_release_features(feat);
        feat = nullptr;
    }
};

// Evaluates a step's deferred result and waits for the device.
void sync(benchmark::State &state, ql_array result = nullptr) {
    // With no handle there is nothing to evaluate and the call just waits, which is how the FAST
    // steps use it.
    if (result) check(ql_eval(result), state);
    check(ql_sync(-1), state);
}

enum class Id {
    Regions,
    DilateU8,
    Median3F32,
    Gaussian13,
    Fast,
    FastScene,
    ErodeF32,
    DilateF32,
    Rotate,
    MatchSsd,
    ResizeHalf,
    ResizeDouble,
    Orb,
    Hamming,
    Conv5,
    Conv15,
    Separable,
    FftConv1,
    Median7U8,
    Gray,
    Hsv,
    Histogram,
    Median5U8Hd,
    EqualiseHd,
    HomographyRansac,
    HomographyLmeds,
    VideoFrames
};

// 1000 pairs of a known perspective map over a 640 x 480 frame, moved by
// half a pixel of normal noise, three in ten of them (at random) outliers
// with a destination anywhere in the frame.
struct MatchedPairs {
    std::vector<float> xs, ys, xd, yd;
    std::vector<cv::Point2f> src, dst;
};

MatchedPairs matchedPairs(size_t n) {
    // The nine entries are row by row, the last row giving the divisor w. Over the frame w stays
    // between about 0.904 and 1.064, so it cannot reach zero. The point (100, 100) has w = 0.99
    // and lands at (128.28, 85.86) before noise.
    const double h[9] = {1.1, 0.05, 12.0, -0.03, 0.95, -7.0, 1.0e-4, -2.0e-4, 1.0};
    std::mt19937 gen(13);
    std::uniform_real_distribution<double> x(0, 640), y(0, 480), unit(0, 1);
    std::normal_distribution<double> noise(0, 0.5);
    MatchedPairs p;
    for (size_t i = 0; i < n; ++i) {
        const double sx = x(gen), sy = y(gen), w = h[6] * sx + h[7] * sy + h[8];
        double dx = (h[0] * sx + h[1] * sy + h[2]) / w + noise(gen);
        double dy = (h[3] * sx + h[4] * sy + h[5]) / w + noise(gen);
        // An outlier keeps its source point and loses the mapped destination altogether. The noise
        // has been drawn by then, so inliers and outliers use the generator alike up to here.
        if (unit(gen) < 0.3) {
            dx = x(gen);
            dy = y(gen);
        }
        p.xs.push_back(float(sx));
        p.ys.push_back(float(sy));
        p.xd.push_back(float(dx));
        p.yd.push_back(float(dy));
        p.src.emplace_back(float(sx), float(sy));
        p.dst.emplace_back(float(dx), float(dy));
    }
    return p;
}

// Builds the input of one step, stores each side's work as a closure in s, then warms up, times
// the two in alternation and records the medians. Making inputs and releasing them stay outside
// the clock; a new Id needs its case here and a QL_STEP line below.
void runStep(benchmark::State &state, const char *name, Id id) {
    constexpr int kSide = 2048;
    const std::vector<float> image = texture(kSide, 1);
    // cvOut is shared by the OpenCV closures. Functions that write to it reuse its memory while
    // size and type stay the same, so the warm-up call pays for the allocation.
    cv::Mat cvF32(kSide, kSide, CV_32F), cvU8, cvOut;
    std::copy(image.begin(), image.end(), cvF32.ptr<float>());
    cvF32.convertTo(cvU8, CV_8U);
    std::vector<ql_array> held;
    // Notes a handle for release at the end of runStep and passes it on, so creation and
    // registration fit in one expression. A handle must go in once, since each entry is released.
    auto hold = [&](ql_array a) {
        held.push_back(a);
        return a;
    };
    // Declared outside the switch because the closures hold them by reference and run after it.
    Result out, out2;
    FeatResult feat;
    std::vector<cv::KeyPoint> keys;
    Step s;
    switch (id) {
        case Id::Regions: {
            std::mt19937 gen(2);
            std::vector<char> bits(size_t(kSide) * kSide);
            for (auto &b : bits) b = char(gen() % 2);
            ql_array in = hold(deviceArray(bits, kSide, kSide, b8));
            cv::Mat cvBits(kSide, kSide, CV_8U);
            std::copy(bits.begin(), bits.end(), cvBits.ptr<char>());
            // in is captured by value: it is local to this case, whose scope ends before the
            // closure runs, while out and state live on outside the switch. The other cases follow
            // the same rule for their own locals.
            s.library = [&, in] {
                check(ql_regions(out.put(), in, QL_CONNECTIVITY_8, s32), state);
                sync(state, out.arr);
            };
            // Copying a cv::Mat copies its header and shares the counted pixel buffer, so the
            // capture keeps the pixels alive at little cost.
            s.opencv = [&, cvBits] { cv::connectedComponents(cvBits, cvOut, 8, CV_32S); };
            break;
        }
        case Id::DilateU8:
        case Id::ErodeF32:
        case Id::DilateF32: {
            const bool u8Image = id == Id::DilateU8;
            const bool dilate = id != Id::ErodeF32;
            ql_array in =
                u8Image ? hold(deviceArray(castValues<unsigned char>(image), kSide, kSide, u8))
                        : hold(deviceArray(image, kSide, kSide, f32));
            // The mask is all ones and of the image's own type, the counterpart of the 5 x 5
            // MORPH_RECT element.
            ql_array mask = u8Image ? hold(deviceArray(std::vector<unsigned char>(25, 1), 5, 5, u8))
                                    : hold(deviceArray(std::vector<float>(25, 1.f), 5, 5, f32));
            const cv::Mat src = u8Image ? cvU8 : cvF32;
            const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5));
            s.library = [&, in, mask, dilate] {
                check(dilate ? ql_dilate(out.put(), in, mask) : ql_erode(out.put(), in, mask),
                      state);
                sync(state, out.arr);
            };
            s.opencv = [&, src, element, dilate] {
                if (dilate)
                    cv::dilate(src, cvOut, element, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
                else
                    cv::erode(src, cvOut, element, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
            };
            break;
        }
        case Id::Median3F32:
        case Id::Median7U8: {
            const bool u8Image = id == Id::Median7U8;
            // OpenCV's medianBlur accepts float images for windows of 3 and 5 only, so a window of
            // 7 has to run on bytes.
            const int w = u8Image ? 7 : 3;
            ql_array in =
                u8Image ? hold(deviceArray(castValues<unsigned char>(image), kSide, kSide, u8))
                        : hold(deviceArray(image, kSide, kSide, f32));
            const cv::Mat src = u8Image ? cvU8 : cvF32;
            s.library = [&, in, w] {
                check(ql_medfilt(out.put(), in, w, w, QL_PAD_SYM), state);
                sync(state, out.arr);
            };
            s.opencv = [&, src, w] { cv::medianBlur(src, cvOut, w); };
            break;
        }
        case Id::Gaussian13: {
            ql_array in = hold(deviceArray(image, kSide, kSide, f32));
            s.library = [&, in] {
                // The kernel is made within the timed call, as GaussianBlur also builds its own
                // from the sigma. Being new each round, it has to be released here.
                ql_array g = nullptr;
                check(ql_gaussian_kernel(&g, 13, 13, 2.0, 2.0), state);
                check(ql_convolve2(out.put(), in, g, QL_CONV_DEFAULT, QL_CONV_AUTO), state);
                ql_release_array(g);
                sync(state, out.arr);
            };
            s.opencv = [&] {
                cv::GaussianBlur(cvF32, cvOut, cv::Size(13, 13), 2.0, 2.0, cv::BORDER_CONSTANT);
            };
            break;
        }
        case Id::Conv5:
        case Id::Conv15: {
            const int w = id == Id::Conv5 ? 5 : 15;
            // Random taps in no symmetric pattern, 25 or 225 of them, so neither side can split
            // the filter into a row and a column pass.
            std::vector<float> taps(size_t(w) * w);
            std::mt19937 gen(4);
            std::uniform_real_distribution<float> unit(-1.f, 1.f);
            for (auto &t : taps) t = unit(gen);
            ql_array in = hold(deviceArray(image, kSide, kSide, f32));
            ql_array filter = hold(deviceArray(taps, w, w, f32));
            cv::Mat kernel(w, w, CV_32F);
            std::copy(taps.begin(), taps.end(), kernel.ptr<float>());
            s.library = [&, in, filter] {
                check(ql_convolve2(out.put(), in, filter, QL_CONV_DEFAULT, QL_CONV_AUTO), state);
                sync(state, out.arr);
            };
            s.opencv = [&, kernel] {
                cv::filter2D(cvF32, cvOut, CV_32F, kernel, cv::Point(-1, -1), 0,
                             cv::BORDER_CONSTANT);
            };
            break;
        }
        case Id::Separable: {
            std::vector<float> taps(13);
            // A Gaussian of sigma 2 without normalisation: 1 in the middle at i = 6 and exp(-4.5),
            // about 0.011, at both ends. Both sides get the same unscaled taps for columns and
            // rows.
            for (int i = 0; i < 13; ++i) taps[size_t(i)] = float(std::exp(-(i - 6) * (i - 6) / 8.));
            ql_array in = hold(deviceArray(image, kSide, kSide, f32));
            ql_array col = hold(deviceArray(taps, 13, 1, f32));
            ql_array row = hold(deviceArray(taps, 13, 1, f32));
            cv::Mat kernel(13, 1, CV_32F);
            std::copy(taps.begin(), taps.end(), kernel.ptr<float>());
            s.library = [&, in, col, row] {
                check(ql_convolve2_sep(out.put(), col, row, in, QL_CONV_DEFAULT), state);
                sync(state, out.arr);
            };
            s.opencv = [&, kernel] {
                cv::sepFilter2D(cvF32, cvOut, CV_32F, kernel, kernel, cv::Point(-1, -1), 0,
                                cv::BORDER_CONSTANT);
            };
            break;
        }
        case Id::FftConv1: {
            const int n = 1 << 20, taps = 4096;
            std::vector<float> signal(static_cast<size_t>(n)), filt(static_cast<size_t>(taps));
            std::mt19937 gen(6);
            std::uniform_real_distribution<float> unit(-1.f, 1.f);
            for (auto &v : signal) v = unit(gen);
            for (auto &v : filt) v = unit(gen);
            ql_array sig = hold(deviceArray(signal, n, 1, f32));
            ql_array fil = hold(deviceArray(filt, taps, 1, f32));
            cv::Mat cvSig(1, n, CV_32F), cvFil(1, taps, CV_32F);
            std::copy(signal.begin(), signal.end(), cvSig.ptr<float>());
            std::copy(filt.begin(), filt.end(), cvFil.ptr<float>());
            s.library = [&, sig, fil] {
                check(ql_fft_convolve1(out.put(), sig, fil, QL_CONV_DEFAULT), state);
                sync(state, out.arr);
            };
            s.opencv = [&, cvSig, cvFil] {
                cv::filter2D(cvSig, cvOut, CV_32F, cvFil, cv::Point(-1, -1), 0,
                             cv::BORDER_CONSTANT);
            };
            break;
        }
        case Id::Fast:
        case Id::FastScene: {
            constexpr int side = 1024;
            // One step runs on dense noisy texture and one on flat shapes that are mostly smooth;
            // everything after this line is the same for both.
            const std::vector<float> small = id == Id::Fast ? texture(side, 7) : scene(side, 13);
            const std::vector<unsigned char> bytes = castValues<unsigned char>(small);
            ql_array in = hold(deviceArray(bytes, side, side, u8));
            cv::Mat src(side, side, CV_8U);
            std::copy(bytes.begin(), bytes.end(), src.ptr<unsigned char>());
            s.library = [&, in] {
                check(ql_fast(feat.put(), in, 20.f, 9, true, 0.05f, 3), state);
                // The keypoints are in feat and out is unused here, so out.arr is null and sync
                // only waits for the device.
                sync(state, out.arr);
            };
            s.opencv = [&, src] { cv::FAST(src, keys, 20, true); };
            break;
        }
        case Id::Orb: {
            constexpr int side = 1024;
            const std::vector<float> small = texture(side, 8);
            std::vector<float> unit(small.size());
            // The library gets the image scaled to 0 to 1 and OpenCV gets bytes, so the library's
            // threshold of 20 is passed as 20 / 255, about 0.078.
            for (size_t i = 0; i < small.size(); ++i) unit[i] = small[i] / 255.f;
            ql_array in = hold(deviceArray(unit, side, side, f32));
            cv::Mat src(side, side, CV_8U);
            const std::vector<unsigned char> bytes = castValues<unsigned char>(small);
            std::copy(bytes.begin(), bytes.end(), src.ptr<unsigned char>());
            // Set up once, outside the timing, with the values 1000, 1.2 and 8 that ql_orb also
            // gets.
            cv::Ptr<cv::ORB> orb =
                cv::ORB::create(1000, 1.2f, 8, 31, 0, 2, cv::ORB::HARRIS_SCORE, 31, 20);
            s.library = [&, in] {
                check(ql_orb(feat.put(), out.put(), in, 20.f / 255.f, 1000, 1.2f, 8, true), state);
                sync(state, out.arr);
            };
            s.opencv = [&, src, orb] {
                cv::Mat desc;
                orb->detectAndCompute(src, cv::noArray(), keys, desc);
            };
            break;
        }
        case Id::Hamming: {
            constexpr int n = 1000;
            // A descriptor is 8 words of 32 bits, 256 bits, which makes the 32 byte columns of the
            // OpenCV matrices. The words of one descriptor lie next to each other, so one memcpy
            // of 32000 bytes serves all 1000 rows.
            std::vector<unsigned> q(size_t(8) * n), t(size_t(8) * n);
            std::mt19937 gen(9);
            for (auto &v : q) v = unsigned(gen());
            for (auto &v : t) v = unsigned(gen());
            ql_array query = hold(deviceArray(q, 8, n, u32));
            ql_array train = hold(deviceArray(t, 8, n, u32));
            cv::Mat cvQ(n, 32, CV_8U), cvT(n, 32, CV_8U);
            std::memcpy(cvQ.ptr(), q.data(), q.size() * sizeof(unsigned));
            std::memcpy(cvT.ptr(), t.data(), t.size() * sizeof(unsigned));
            s.library = [&, query, train] {
                check(ql_hamming_matcher(out.put(), out2.put(), query, train, 0, 1), state);
                sync(state, out.arr);
            };
            s.opencv = [cvQ, cvT] {
                cv::BFMatcher matcher(cv::NORM_HAMMING);
                std::vector<cv::DMatch> matches;
                matcher.match(cvQ, cvT, matches);
            };
            break;
        }
        case Id::Rotate: {
            ql_array in = hold(deviceArray(image, kSide, kSide, f32));
            // Degrees here, radians in ql_rotate: 30 degrees is pi / 6. The matrix is made once,
            // outside the timing.
            const cv::Mat turn =
                cv::getRotationMatrix2D(cv::Point2f(kSide / 2.f, kSide / 2.f), 30.0, 1.0);
            s.library = [&, in] {
                check(ql_rotate(out.put(), in, float(kPi / 6), true, QL_INTERP_BILINEAR), state);
                sync(state, out.arr);
            };
            s.opencv = [&, turn] {
                cv::warpAffine(cvF32, cvOut, turn, cv::Size(kSide, kSide), cv::INTER_LINEAR,
                               cv::BORDER_CONSTANT);
            };
            break;
        }
        case Id::ResizeHalf:
        case Id::ResizeDouble: {
            const int o = id == Id::ResizeHalf ? kSide / 2 : kSide * 2;
            ql_array in = hold(deviceArray(image, kSide, kSide, f32));
            s.library = [&, in, o] {
                check(ql_resize(out.put(), in, o, o, QL_INTERP_BILINEAR), state);
                sync(state, out.arr);
            };
            s.opencv = [&, o] { cv::resize(cvF32, cvOut, cv::Size(o, o), 0, 0, cv::INTER_LINEAR); };
            break;
        }
        case Id::MatchSsd: {
            constexpr int side = 1024, t = 32;
            const std::vector<float> small = texture(side, 10);
            std::vector<float> tmpl(size_t(t) * t);
            // The template is cut from the image itself at row 300, column 400, so a squared
            // difference of 0 exists at that position.
            for (int y = 0; y < t; ++y)
                for (int x = 0; x < t; ++x)
                    tmpl[size_t(y) * t + x] = small[size_t(y + 300) * side + size_t(x + 400)];
            ql_array in = hold(deviceArray(small, side, side, f32));
            ql_array tm = hold(deviceArray(tmpl, t, t, f32));
            cv::Mat src(side, side, CV_32F), cvT(t, t, CV_32F);
            std::copy(small.begin(), small.end(), src.ptr<float>());
            std::copy(tmpl.begin(), tmpl.end(), cvT.ptr<float>());
            s.library = [&, in, tm] {
                check(ql_match_template(out.put(), in, tm, QL_SSD), state);
                sync(state, out.arr);
            };
            s.opencv = [&, src, cvT] { cv::matchTemplate(src, cvT, cvOut, cv::TM_SQDIFF); };
            break;
        }
        case Id::Gray:
        case Id::Hsv: {
            const bool grey = id == Id::Gray;
            Rgb rgb = rgbImage(kSide);
            // rgb goes out of scope with this case and does not release its handle, so the handle
            // is registered here.
            hold(rgb.planar);
            const ql_array in = rgb.planar;
            const cv::Mat src = rgb.interleaved;
            s.library = [&, in, grey] {
                check(grey ? ql_rgb2gray(out.put(), in, 0.299f, 0.587f, 0.114f)
                           : ql_rgb2hsv(out.put(), in),
                      state);
                sync(state, out.arr);
            };
            s.opencv = [&, src, grey] {
                cv::cvtColor(src, cvOut, grey ? cv::COLOR_RGB2GRAY : cv::COLOR_RGB2HSV);
            };
            break;
        }
        case Id::Histogram: {
            constexpr int side = 4096;
            std::vector<unsigned char> bytes(size_t(side) * side);
            std::mt19937 gen(11);
            for (auto &b : bytes) b = static_cast<unsigned char>(gen());
            ql_array in = hold(deviceArray(bytes, side, side, u8));
            cv::Mat src(side, side, CV_8U);
            std::copy(bytes.begin(), bytes.end(), src.ptr<unsigned char>());
            s.library = [&, in] {
                check(ql_histogram(out.put(), in, 256, 0.0, 255.0), state);
                sync(state, out.arr);
            };
            s.opencv = [&, src] {
                const int channels[1] = {0}, bins[1] = {256};
                // OpenCV's upper bound is exclusive, so 0 to 256 gives each byte value its own
                // bin. The library call names 255 instead, the largest byte value.
                const float range[2] = {0.f, 256.f};
                const float *ranges[1] = {range};
                cv::calcHist(&src, 1, channels, cv::Mat(), cvOut, 1, bins, ranges);
            };
            break;
        }
        case Id::Median5U8Hd:
        case Id::EqualiseHd: {
            // A frame of a user's pipeline: 1920 x 1080 u8 (1080 rows of 1920
            // pixels in OpenCV, the same bytes).
            constexpr int width = 1920, height = 1080;
            // texture makes a square, here 1920 x 1920; the first 1920 * 1080 = 2073600 values are
            // its first 1080 rows.
            const std::vector<float> frame = texture(width, 12);
            const std::vector<unsigned char> bytes =
                castValues<unsigned char>({frame.begin(), frame.begin() + width * height});
            ql_array in = hold(deviceArray(bytes, width, height, u8));
            cv::Mat src(height, width, CV_8U);
            std::copy(bytes.begin(), bytes.end(), src.ptr<unsigned char>());
            if (id == Id::Median5U8Hd) {
                s.library = [&, in] {
                    check(ql_medfilt(out.put(), in, 5, 5, QL_PAD_SYM), state);
                    sync(state, out.arr);
                };
                s.opencv = [&, src] { cv::medianBlur(src, cvOut, 5); };
            } else {
                s.library = [&, in] {
                    // Two calls in this order, as ql_hist_equal reads the histogram the first one
                    // left in out2. equalizeHist does both jobs in one call, so both belong in the
                    // library's time.
                    check(ql_histogram(out2.put(), in, 256, 0.0, 255.0), state);
                    check(ql_hist_equal(out.put(), in, out2.arr), state);
                    sync(state, out.arr);
                };
                s.opencv = [&, src] { cv::equalizeHist(src, cvOut); };
            }
            break;
        }
        case Id::HomographyRansac:
        case Id::HomographyLmeds: {
            // Both sides estimate with a threshold of 3 pixels; the library
            // scores all 1000 samples, OpenCV stops once its confidence is
            // reached.
            const bool ransac = id == Id::HomographyRansac;
            const MatchedPairs p = matchedPairs(1000);
            const dim_t n = dim_t(p.xs.size());
            ql_array xs = hold(deviceArray(p.xs, n, 1, f32)),
                     ys = hold(deviceArray(p.ys, n, 1, f32));
            ql_array xd = hold(deviceArray(p.xd, n, 1, f32)),
                     yd = hold(deviceArray(p.yd, n, 1, f32));
            const ql_homography_type type = ransac ? QL_HOMOGRAPHY_RANSAC : QL_HOMOGRAPHY_LMEDS;
            s.library = [&, xs, ys, xd, yd, type] {
                int inliers = 0;
                check(ql_homography(out.put(), &inliers, xs, ys, xd, yd, type, 3.0f, 1000, f32),
                      state);
                sync(state, out.arr);
            };
            // p is captured by value, so its vectors are copied when the closure is made and
            // stored, ahead of the timing.
            s.opencv = [&, p, ransac] {
                cvOut = cv::findHomography(p.src, p.dst, ransac ? cv::RANSAC : cv::LMEDS, 3.0);
            };
            break;
        }
        case Id::VideoFrames: {
            // A user's loop over small frames (640 x 480 f32, four frames in
            // turn, 20 a run): a 5 x 5 Gaussian blur, the Sobel magnitude, a
            // threshold, the 8-connected regions of the edge mask and their
            // count (read back each frame), the 256-bin histogram of the
            // blurred frame.
            constexpr int width = 640, height = 480, frames = 4, perRun = 20;
            const dim_t dims[2] = {width, height};
            std::vector<ql_array> in;
            std::vector<cv::Mat> src;
            for (int f = 0; f < frames; ++f) {
                const std::vector<float> big = texture(width, 20 + unsigned(f));
                const std::vector<float> px(big.begin(), big.begin() + width * height);
                in.push_back(hold(deviceArray(px, width, height, f32)));
                cv::Mat m(height, width, CV_32F);
                std::copy(px.begin(), px.end(), m.ptr<float>());
                src.push_back(m);
            }
            ql_array g = nullptr, limit = nullptr;
            check(ql_gaussian_kernel(&g, 5, 5, 1.0, 1.0), state);
            // ql_gt compares two arrays, so the threshold of 100 becomes an array of the frame's
            // size. Like the kernel it is made once, outside the timing.
            check(ql_constant(&limit, 100.0, 2, dims, f32), state);
            hold(g);
            hold(limit);
            s.library = [&, in, g, limit] {
                for (int k = 0; k < perRun; ++k) {
                    // Fresh holders in each pass: their destructors release the ten arrays when
                    // the pass ends, after the sync.
                    Result blur, dx, dy, dx2, dy2, sum, mag, edges, labels, hist;
                    check(ql_convolve2(blur.put(), in[size_t(k % frames)], g, QL_CONV_DEFAULT,
                                       QL_CONV_AUTO),
                          state);
                    check(ql_sobel_operator(dx.put(), dy.put(), blur.arr, 3), state);
                    check(ql_mul(dx2.put(), dx.arr, dx.arr, false), state);
                    check(ql_mul(dy2.put(), dy.arr, dy.arr, false), state);
                    check(ql_add(sum.put(), dx2.arr, dy2.arr, false), state);
                    check(ql_sqrt(mag.put(), sum.arr), state);
                    check(ql_gt(edges.put(), mag.arr, limit, false), state);
                    check(ql_regions(labels.put(), edges.arr, QL_CONNECTIVITY_8, s32), state);
                    // The highest label is taken as the number of regions. Writing it to a host
                    // double means the labels have to be finished at this point, in the middle of
                    // the frame, before the histogram is asked for.
                    double count = 0;
                    check(ql_max_all(&count, nullptr, labels.arr), state);
                    benchmark::DoNotOptimize(count);
                    check(ql_histogram(hist.put(), blur.arr, 256, 0.0, 255.0), state);
                    sync(state, hist.arr);
                }
            };
            s.opencv = [&, src] {
                for (int k = 0; k < perRun; ++k) {
                    cv::Mat blur, dx, dy, mag, edges, edges8, labels, hist;
                    cv::GaussianBlur(src[size_t(k % frames)], blur, cv::Size(5, 5), 1.0, 1.0,
                                     cv::BORDER_CONSTANT);
                    cv::Sobel(blur, dx, CV_32F, 1, 0, 3);
                    cv::Sobel(blur, dy, CV_32F, 0, 1, 3);
                    cv::magnitude(dx, dy, mag);
                    // Gives 1 above 100 and 0 up to and including 100, the strict comparison of
                    // ql_gt. connectedComponents wants 8-bit input, hence the conversion that
                    // follows.
                    cv::threshold(mag, edges, 100.0, 1.0, cv::THRESH_BINARY);
                    edges.convertTo(edges8, CV_8U);
                    // OpenCV counts the background as a label, so this is one more than the
                    // highest label; the value is used only to keep the work alive.
                    const int count = cv::connectedComponents(edges8, labels, 8, CV_32S);
                    benchmark::DoNotOptimize(count);
                    const int channels[1] = {0}, bins[1] = {256};
                    const float range[2] = {0.f, 256.f};
                    const float *ranges[1] = {range};
                    cv::calcHist(&blur, 1, channels, cv::Mat(), hist, 1, bins, ranges);
                }
            };
            break;
        }
    }
    // Warm-up: programs built, plans made, buffers in the caches.
    s.library();
    s.opencv();
    std::vector<double> lib, ref;
    for (auto _ : state) {
        // The framework runs the outer loop once, so the five rounds are in here. Alternating the
        // sides lets a slow drift of the machine's speed touch both.
        for (int r = 0; r < kRounds; ++r) {
            Clock::time_point a = Clock::now();
            s.library();
            Clock::time_point b = Clock::now();
            s.opencv();
            Clock::time_point c = Clock::now();
            lib.push_back(qlbench::seconds(a, b));
            ref.push_back(qlbench::seconds(b, c));
        }
        state.SetIterationTime(median(lib));
    }
    const double l = median(lib), o = median(ref);
    state.counters["library_ms"] = l * 1e3;
    state.counters["opencv_ms"] = o * 1e3;
    // Above 1 the library is slower: 3 ms against 2 ms gives 1.5.
    state.counters["library_per_opencv"] = l / o;
    g_rows.push_back({name, l, o});
    // Emptied before the inputs are released; the destructors that run later then find null and do
    // nothing.
    out.reset();
    out2.reset();
    feat.reset();
    for (ql_array a : held) ql_release_array(a);
}

// NAME serves twice, as the benchmark's name and, turned into a string, as the row label of the
// table. Iterations(1) also keeps the framework from calling runStep again to settle on a count,
// which would add a row per call.
#define QL_STEP(NAME, ID)                           \
    BENCHMARK_CAPTURE(runStep, NAME, #NAME, Id::ID) \
        ->Unit(benchmark::kMillisecond)             \
        ->UseManualTime()                           \
        ->Iterations(1)

// Benchmarks run by default in the order they are registered, so these lines also set the order of
// the table's rows.
QL_STEP(regions_2048_8conn, Regions);
QL_STEP(dilate_5x5_u8, DilateU8);
QL_STEP(median_3x3_f32, Median3F32);
QL_STEP(gaussian_13x13_convolve2, Gaussian13);
QL_STEP(fast_1024_thr20, Fast);
QL_STEP(fast_1024_thr20_scene, FastScene);
QL_STEP(erode_5x5_f32, ErodeF32);
QL_STEP(dilate_5x5_f32, DilateF32);
QL_STEP(rotate_30_bilinear, Rotate);
QL_STEP(match_ssd_1024_by_32, MatchSsd);
QL_STEP(resize_half_bilinear, ResizeHalf);
QL_STEP(resize_double_bilinear, ResizeDouble);
QL_STEP(orb_1024_1000, Orb);
QL_STEP(hamming_1000x1000, Hamming);
QL_STEP(convolve2_5x5, Conv5);
QL_STEP(convolve2_15x15, Conv15);
QL_STEP(separable_13, Separable);
QL_STEP(fft_convolve1_1M_by_4096, FftConv1);
QL_STEP(median_7x7_u8, Median7U8);
QL_STEP(rgb_to_grey, Gray);
QL_STEP(rgb_to_hsv, Hsv);
QL_STEP(histogram_4096_u8, Histogram);
QL_STEP(median_5x5_u8_1080p, Median5U8Hd);
QL_STEP(equalise_u8_1080p, EqualiseHd);
QL_STEP(homography_ransac_1000, HomographyRansac);
QL_STEP(homography_lmeds_1000, HomographyLmeds);
QL_STEP(video_640x480_20_frames, VideoFrames);

}  // namespace

// Written out in place of BENCHMARK_MAIN because the table has to come after all runs. Steps left
// out by a benchmark filter add no row, and with repetitions a step adds one for each.
int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nOpenCV %s with %d threads\n", CV_VERSION, cv::getNumThreads());
    std::printf("%-28s %12s %12s %8s\n", "step", "library ms", "OpenCV ms", "ratio");
    for (const Row &r : g_rows)
        std::printf("%-28s %12.3f %12.3f %8.2f\n", r.name.c_str(), r.library * 1e3, r.opencv * 1e3,
                    r.library / r.opencv);
    return 0;
}
