// The FFT entry points of both libraries against a direct transform in
// double: lengths with small and large prime factors, batches, ranks 1 to
// 3, in and out of place, the real forms, padding, truncation and scaling,
// views and pending inputs, and the refusals of the entry points.
#include "../api_test_util.hpp"

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <vector>

namespace {

using namespace apitest;
using cd = std::complex<double>;

bool onOpenCL() {
    ql_backend backend = QL_BACKEND_DEFAULT;
    EXPECT_EQ(QL_SUCCESS, ql_get_active_backend(&backend));
    return backend == QL_BACKEND_OPENCL;
}

// What the OpenCL library transforms: lengths of the factors 2, 3 and 5.
bool supportedLength(dim_t n) {
    for (dim_t p : {2, 3, 5})
        while (n > 1 && n % p == 0) n /= p;
    return n <= 1;
}

cd toComplex(float v) { return cd(v, 0); }
cd toComplex(double v) { return cd(v, 0); }
cd toComplex(const CFloat &v) { return cd(v.re, v.im); }
cd toComplex(const CDouble &v) { return cd(v.re, v.im); }

template <typename T>
std::vector<cd> toComplex(const std::vector<T> &v) {
    std::vector<cd> out;
    out.reserve(v.size());
    for (const T &x : v) out.push_back(toComplex(x));
    return out;
}

template <typename T>
T fromDouble(double re, double im);
template <>
float fromDouble<float>(double re, double) {
    return float(re);
}
template <>
double fromDouble<double>(double re, double) {
    return re;
}
template <>
CFloat fromDouble<CFloat>(double re, double im) {
    return CFloat{float(re), float(im)};
}
template <>
CDouble fromDouble<CDouble>(double re, double im) {
    return CDouble{re, im};
}

template <typename T>
constexpr bool isComplex() {
    return std::is_same<T, CFloat>::value || std::is_same<T, CDouble>::value;
}

template <typename T>
std::vector<T> randomValues(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<T> out(n);
    for (T &v : out) {
        const double re = u(gen);
        out[size_t(&v - out.data())] = fromDouble<T>(re, isComplex<T>() ? u(gen) : 0);
    }
    return out;
}

// The unnormalised transform over the first rank dims, batched over the
// others: one direct transform of each line along each dimension in turn.
std::vector<cd> reference(std::vector<cd> x, const std::vector<dim_t> &dims, int rank, int sign) {
    const dim_t d[4] = {dims[0], dims[1], dims[2], dims[3]};
    const dim_t stride[4] = {1, d[0], d[0] * d[1], d[0] * d[1] * d[2]};
    for (int dim = 0; dim < rank; dim++) {
        const dim_t n = d[dim];
        std::vector<cd> twiddle(static_cast<size_t>(n));
        for (dim_t k = 0; k < n; k++)
            twiddle[size_t(k)] = std::polar(1.0, sign * 2.0 * M_PI * double(k) / double(n));
        std::vector<cd> line(static_cast<size_t>(n));
        for (dim_t start = 0; start < dim_t(x.size()); start++) {
            if ((start / stride[dim]) % n != 0) continue;  // not the first of a line
            for (dim_t k = 0; k < n; k++) {
                cd sum = 0;
                for (dim_t j = 0; j < n; j++)
                    sum += x[size_t(start + j * stride[dim])] * twiddle[size_t((j * k) % n)];
                line[size_t(k)] = sum;
            }
            for (dim_t k = 0; k < n; k++) x[size_t(start + k * stride[dim])] = line[size_t(k)];
        }
    }
    return x;
}

template <typename T>
double tolerance() {
    return std::is_same<T, float>::value || std::is_same<T, CFloat>::value ? 2e-5 : 1e-12;
}

// Values agree to within tol of the largest reference magnitude times the
// transform's length (the size of a spectrum of values below 1).
template <typename T>
void expectClose(const std::vector<T> &got, const std::vector<cd> &want, double scale,
                 const std::string &what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    double worst = 0;
    size_t at = 0;
    for (size_t i = 0; i < got.size(); i++) {
        const double e = std::abs(toComplex(got[i]) - want[i]);
        if (e > worst) worst = e, at = i;
    }
    EXPECT_LE(worst, tolerance<T>() * scale)
        << what << ": element " << at << " is " << toComplex(got[at]) << ", want " << want[at];
}

dim_t lengthProduct(const std::vector<dim_t> &dims, int rank) {
    dim_t n = 1;
    for (int i = 0; i < rank; i++) n *= dims[size_t(i)];
    return n;
}

bool supported(const std::vector<dim_t> &dims, int rank) {
    for (int i = 0; i < rank; i++)
        if (!supportedLength(dims[size_t(i)])) return false;
    return true;
}

struct Shape {
    std::vector<dim_t> dims;  // four extents
    int rank;
    // PoCL compiles the kernels of every new plan: the OpenCL library runs
    // a sample of the shapes (and every shape it refuses, which is quick).
    bool onOpenCL;
};

// Sizes 1 to 4096: powers of two, odd primes, products of 2, 3, 5 and 7,
// batches and every rank.
const std::vector<Shape> kShapes = {
    {{1, 1, 1, 1}, 1, true},    {{2, 1, 1, 1}, 1, false},   {{7, 1, 1, 1}, 1, true},
    {{8, 3, 2, 1}, 1, true},    {{12, 2, 1, 1}, 1, false},  {{17, 1, 1, 1}, 1, true},
    {{210, 1, 1, 1}, 1, true},  {{1000, 1, 1, 1}, 1, true}, {{4096, 1, 1, 1}, 1, false},
    {{4095, 1, 1, 1}, 1, true}, {{12, 7, 1, 1}, 2, true},   {{16, 5, 3, 1}, 2, true},
    {{6, 4, 5, 1}, 3, true},    {{3, 5, 7, 2}, 3, true},    {{64, 64, 1, 1}, 2, false},
    {{2, 2, 2, 2}, 3, false},
};

using Forward = ql_err (*)(ql_array *, const ql_array, const double, const dim_t, const dim_t,
                           const dim_t);

// One transform call of each rank, lengths 0 (the input's).
ql_err transform(int rank, bool forward, ql_array *out, ql_array in, double factor) {
    if (rank == 1) return forward ? ql_fft(out, in, factor, 0) : ql_ifft(out, in, factor, 0);
    if (rank == 2)
        return forward ? ql_fft2(out, in, factor, 0, 0) : ql_ifft2(out, in, factor, 0, 0);
    return forward ? ql_fft3(out, in, factor, 0, 0, 0) : ql_ifft3(out, in, factor, 0, 0, 0);
}

ql_err transformInPlace(int rank, bool forward, ql_array in, double factor) {
    if (rank == 1) return forward ? ql_fft_inplace(in, factor) : ql_ifft_inplace(in, factor);
    if (rank == 2) return forward ? ql_fft2_inplace(in, factor) : ql_ifft2_inplace(in, factor);
    return forward ? ql_fft3_inplace(in, factor) : ql_ifft3_inplace(in, factor);
}

ql_err realToComplex(int rank, ql_array *out, ql_array in, double factor) {
    if (rank == 1) return ql_fft_r2c(out, in, factor, 0);
    if (rank == 2) return ql_fft2_r2c(out, in, factor, 0, 0);
    return ql_fft3_r2c(out, in, factor, 0, 0, 0);
}

ql_err complexToReal(int rank, ql_array *out, ql_array in, double factor, bool odd) {
    if (rank == 1) return ql_fft_c2r(out, in, factor, odd);
    if (rank == 2) return ql_fft2_c2r(out, in, factor, odd);
    return ql_fft3_c2r(out, in, factor, odd);
}

std::string describe(const Shape &s) {
    return std::to_string(s.dims[0]) + "x" + std::to_string(s.dims[1]) + "x" +
           std::to_string(s.dims[2]) + "x" + std::to_string(s.dims[3]) + " rank " +
           std::to_string(s.rank);
}

template <typename T>
class FftTyped : public ::testing::Test {};
using InputTypes = ::testing::Types<float, CFloat, double, CDouble>;
TYPED_TEST_SUITE(FftTyped, InputTypes);

// Forward and inverse out of place equal the reference; forward then inverse
// with 1/N gives the input back. The OpenCL library refuses lengths with
// other prime factors than 2, 3 and 5, and leaves out untouched.
TYPED_TEST(FftTyped, OutOfPlaceMatchesReference) {
    using T = TypeParam;
    using C =
        typename std::conditional<std::is_same<T, float>::value || std::is_same<T, CFloat>::value,
                                  CFloat, CDouble>::type;
    for (const Shape &s : kShapes) {
        if (onOpenCL() && !s.onOpenCL) continue;
        const size_t n = size_t(s.dims[0] * s.dims[1] * s.dims[2] * s.dims[3]);
        const std::vector<T> x = randomValues<T>(n, unsigned(n));
        Handle in = hostArray(x, s.dims);
        const dim_t length = lengthProduct(s.dims, s.rank);
        Handle spectrum;
        const ql_err code = transform(s.rank, true, spectrum.out(), in, 1.0);
        if (onOpenCL() && !supported(s.dims, s.rank)) {
            EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, code) << describe(s);
            EXPECT_EQ(nullptr, spectrum.get());
            EXPECT_NE(std::string::npos, lastError().find("isSupLen(dims[i])"));
            continue;
        }
        ASSERT_EQ(QL_SUCCESS, code) << describe(s) << ": " << lastError();
        ql_dtype type = f32;
        ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, spectrum));
        EXPECT_EQ(dtypeOf<C>(), type);
        EXPECT_EQ(s.dims, dimsOf(spectrum));
        const std::vector<cd> want = reference(toComplex(x), s.dims, s.rank, -1);
        expectClose(readBack<C>(spectrum), want, double(length), "forward " + describe(s));

        Handle inverse;
        ASSERT_EQ(QL_SUCCESS, transform(s.rank, false, inverse.out(), spectrum, 1.0));
        expectClose(readBack<C>(inverse), reference(want, s.dims, s.rank, +1),
                    double(length) * double(length), "inverse " + describe(s));
        Handle back;
        ASSERT_EQ(QL_SUCCESS, transform(s.rank, false, back.out(), spectrum, 1.0 / double(length)));
        expectClose(readBack<C>(back), toComplex(x), double(length), "round trip " + describe(s));
    }
}

