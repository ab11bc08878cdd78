// The OpenCL random numbers against an independent host implementation of
// the 16-round Threefry-2x32 and -2x64 generators and of the documented
// value layout: every value bit for bit, and the launch counter's steps;
// and the kernel's two forms (a loop over the layout's evaluations per
// work-item, and a work-item per evaluation) giving the same bits.
#include "../api/api_test_util.hpp"

#include <ql/data.h>
#include <platform.hpp>

#include <cmath>
#include <cstdint>

using namespace apitest;

namespace {

template <typename W>
struct Threefry;

template <>
struct Threefry<std::uint32_t> {
    static constexpr std::uint32_t parity = 0x1BD11BDAu;
    static constexpr unsigned rotations[8] = {13, 15, 26, 6, 17, 29, 16, 24};
};

template <>
struct Threefry<std::uint64_t> {
    static constexpr std::uint64_t parity = 0x1BD11BDAA9FC1A22ull;
    static constexpr unsigned rotations[8] = {16, 42, 12, 31, 16, 32, 24, 21};
};

// Sixteen rounds, with the key injected after every fourth.
template <typename W>
void threefry(const W ctr[2], const W key[2], W out[2]) {
    constexpr unsigned bits = sizeof(W) * 8;
    const W ks[3] = {key[0], key[1], W(Threefry<W>::parity ^ key[0] ^ key[1])};
    W x0 = ctr[0] + ks[0], x1 = ctr[1] + ks[1];
    for (unsigned r = 0; r < 16; r++) {
        const unsigned rot = Threefry<W>::rotations[r % 8];
        x0 += x1;
        x1 = W(x1 << rot) | W(x1 >> (bits - rot));
        x1 ^= x0;
        if (r % 4 == 3) {
            const unsigned s = r / 4 + 1;
            x0 += ks[s % 3];
            x1 += ks[(s + 1) % 3] + s;
        }
    }
    out[0] = x0;
    out[1] = x1;
}

// The generator state of the host model: the seed and the launch counter.
struct Model {
    std::uint32_t high, low, counter = 0;
    explicit Model(std::uint64_t seed)
        : high(std::uint32_t(seed >> 32)), low(std::uint32_t(seed)) {}

    // One generator evaluation: its two words and where the first one goes
    // (the second goes 256 positions further).
    template <typename W>
    struct Evaluation {
        std::uint32_t position;
        W words[2];
    };

    // The evaluations of one launch of n values.
    template <typename W>
    std::vector<Evaluation<W>> evaluations(std::uint32_t n) {
        const std::uint32_t groups = (n + 8191) / 8192, threads = 256 * groups;
        counter += (n - 1 + threads) / threads;
        std::vector<Evaluation<W>> out;
        for (std::uint32_t g = 0; g < groups; g++)
            for (std::uint32_t l = 0; l < 256; l++) {
                const W key[2] = {W(8192 * g + l), W(high)};
                for (std::uint32_t m = 0; m < 16; m++) {
                    const W ctr[2] = {W(std::uint32_t(counter + m)), W(low)};
                    Evaluation<W> e{8192 * g + 512 * m + l, {}};
                    threefry(ctr, key, e.words);
                    out.push_back(e);
                }
            }
        return out;
    }

    // The words of one launch of n values, in position order.
    template <typename W>
    std::vector<W> launch(std::uint32_t n) {
        std::vector<W> words(n);
        for (const auto &e : evaluations<W>(n))
            for (std::uint32_t k = 0; k < 2; k++)
                if (e.position + 256 * k < n) words[e.position + 256 * k] = e.words[k];
        return words;
    }
};

template <typename T>
std::vector<T> device(bool normal, dim_t n, ql_dtype type) {
    Handle h;
    const ql_err err = normal ? ql_randn(h.out(), 1, &n, type) : ql_randu(h.out(), 1, &n, type);
    EXPECT_EQ(QL_SUCCESS, err) << lastError();
    return readBack<T>(h);
}

}  // namespace

