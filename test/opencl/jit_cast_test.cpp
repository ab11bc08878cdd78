// Conversions between the twelve element types: every ordered pair, the
// rounding and b8 rules, same-type copies and the refused complex-to-real
// pairs.
#include "jit_test_util.hpp"

#include <tables/optypes.hpp>

#include <core/err_common.hpp>

using namespace jittest;

namespace {

// Values every type holds exactly after truncation toward zero.
const std::vector<double> kValues = {0, 1.75, 2.5, 7.25, 42.9, 100.1, 127};

// Builds a test input from one of kValues. A complex value gets half the real part as its
// imaginary part, so 1.75 becomes (1.75, 0.875) and a lost or swapped part changes the result; an
// integer type truncates, so 42.9 becomes 42.
template <typename T>
T fromDouble(double x) {
    if constexpr (isComplex<T>)
        return complexOf<T>(x, 0.5 * x);
    else
        return static_cast<T>(x);
}

// The host meaning of each conversion: truncation toward zero into integers,
// 1 for any non-zero value into b8, (x, 0) into complex, part by part between
// the complex types.
template <typename To, typename Ti>
To convert(Ti x) {
    if constexpr (isComplex<Ti>) {
        return complexOf<To>(x.s[0], x.s[1]);
    } else if constexpr (isComplex<To>) {
        return complexOf<To>(double(x), 0);
    } else if constexpr (std::is_same_v<To, char>) {
        // Compares with zero instead of casting, since a cast to char would keep only the low bits
        // or truncate 0.5 to 0.
        return char(x != 0);
    } else {
        return static_cast<To>(x);
    }
}

// Queues a cast of one uploaded array to each other type in the batch, and counts in refused the
// complex-to-real casts that throw. Nothing is evaluated here; the caller runs the batch.
template <typename Ti>
void addCastsFrom(Batch &batch, int &refused) {
    std::vector<Ti> in;
    for (double x : kValues) in.push_back(fromDouble<Ti>(x));
    const Array<Ti> a = upload(in);
    forTypes<JITTEST_ALL_TYPES>([&](auto tag) {
        using To = typename decltype(tag)::type;
        if constexpr (std::is_same_v<To, Ti>) {
            // Leaves the lambda only, so the loop goes on with the next target type.
            return;
        } else if constexpr (isComplex<Ti> && !isComplex<To>) {
            // The refusal has to come from castTo itself, as the result is never evaluated.
            try {
                castTo<To, Ti>(a);
                ADD_FAILURE() << typeName<Ti>() << " to " << typeName<To>() << " was accepted";
            } catch (const common::TypeError &err) {
                EXPECT_EQ(err.errorCode(), QL_ERR_UNSUPPORTED_TYPE);
                refused++;
            }
        } else {
            std::vector<To> expected;
            for (const Ti &x : in) expected.push_back(convert<To, Ti>(x));
            const std::string name = std::string(typeName<Ti>()) + " to " + typeName<To>();
            // Tolerance 0 asks for exact equality, so the device has to round as the host's
            // static_cast does.
            batch.add(name, castTo<To, Ti>(a), expected, 0);
        }
    });
}

}  // namespace

TEST(JitCastValues, EveryPairOfTypes) {
    Batch batch;
    int refused = 0;
    forTypes<JITTEST_ALL_TYPES>(
        [&](auto tag) { addCastsFrom<typename decltype(tag)::type>(batch, refused); });
    // Twelve types give 144 ordered pairs; without the 12 same-type pairs and the 2 * 10
    // complex-to-real ones, 112 remain. The size is read before run(), which empties the batch.
    EXPECT_EQ(batch.size(), 112u);
    EXPECT_EQ(refused, 20);
    batch.run();
}

TEST(JitCastValues, RoundingAndTruthRules) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> f = {0.5f, -0.5f, 1.0f, -3.0f, 0.0f, -0.0f, nan, 2.7f, -2.7f, 2.5f};
    const Array<float> a = upload(f);
    Batch batch;
    // Any non-zero value, NaN included, is true; nothing is narrowed first.
    batch.add("f32 to b8", castTo<char>(a), std::vector<char>{1, 1, 1, 1, 0, 0, 1, 1, 1, 1}, 0);
    // 256 has a zero low byte, so narrowing to eight bits before the test would give 0 instead of
    // 1.
    const std::vector<int> s = {-1, 0, 256, 7};
    batch.add("s32 to b8", castTo<char>(upload(s)), std::vector<char>{1, 0, 1, 1}, 0);

    const std::vector<float> g = {2.7f, -2.7f, 2.5f, -0.5f};
    const Array<float> b = upload(g);
    // The integer step in the middle must survive fusion: 2.7 becomes 2 and then 2.0, whereas a
    // collapsed pair of casts would return 2.7.
    batch.add("f32 to s32 to f32", castTo<float>(castTo<int>(b)), std::vector<float>{2, -2, 2, 0},
              0);
    batch.add("f32 to s16", castTo<short>(b), std::vector<short>{2, -2, 2, 0}, 0);
    batch.add("f32 to s64", castTo<intl>(b), std::vector<intl>{2, -2, 2, 0}, 0);
    batch.add("f32 to b8 to f32", castTo<float>(castTo<char>(b)), std::vector<float>{1, 1, 1, 1},
              0);

    const std::vector<double> d = {1.0 / 3.0, -2.5};
    batch.add("f64 to c32", castTo<cfloat>(upload(d)),
              std::vector<cfloat>{complexOf<cfloat>(1.0f / 3.0f, 0), complexOf<cfloat>(-2.5, 0)},
              0);
    const std::vector<cfloat> z = {complexOf<cfloat>(0.1f, -7.25f)};
    // Every float is exact as a double, so the round trip must return the input unchanged.
    batch.add("c32 to c64 to c32", castTo<cfloat>(castTo<cdouble>(upload(z))), z, 0);
    batch.run();
}

TEST(JitCastValues, SameTypeSharesBufferAndNode) {
    const Array<float> ready = upload(std::vector<float>{1, 2});
    const Array<float> copy = castTo<float>(ready);
    EXPECT_TRUE(copy.isEvaluated());
    EXPECT_EQ(copy.getBuffer(), ready.getBuffer());

    const Array<float> pending = binaryOp<float, float, ql_add_t>(ready, ready, ready.dims());
    const Array<float> same = castTo<float>(pending);
    EXPECT_FALSE(same.isEvaluated());
    // The same-type cast hands back the pending node itself, without wrapping it in a conversion
    // or evaluating it.
    EXPECT_EQ(same.expressionNode(), pending.expressionNode());

    // A cast of a ready array gives it a buffer leaf that later casts reuse.
    const Array<int> i1 = castTo<int>(ready);
    const Array<double> d1 = castTo<double>(ready);
    const auto *n1 = dynamic_cast<const JIT::UnaryNode *>(i1.expressionNode().get());
    const auto *n2 = dynamic_cast<const JIT::UnaryNode *>(d1.expressionNode().get());
    // A failed dynamic_cast yields null, so the test stops here before the pointers are used.
    ASSERT_TRUE(n1 && n2);
    EXPECT_EQ(n1->child(), n2->child());
    EXPECT_EQ(n1->child(), ready.expressionNode());
    EXPECT_EQ(n1->op(), ql_cast_t);
    EXPECT_EQ(n1->opName(), "convert_int_sat_rtz");  // floating sources saturate
    EXPECT_EQ(n2->typeLetter(), "D");
}