// The real forms: the half spectrum equals the leading rows of the full one;
// the complex-to-real transform of it gives N times the signal, of the length
// the odd-length flag says, and leaves its input as it was.
TYPED_TEST(FftTyped, RealFormsMatchReference) {
    using T = TypeParam;
    if constexpr (!isComplex<T>()) {
        using C = typename std::conditional<std::is_same<T, float>::value, CFloat, CDouble>::type;
        for (const Shape &s : kShapes) {
            if (onOpenCL() && !s.onOpenCL) continue;
            const size_t n = size_t(s.dims[0] * s.dims[1] * s.dims[2] * s.dims[3]);
            const std::vector<T> x = randomValues<T>(n, unsigned(n + 1));
            Handle in = hostArray(x, s.dims);
            Handle half;
            const ql_err code = realToComplex(s.rank, half.out(), in, 1.0);
            if (onOpenCL() && !supported(s.dims, s.rank)) {
                EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, code) << describe(s);
                continue;
            }
            ASSERT_EQ(QL_SUCCESS, code) << describe(s) << ": " << lastError();
            std::vector<dim_t> hdims = s.dims;
            hdims[0] = s.dims[0] / 2 + 1;
            ASSERT_EQ(hdims, dimsOf(half)) << describe(s);
            const std::vector<cd> full = reference(toComplex(x), s.dims, s.rank, -1);
            std::vector<cd> want;
            for (size_t i = 0; i < full.size(); i++)
                if (dim_t(i) % s.dims[0] < hdims[0]) want.push_back(full[i]);
            const dim_t length = lengthProduct(s.dims, s.rank);
            expectClose(readBack<C>(half), want, double(length), "r2c " + describe(s));

            if (s.dims[0] == 1) continue;  // a one-value half spectrum has no even signal
            const std::vector<C> before = readBack<C>(half);
            Handle real;
            ASSERT_EQ(QL_SUCCESS, complexToReal(s.rank, real.out(), half, 1.0, s.dims[0] % 2 == 1))
                << describe(s) << ": " << lastError();
            EXPECT_EQ(s.dims, dimsOf(real));
            std::vector<cd> scaled = toComplex(x);
            for (cd &v : scaled) v *= double(length);
            expectClose(readBack<T>(real), scaled, double(length) * double(length),
                        "c2r " + describe(s));
            EXPECT_EQ(before, readBack<C>(half)) << "the complex-to-real input changed";
        }
    }
}