TEST(Threefry, EveryValueMatchesTheHostGenerator) {
    const std::uint64_t seed = 0x0123456789ABCDEFull;
    ASSERT_EQ(QL_SUCCESS, ql_set_seed(seed));
    Model model(seed);

    // 8193 values: two work-groups, the counter advances by 17.
    EXPECT_EQ(model.launch<std::uint32_t>(8193), (device<unsigned>(false, 8193, u32)));

    std::vector<float> floats;
    for (std::uint32_t w : model.launch<std::uint32_t>(300))
        floats.push_back(float(w) * 2.3283064365386963e-10f);
    EXPECT_EQ(floats, device<float>(false, 300, f32));

    std::vector<double> doubles;
    for (std::uint64_t w : model.launch<std::uint64_t>(100))
        doubles.push_back(double(w) * 5.421010862427522170037264e-20);
    EXPECT_EQ(doubles, device<double>(false, 100, f64));

    std::vector<Bool8> bools;
    for (std::uint32_t w : model.launch<std::uint32_t>(1000))
        bools.push_back(
            Bool8{static_cast<unsigned char>(float(w) * 2.3283064365386963e-10f > 0.5f)});
    EXPECT_EQ(bools, device<Bool8>(false, 1000, b8));

    // Complex arrays take two values per element, real part first.
    const std::vector<std::uint32_t> words = model.launch<std::uint32_t>(2 * 50);
    const std::vector<CFloat> complex = device<CFloat>(false, 50, c32);
    for (size_t i = 0; i < complex.size(); i++) {
        EXPECT_EQ(float(words[2 * i]) * 2.3283064365386963e-10f, complex[i].re) << i;
        EXPECT_EQ(float(words[2 * i + 1]) * 2.3283064365386963e-10f, complex[i].im) << i;
    }

    // Box-Muller over the two words of an evaluation, the first moved into
    // (0, 1].
    const auto pairs = model.evaluations<std::uint32_t>(1000);
    const std::vector<float> normals = device<float>(true, 1000, f32);
    for (const auto &e : pairs) {
        const double u1 = (double(e.words[0]) + 1) * 2.3283064365386963e-10;
        const double u2 = double(e.words[1]) * 2.3283064365386963e-10;
        const double r = std::sqrt(-2 * std::log(u1)), theta = 2 * M_PI * u2;
        if (e.position < 1000) {
            EXPECT_NEAR(r * std::sin(theta), normals[e.position], 2e-4);
        }
        if (e.position + 256 < 1000) {
            EXPECT_NEAR(r * std::cos(theta), normals[e.position + 256], 2e-4);
        }
    }
}

TEST(Threefry, SettingTheSeedAgainRestartsTheSequence) {
    ASSERT_EQ(QL_SUCCESS, ql_set_seed(5));
    const auto first = device<float>(false, 100, f32);
    ASSERT_EQ(QL_SUCCESS, ql_set_seed(5));
    EXPECT_EQ(first, device<float>(false, 100, f32));
    ASSERT_EQ(QL_SUCCESS, ql_set_seed(0));
    Model fresh(0);
    EXPECT_EQ(fresh.launch<std::uint32_t>(64), (device<unsigned>(false, 64, u32)));
}

TEST(Threefry, NormalValuesStayFiniteWhereAWordIsZero) {
    // Whatever the words, the first uniform of a pair is above 0.
    ASSERT_EQ(QL_SUCCESS, ql_set_seed(1));
    for (double x : device<double>(true, 1 << 16, f64)) ASSERT_TRUE(std::isfinite(x));
}

// Every kind of value, of one group of the layout and of several, its last
// group whole or cut inside a run, comes out of both forms with the same
// bits, and the counter steps alike (each form's second launch too). The
// CPU form evaluates once per work-item up to as many of the layout's
// groups as the device has compute units; the largest case has more than
// the CPU devices these tests run on.
TEST(Threefry, BothFormsGiveTheSameBits) {
    struct Kind {
        bool normal;
        ql_dtype type;
        size_t bytes;
    };
    const Kind kinds[] = {{false, f32, 4}, {false, f64, 8}, {false, u32, 4}, {false, s64, 8},
                          {false, b8, 1},  {false, c32, 8}, {true, f32, 4},  {true, f64, 8}};
    const auto draw = [](opencl::KernelForms forms, const Kind &k, dim_t n) {
        opencl::setKernelFormsForTesting(forms);
        EXPECT_EQ(QL_SUCCESS, ql_set_seed(0xFEEDull << 20));
        std::vector<unsigned char> bytes;
        for (int launch = 0; launch < 2; ++launch) {
            Handle h;
            const ql_err err =
                k.normal ? ql_randn(h.out(), 1, &n, k.type) : ql_randu(h.out(), 1, &n, k.type);
            EXPECT_EQ(QL_SUCCESS, err) << lastError();
            std::vector<unsigned char> part(size_t(n) * k.bytes);
            EXPECT_EQ(QL_SUCCESS, ql_get_data_ptr(part.data(), h)) << lastError();
            bytes.insert(bytes.end(), part.begin(), part.end());
        }
        opencl::setKernelFormsForTesting(opencl::KernelForms::device);
        return bytes;
    };
    for (const Kind &k : kinds)
        for (const dim_t n : {dim_t(1), dim_t(255), dim_t(257), dim_t(4000), dim_t(8192),
                              dim_t(8193), dim_t(20000), dim_t(300000)}) {
            SCOPED_TRACE(::testing::Message()
                         << "type " << k.type << ", normal " << k.normal << ", " << n << " values");
            const std::vector<unsigned char> gpu = draw(opencl::KernelForms::gpu, k, n);
            const std::vector<unsigned char> cpu = draw(opencl::KernelForms::cpu, k, n);
            ASSERT_EQ(size_t(2 * n) * k.bytes, gpu.size());
            EXPECT_TRUE(gpu == cpu);
        }
}