// In place: the spectrum scaled by the factor; copies and a view's parent
// keep their values.
TYPED_TEST(FftTyped, InPlaceChangesNoOtherArray) {
    using T = TypeParam;
    if constexpr (isComplex<T>()) {
        const std::vector<dim_t> dims = {8, 6, 1, 1};
        const std::vector<T> x = randomValues<T>(48, 5);
        for (int rank = 1; rank <= 2; rank++) {
            Handle a = hostArray(x, dims);
            Handle copy;
            ASSERT_EQ(QL_SUCCESS, ql_retain_array(copy.out(), a));
            ASSERT_EQ(QL_SUCCESS, transformInPlace(rank, true, a, 0.5));
            std::vector<cd> want = reference(toComplex(x), dims, rank, -1);
            for (cd &v : want) v *= 0.5;
            expectClose(readBack<T>(a), want, 48, "in place rank " + std::to_string(rank));
            EXPECT_EQ(x, readBack<T>(copy));
            // The inverse with 1/N brings the values back.
            ASSERT_EQ(QL_SUCCESS,
                      transformInPlace(rank, false, a, 2.0 / double(rank == 1 ? 8 : 48)));
            expectClose(readBack<T>(a), toComplex(x), 48, "inverse in place");
        }
        // A view of rows 2 to 5 of every column, transformed in place.
        Handle parent = hostArray(x, dims);
        Handle view = viewOf<T>(parent, {ql_seq{2, 5, 1}, ql_seq{0, 5, 1}});
        ASSERT_EQ(QL_SUCCESS, ql_fft_inplace(view, 1.0));
        std::vector<T> rows;
        for (dim_t c = 0; c < 6; c++)
            for (dim_t r = 2; r < 6; r++) rows.push_back(x[size_t(c * 8 + r)]);
        expectClose(readBack<T>(view), reference(toComplex(rows), {4, 6, 1, 1}, 1, -1), 4,
                    "view in place");
        EXPECT_EQ(x, readBack<T>(parent));
        // A NaN factor is applied.
        Handle b = hostArray(x, dims);
        ASSERT_EQ(QL_SUCCESS, ql_fft_inplace(b, std::nan("")));
        for (const T &v : readBack<T>(b)) EXPECT_TRUE(std::isnan(toComplex(v).real()));
    }
}

// Requested lengths: longer ones extend with zeros, shorter ones keep the
// leading elements, non-positive ones cancel the request; the factor
// applies once.
TEST(Fft, PaddingTruncationAndScaling) {
    const std::vector<float> x = randomValues<float>(15, 3);
    Handle in = hostArray(x, {5, 3});
    struct Case {
        dim_t length;
        dim_t rows;
    };
    for (const Case c : {Case{0, 5}, Case{-4, 5}, Case{8, 8}, Case{2, 2}}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_fft(out.out(), in, 2.0, c.length));
        EXPECT_EQ((std::vector<dim_t>{c.rows, 3, 1, 1}), dimsOf(out));
        std::vector<cd> padded;
        for (dim_t col = 0; col < 3; col++)
            for (dim_t r = 0; r < c.rows; r++)
                padded.push_back(r < 5 ? 2.0 * x[size_t(col * 5 + r)] : 0.0);
        expectClose(readBack<CFloat>(out), reference(padded, {c.rows, 3, 1, 1}, 1, -1), 16,
                    "length " + std::to_string(c.length));
    }
    Handle square = hostArray(randomValues<CFloat>(16, 4), {4, 4});
    for (const std::vector<dim_t> &lengths : {std::vector<dim_t>{0, 16}, {16, -1}}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_fft2(out.out(), square, 1.0, lengths[0], lengths[1]));
        EXPECT_EQ((std::vector<dim_t>{4, 4, 1, 1}), dimsOf(out));
    }
    // Real to complex: length 16 on columns of 8 gives 9 rows; lengths equal
    // to the input's take the path without a copy and still scale.
    const std::vector<double> y = randomValues<double>(16, 9);
    Handle real = hostArray(y, {8, 2});
    Handle padded, same, unscaled;
    ASSERT_EQ(QL_SUCCESS, ql_fft_r2c(padded.out(), real, 1.0, 16));
    EXPECT_EQ((std::vector<dim_t>{9, 2, 1, 1}), dimsOf(padded));
    ASSERT_EQ(QL_SUCCESS, ql_fft_r2c(same.out(), real, 0.25, 8));
    ASSERT_EQ(QL_SUCCESS, ql_fft_r2c(unscaled.out(), real, 1.0, 0));
    const std::vector<CDouble> a = readBack<CDouble>(same), b = readBack<CDouble>(unscaled);
    for (size_t i = 0; i < a.size(); i++) {
        EXPECT_NEAR(a[i].re, 0.25 * b[i].re, 1e-12);
        EXPECT_NEAR(a[i].im, 0.25 * b[i].im, 1e-12);
    }
    // The complex-to-real lengths: 5 rows give 8, or 9 with the flag.
    Handle spectrum = hostArray(randomValues<CFloat>(10, 2), {5, 2});
    Handle even, odd;
    ASSERT_EQ(QL_SUCCESS, ql_fft_c2r(even.out(), spectrum, 1.0, false));
    ASSERT_EQ(QL_SUCCESS, ql_fft_c2r(odd.out(), spectrum, 1.0, true));
    EXPECT_EQ((std::vector<dim_t>{8, 2, 1, 1}), dimsOf(even));
    EXPECT_EQ((std::vector<dim_t>{9, 2, 1, 1}), dimsOf(odd));
}

// Views and pending expressions as inputs of every form.
TEST(Fft, ViewsAndPendingInputs) {
    const std::vector<float> x = randomValues<float>(64, 8);
    Handle parent = hostArray(x, {8, 8});
    Handle view = viewOf<float>(parent, {ql_seq{1, 6, 1}, ql_seq{0, 7, 2}});  // 6 x 4 at offset 1
    std::vector<cd> rows;
    for (dim_t c = 0; c < 8; c += 2)
        for (dim_t r = 1; r < 7; r++) rows.push_back(x[size_t(c * 8 + r)]);
    Handle out, half;
    ASSERT_EQ(QL_SUCCESS, ql_fft2(out.out(), view, 1.0, 0, 0));
    expectClose(readBack<CFloat>(out), reference(rows, {6, 4, 1, 1}, 2, -1), 24, "view");
    ASSERT_EQ(QL_SUCCESS, ql_fft_r2c(half.out(), view, 1.0, 0));
    EXPECT_EQ((std::vector<dim_t>{4, 4, 1, 1}), dimsOf(half));
    const std::vector<cd> full = reference(rows, {6, 4, 1, 1}, 1, -1);
    std::vector<cd> want;
    for (size_t i = 0; i < full.size(); i++)
        if (i % 6 < 4) want.push_back(full[i]);
    expectClose(readBack<CFloat>(half), want, 6, "view r2c");

    Handle pending = pendingConstant<CDouble>({6, 3}, CDouble{1.0, -1.0});
    Handle spectrum;
    ASSERT_EQ(QL_SUCCESS, ql_fft(spectrum.out(), pending, 1.0, 0));
    const std::vector<CDouble> s = readBack<CDouble>(spectrum);
    for (size_t i = 0; i < s.size(); i++) {
        EXPECT_NEAR(s[i].re, i % 6 == 0 ? 6 : 0, 1e-12);
        EXPECT_NEAR(s[i].im, i % 6 == 0 ? -6 : 0, 1e-12);
    }
    Handle pendingInPlace = pendingConstant<CFloat>({4}, CFloat{1.f, 0.f});
    ASSERT_EQ(QL_SUCCESS, ql_fft_inplace(pendingInPlace, 1.0));
    EXPECT_EQ((std::vector<CFloat>{{4, 0}, {0, 0}, {0, 0}, {0, 0}}),
              readBack<CFloat>(pendingInPlace));
}

bool smoothLength(dim_t n, std::initializer_list<dim_t> factors) {
    for (dim_t p : factors)
        while (n > 1 && n % p == 0) n /= p;
    return n <= 1;
}

bool isPrime(dim_t n) {
    if (n < 2) return false;
    for (dim_t d = 2; d * d <= n; d++)
        if (n % d == 0) return false;
    return true;
}

// The lengths the sweep below transforms on each library. Each new length
// costs a plan (FFTW's planner in the CUDA stand-in, a PoCL compile in the
// OpenCL library), so above 256 the CUDA library takes the products of 2, 3,
// 5 and 7, the primes next to each power of two and those one above a
// multiple of 64; the OpenCL library transforms a few of the lengths of the
// factors 2, 3 and 5 and is asked for every other length (which it refuses
// before planning).
bool sweepLength(dim_t n, bool openCL) {
    if (openCL) {
        if (!supportedLength(n)) return true;
        for (dim_t picked : {1, 2, 3, 5, 12, 60, 3375, 4096})
            if (n == picked) return true;
        return false;
    }
    if (n <= 256 || smoothLength(n, {2, 3, 5, 7}) || n == 4095) return true;
    if (!isPrime(n)) return false;
    for (dim_t power = 512; power <= 4096; power *= 2) {
        dim_t below = power - 1, above = power + 1;
        while (!isPrime(below)) below--;
        while (!isPrime(above)) above++;
        if (n == below || n == above) return true;
    }
    return n % 64 == 1;
}

// Lengths from 1 to 4096 in double: column 0 holds a tone at a frequency f
// and a constant, whose spectrum is known exactly (N at f, a quarter of N at
// 0, zero elsewhere), so a wrong twiddle or output order shows; column 1
// holds random values that the inverse with 1/N gives back. The OpenCL
// library refuses lengths with other prime factors than 2, 3 and 5.
TEST(Fft, LengthsTo4096) {
    const bool openCL = onOpenCL();
    for (dim_t n = 1; n <= 4096; n++) {
        if (!sweepLength(n, openCL)) continue;
        const bool accepted = !openCL || supportedLength(n);
        const dim_t f = (2 * n) / 5;
        std::vector<CDouble> x = randomValues<CDouble>(size_t(2 * n), unsigned(n));
        for (dim_t j = 0; j < n; j++) {
            const cd tone = std::polar(1.0, 2.0 * M_PI * double((f * j) % n) / double(n)) + 0.25;
            x[size_t(j)] = CDouble{tone.real(), tone.imag()};
        }
        Handle in = hostArray(x, {n, 2});
        Handle spectrum;
        const ql_err code = ql_fft(spectrum.out(), in, 1.0, 0);
        if (!accepted) {
            ASSERT_EQ(QL_ERR_INVALID_ARGUMENT, code) << "length " << n;
            continue;
        }
        ASSERT_EQ(QL_SUCCESS, code) << "length " << n << ": " << lastError();
        std::vector<CDouble> got = readBack<CDouble>(spectrum);
        got.resize(size_t(n));
        std::vector<cd> want(size_t(n), cd(0, 0));
        want[size_t(f)] += double(n);
        want[0] += 0.25 * double(n);
        expectClose(got, want, double(n), "tone of length " + std::to_string(n));

        Handle back;
        ASSERT_EQ(QL_SUCCESS, ql_ifft(back.out(), spectrum, 1.0 / double(n), 0))
            << "length " << n << ": " << lastError();
        std::vector<CDouble> round = readBack<CDouble>(back);
        round.erase(round.begin(), round.begin() + n);
        expectClose(round, toComplex(std::vector<CDouble>(x.begin() + n, x.end())), double(n),
                    "round trip of length " + std::to_string(n));
    }
}

// A length with a prime factor above 5: qlcuda transforms it, qlopencl
// refuses it with a text that gives the length, its dimension and the rule,
// in every form that plans a transform.
TEST(Fft, LengthsTheOpenCLLibraryRefusesAreNamed) {
    struct Case {
        const char *what;
        std::vector<dim_t> dims;
        std::function<ql_err(ql_array *, ql_array)> call;
        dim_t length;
        int dim;
    };
    const std::vector<Case> cases = {
        {"fft of 17", {17}, [](ql_array *o, ql_array a) { return ql_fft(o, a, 1.0, 0); }, 17, 0},
        {"fft of 210", {210}, [](ql_array *o, ql_array a) { return ql_fft(o, a, 1.0, 0); }, 210, 0},
        {"fft padded to 14",
         {8},
         [](ql_array *o, ql_array a) { return ql_fft(o, a, 1.0, 14); },
         14,
         0},
        {"fft2 of 8 x 7",
         {8, 7},
         [](ql_array *o, ql_array a) { return ql_fft2(o, a, 1.0, 0, 0); },
         7,
         1},
        {"r2c of 11",
         {11},
         [](ql_array *o, ql_array a) { return ql_fft_r2c(o, a, 1.0, 0); },
         11,
         0},
    };
    for (const Case &c : cases) {
        dim_t n = 1;
        for (dim_t d : c.dims) n *= d;
        const std::vector<float> x = randomValues<float>(size_t(n), unsigned(n));
        Handle in = hostArray(x, c.dims), out;
        const ql_err code = c.call(out.out(), in);
        if (!onOpenCL()) {
            EXPECT_EQ(QL_SUCCESS, code) << c.what << ": " << lastError();
            continue;
        }
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, code) << c.what;
        EXPECT_EQ(nullptr, out.get()) << c.what;
        const std::string text = lastError();
        for (const std::string &part :
             {std::string("isSupLen(dims[i])"), std::string("prime factors are 2, 3 and 5"),
              "length " + std::to_string(c.length) + " along dimension " + std::to_string(c.dim)})
            EXPECT_NE(std::string::npos, text.find(part)) << c.what << ": " << text;
    }
}

// The refusals, each leaving out as it was.
TEST(Fft, Refusals) {
    Handle column = hostArray(randomValues<CFloat>(4, 1), {4, 1});
    Handle matrix = hostArray(randomValues<CFloat>(16, 1), {4, 4});
    Handle real = hostArray(randomValues<double>(16, 1), {4, 4});
    Handle ints = hostArray(std::vector<int>(4, 1), {4});
    Handle empty;
    const dim_t zero[1] = {0};
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(empty.out(), 1, zero, c32));
    ql_array untouched = reinterpret_cast<ql_array>(0x1234);
    ql_array out = untouched;
    struct Case {
        const char *what;
        std::function<ql_err()> call;
        ql_err code;
    };
    const std::vector<Case> cases = {
        {"fft2 of a column", [&] { return ql_fft2(&out, column, 1.0, 0, 0); }, QL_ERR_INVALID_SIZE},
        {"fft3 of a matrix", [&] { return ql_fft3(&out, matrix, 1.0, 0, 0, 0); },
         QL_ERR_INVALID_SIZE},
        {"fft of an empty array", [&] { return ql_fft(&out, empty, 1.0, 0); }, QL_ERR_INVALID_SIZE},
        {"r2c of an empty array", [&] { return ql_fft_r2c(&out, empty, 1.0, 0); },
         QL_ERR_INVALID_SIZE},
        {"c2r of an empty array", [&] { return ql_fft_c2r(&out, empty, 1.0, false); },
         QL_ERR_INVALID_SIZE},
        {"in place of an empty array", [&] { return ql_fft_inplace(empty, 1.0); },
         QL_ERR_INVALID_SIZE},
        {"fft of s32", [&] { return ql_fft(&out, ints, 1.0, 0); }, QL_ERR_UNSUPPORTED_TYPE},
        {"in place of f64", [&] { return ql_fft_inplace(real, 1.0); }, QL_ERR_UNSUPPORTED_TYPE},
        {"r2c of c32", [&] { return ql_fft_r2c(&out, matrix, 1.0, 0); }, QL_ERR_UNSUPPORTED_TYPE},
        {"c2r of f64", [&] { return ql_fft_c2r(&out, real, 1.0, false); }, QL_ERR_UNSUPPORTED_TYPE},
        {"null input", [&] { return ql_fft(&out, nullptr, 1.0, 0); }, QL_ERR_INVALID_ARRAY},
        {"null out", [&] { return ql_fft(nullptr, matrix, 1.0, 0); }, QL_ERR_INVALID_ARGUMENT},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.code, c.call()) << c.what;
        EXPECT_FALSE(lastError().empty()) << c.what;
        EXPECT_EQ(untouched, out) << c.what;
    }
    // Lengths (4, 1) of a 4 x 4 array: the CUDA library's copy refuses a
    // change of the number of dimensions, the OpenCL one transforms the
    // first column.
    const ql_err code = ql_fft2(&out, matrix, 1.0, 4, 1);
    if (onOpenCL()) {
        ASSERT_EQ(QL_SUCCESS, code);
        Handle owned(out);
        EXPECT_EQ((std::vector<dim_t>{4, 1, 1, 1}), dimsOf(owned));
    } else {
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, code);
        EXPECT_NE(std::string::npos, lastError().find("(in.ndims() == dims.ndims())"));
        EXPECT_EQ(untouched, out);
    }
}

}  // namespace
