// Values written into an array of another element type: every road that
// converts on the way in (sequence assignment, general assignment with
// sequences, the class's assignment to a sub-array, a pending expression
// written into a region) stores what ql_cast gives for the same values.
#include "../api_test_util.hpp"

#include <quelor.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace apitest {
namespace {

const ql_dtype kTypes[] = {f32, c32, f64, c64, b8, s32, u32, u8, s64, u64, s16, u16};

bool isComplexCode(ql_dtype t) { return t == c32 || t == c64; }

const char *nameOf(ql_dtype t) {
    switch (t) {
        case f32:
            return "f32";
        case c32:
            return "c32";
        case f64:
            return "f64";
        case c64:
            return "c64";
        case b8:
            return "b8";
        case s32:
            return "s32";
        case u32:
            return "u32";
        case u8:
            return "u8";
        case s64:
            return "s64";
        case u64:
            return "u64";
        case s16:
            return "s16";
        case u16:
            return "u16";
        default:
            return "?";
    }
}

template <typename T>
std::vector<unsigned char> bytesOf(const std::vector<T> &values) {
    std::vector<unsigned char> out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

// The source values of each type: they narrow in some target (negative into
// unsigned, beyond the range, fractions, NaN and the infinities into
// integers and b8, 64-bit values into single precision).
std::vector<unsigned char> sourceBytes(ql_dtype t) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> reals{-2.75,  7.5,      0.25, -0.0, nan,  inf,   -inf,   300.5,
                                    -129.5, 70000.25, 3e9,  -3e9, 1e19, -1e19, 4.5e38, 2e-310};
    switch (t) {
        case f64:
            return bytesOf(reals);
        case f32:
            return bytesOf(std::vector<float>(reals.begin(), reals.end()));
        case c32: {
            std::vector<float> parts;
            for (size_t i = 0; i + 1 < reals.size(); i += 2) {
                parts.push_back(static_cast<float>(reals[i]));
                parts.push_back(static_cast<float>(reals[i + 1]));
            }
            return bytesOf(parts);
        }
        case c64:
            return bytesOf(reals);
        case b8:
            return bytesOf(std::vector<unsigned char>{0, 1, 1, 0, 1});
        case s32:
            return bytesOf(std::vector<int>{-1, -129, 300, 70000, -70000, 16777217,
                                            std::numeric_limits<int>::min(),
                                            std::numeric_limits<int>::max()});
        case u32:
            return bytesOf(
                std::vector<unsigned>{0, 255, 256, 65536 + 7, 2147483648u, 4294967295u, 16777217});
        case u8:
            return bytesOf(std::vector<unsigned char>{0, 1, 127, 128, 200, 255});
        case s64:
            return bytesOf(std::vector<long long>{
                -1, -129, 300, -70000, (1LL << 31) + 5, -(1LL << 33) - 1, (1LL << 53) + 1,
                std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max()});
        case u64:
            return bytesOf(std::vector<unsigned long long>{
                0, 300, (1ULL << 32) + 3, 1ULL << 63, (1ULL << 53) + 1,
                std::numeric_limits<unsigned long long>::max()});
        case s16:
            return bytesOf(std::vector<short>{-1, -129, 300, -32768, 32767, 255});
        case u16:
            return bytesOf(std::vector<unsigned short>{0, 255, 256, 32768, 65535});
        default:
            return {};
    }
}

Handle arrayOfBytes(const std::vector<unsigned char> &bytes, ql_dtype t) {
    const dim_t n = static_cast<dim_t>(bytes.size() / bytesOfType(t));
    Handle h;
    EXPECT_EQ(QL_SUCCESS, ql_create_array(h.out(), bytes.data(), 1, &n, t)) << lastError();
    return h;
}

std::vector<unsigned char> bytesOfArray(ql_array arr, ql_dtype t) {
    std::vector<unsigned char> out(static_cast<size_t>(elementsOf(arr)) * bytesOfType(t));
    EXPECT_EQ(QL_SUCCESS, ql_get_data_ptr(out.data(), arr)) << lastError();
    return out;
}

// A destination of n + 2 elements, all bytes 0x5a, so that an element left
// unwritten or written with a stray byte shows.
Handle destination(ql_dtype t, dim_t n) {
    return arrayOfBytes(std::vector<unsigned char>((n + 2) * bytesOfType(t), 0x5a), t);
}

// The bytes the destination must hold: its first and last elements as they
// were, the converted values between them.
std::vector<unsigned char> expectedBytes(const std::vector<unsigned char> &converted, ql_dtype t) {
    std::vector<unsigned char> want(bytesOfType(t), 0x5a);
    want.insert(want.end(), converted.begin(), converted.end());
    want.insert(want.end(), bytesOfType(t), 0x5a);
    return want;
}

// Each element of a destination of type t as text: bytes compare exactly,
// but a failure names the values.
std::string describe(const std::vector<unsigned char> &bytes, ql_dtype t) {
    std::string out;
    const size_t size = bytesOfType(t);
    for (size_t at = 0; at + size <= bytes.size(); at += size) {
        const unsigned char *p = bytes.data() + at;
        double re = 0, im = 0;
        switch (t) {
            case f32: {
                float v;
                std::memcpy(&v, p, 4);
                re = v;
                break;
            }
            case f64:
                std::memcpy(&re, p, 8);
                break;
            case c32: {
                float v[2];
                std::memcpy(v, p, 8);
                re = v[0];
                im = v[1];
                break;
            }
            case c64: {
                double v[2];
                std::memcpy(v, p, 16);
                re = v[0];
                im = v[1];
                break;
            }
            case b8:
            case u8:
                re = *p;
                break;
            case s32: {
                int v;
                std::memcpy(&v, p, 4);
                re = v;
                break;
            }
            case u32: {
                unsigned v;
                std::memcpy(&v, p, 4);
                re = v;
                break;
            }
            case s64: {
                long long v;
                std::memcpy(&v, p, 8);
                re = static_cast<double>(v);
                break;
            }
            case u64: {
                unsigned long long v;
                std::memcpy(&v, p, 8);
                re = static_cast<double>(v);
                break;
            }
            case s16: {
                short v;
                std::memcpy(&v, p, 2);
                re = v;
                break;
            }
            case u16: {
                unsigned short v;
                std::memcpy(&v, p, 2);
                re = v;
                break;
            }
            default:
                break;
        }
        out += " " + std::to_string(re);
        if (isComplexCode(t)) out += (im < 0 ? "" : "+") + std::to_string(im) + "i";
    }
    return out;
}

// One road: writes rhs into elements 1 .. n of the destination of type to
// held by *lhs (which it may replace); returns the call's code.
struct Road {
    const char *name;
    std::function<ql_err(Handle &lhs, ql_array rhs, dim_t n)> write;
};

const ql_seq regionOf(dim_t n) { return ql_seq{1, static_cast<double>(n), 1}; }

ql_err assignSeq(Handle &lhs, ql_array rhs, dim_t n) {
    const ql_seq region = regionOf(n);
    ql_array out = lhs.get();
    return ql_assign_seq(&out, lhs.get(), 1, &region, rhs);
}

ql_err assignGen(Handle &lhs, ql_array rhs, dim_t n) {
    ql_index_t *indexers = nullptr;
    EXPECT_EQ(QL_SUCCESS, ql_create_indexers(&indexers));
    const ql_seq region = regionOf(n);
    EXPECT_EQ(QL_SUCCESS, ql_set_seq_indexer(indexers, &region, 0, false));
    Handle result;
    const ql_err err = ql_assign_gen(result.out(), lhs.get(), 1, indexers, rhs);
    EXPECT_EQ(QL_SUCCESS, ql_release_indexers(indexers));
    if (err == QL_SUCCESS) *lhs.out() = result.release();
    return err;
}

ql_err classProxy(Handle &lhs, ql_array rhs, dim_t n) {
    ql_array retained = nullptr;
    EXPECT_EQ(QL_SUCCESS, ql_retain_array(&retained, rhs));
    const ql::array source(retained);
    ql::array target(lhs.release());
    ql_err err = QL_SUCCESS;
    try {
        target(ql::seq(1, static_cast<double>(n))) = source;
    } catch (const ql::exception &e) {
        err = e.err();
    }
    ql_array kept = nullptr;
    EXPECT_EQ(QL_SUCCESS, ql_retain_array(&kept, target.get()));
    *lhs.out() = kept;
    return err;
}

// rhs + 0 in rhs's type: the same values, as a pending expression.
Handle plusZero(ql_array rhs, dim_t n) {
    ql_dtype t = f32;
    EXPECT_EQ(QL_SUCCESS, ql_get_type(&t, rhs));
    Handle zero;
    const dim_t dims[] = {n};
    if (isComplexCode(t))
        EXPECT_EQ(QL_SUCCESS, ql_constant_complex(zero.out(), 0, 0, 1, dims, t));
    else
        EXPECT_EQ(QL_SUCCESS, ql_constant(zero.out(), 0, 1, dims, t));
    Handle sum;
    EXPECT_EQ(QL_SUCCESS, ql_add(sum.out(), rhs, zero, false)) << lastError();
    return sum;
}

ql_err pendingExpression(Handle &lhs, ql_array rhs, dim_t n) {
    Handle sum = plusZero(rhs, n);
    return assignSeq(lhs, sum, n);
}

const Road kRoads[] = {
    {"ql_assign_seq", assignSeq},
    {"ql_assign_gen", assignGen},
    {"array_proxy", classProxy},
    {"pending expression", pendingExpression},
};

// The right side of a road as ql_cast sees it: the expression road writes
// rhs + 0, whose values (evaluated, so the cast is the one of a plain array)
// are cast for the expectation too.
Handle castSourceOf(const Road &road, ql_array rhs, dim_t n) {
    if (std::string(road.name) == "pending expression") {
        Handle sum = plusZero(rhs, n);
        EXPECT_EQ(QL_SUCCESS, ql_eval(sum));
        return sum;
    }
    Handle source;
    EXPECT_EQ(QL_SUCCESS, ql_retain_array(source.out(), rhs));
    return source;
}

}  // namespace

// Every ordered pair of the twelve types on every road: a real source goes
// into any real destination and a complex one into a complex destination,
// each element as ql_cast converts it; the other pairs are refused (204)
// and leave the destination as it was.
TEST(AssignConvert, EveryRoadStoresWhatCastGives) {
    for (const ql_dtype from : kTypes) {
        const std::vector<unsigned char> source = sourceBytes(from);
        const dim_t n = static_cast<dim_t>(source.size() / bytesOfType(from));
        Handle rhs = arrayOfBytes(source, from);
        for (const ql_dtype to : kTypes) {
            const bool accepted = isComplexCode(from) == isComplexCode(to);
            for (const Road &road : kRoads) {
                const std::string name =
                    std::string(nameOf(from)) + " into " + nameOf(to) + " by " + road.name;
                Handle lhs = destination(to, n);
                const ql_err err = road.write(lhs, rhs, n);
                const std::vector<unsigned char> got = bytesOfArray(lhs, to);
                if (!accepted) {
                    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, err) << name;
                    EXPECT_EQ(std::vector<unsigned char>(got.size(), 0x5a), got) << name;
                    continue;
                }
                ASSERT_EQ(QL_SUCCESS, err) << name << ": " << lastError();
                Handle castSource = castSourceOf(road, rhs, n);
                Handle cast;
                ASSERT_EQ(QL_SUCCESS, ql_cast(cast.out(), castSource, to)) << name;
                const std::vector<unsigned char> want = expectedBytes(bytesOfArray(cast, to), to);
                EXPECT_EQ(want, got) << name << "\n  cast:  " << describe(want, to)
                                     << "\n  wrote: " << describe(got, to);
            }
        }
    }
}

// ql_cast itself is the contract the roads are held to: the narrowing rules
// at their edges, the same in both libraries.
TEST(AssignConvert, CastNarrowsByItsRules) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> values{-2.75, 7.5, 0.25, nan, inf, -inf, 300.5, -0.0};
    Handle f64s = hostArray<double>(values, {static_cast<dim_t>(values.size())});
    struct Case {
        ql_dtype to;
        std::vector<double> want;
    };
    const Case cases[] = {
        {b8, {1, 1, 1, 1, 1, 1, 1, 0}},
        {u8, {0, 7, 0, 0, 255, 0, 44, 0}},
        {s16, {-2, 7, 0, 0, -1, 0, 300, 0}},
        {u16, {0, 7, 0, 0, 65535, 0, 300, 0}},
        {s32, {-2, 7, 0, 0, 2147483647.0, -2147483648.0, 300, 0}},
        {u32, {0, 7, 0, 0, 4294967295.0, 0, 300, 0}},
    };
    for (const Case &c : cases) {
        Handle cast, back;
        ASSERT_EQ(QL_SUCCESS, ql_cast(cast.out(), f64s, c.to));
        ASSERT_EQ(QL_SUCCESS, ql_cast(back.out(), cast, f64));
        EXPECT_EQ(c.want, readBack<double>(back)) << nameOf(c.to);
    }
}

// Scalars and one-element right sides into b8 follow the same rule as the
// arrays above: a one-element right side stores what ql_cast gives for its
// element (b8 into b8 keeps the byte), and a scalar, truncated toward zero
// first, stores what ql_cast gives for the truncated value. Each road writes
// elements 1 .. 3 of four.
TEST(AssignConvert, ScalarsAndSingleElementsIntoB8) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const dim_t four = 4;
    const ql_seq region{1, 3, 1};
    auto castToB8 = [](ql_array in) {
        Handle cast;
        EXPECT_EQ(QL_SUCCESS, ql_cast(cast.out(), in, b8)) << lastError();
        return readBack<unsigned char>(cast);
    };
    // What one written element must hold, and the whole destination then.
    auto spread = [](unsigned char v) { return std::vector<unsigned char>{0, v, v, v}; };
    auto zeros = [&] {
        Handle h;
        EXPECT_EQ(QL_SUCCESS, ql_constant(h.out(), 0, 1, &four, b8));
        return h;
    };
    for (const double v : {300.0, 2.5, -2.75, 0.9, -0.5, 0.0, -0.0, nan, inf, -inf, 1e30}) {
        const std::string name = "value " + std::to_string(v);
        Handle one = hostArray<double>({v}, {1});
        Handle truncated = hostArray<double>({std::trunc(v)}, {1});
        const unsigned char element = castToB8(one)[0];
        const unsigned char scalar = castToB8(truncated)[0];

        Handle bySeq = zeros();
        ql_array out = bySeq.get();
        ASSERT_EQ(QL_SUCCESS, ql_assign_seq(&out, bySeq.get(), 1, &region, one)) << name;
        EXPECT_EQ(spread(element), readBack<unsigned char>(bySeq)) << name << " by ql_assign_seq";

        Handle byGen = zeros();
        EXPECT_EQ(QL_SUCCESS, assignGen(byGen, one, 3)) << name;
        EXPECT_EQ(spread(element), readBack<unsigned char>(byGen)) << name << " by ql_assign_gen";

        Handle byProxy = zeros();
        EXPECT_EQ(QL_SUCCESS, classProxy(byProxy, one, 3)) << name;
        EXPECT_EQ(spread(element), readBack<unsigned char>(byProxy)) << name << " by array_proxy";

        ql::array target = ql::constant(0, 4, b8);
        target(ql::seq(1, 3)) = v;
        std::vector<unsigned char> got(4);
        target.host(got.data());
        EXPECT_EQ(spread(scalar), got) << name << " by the class's scalar assignment";

        Handle constant;
        ASSERT_EQ(QL_SUCCESS, ql_constant(constant.out(), v, 1, &four, b8)) << name;
        EXPECT_EQ(std::vector<unsigned char>(4, scalar), readBack<unsigned char>(constant))
            << name << " by ql_constant";

        Handle cond = arrayOfBytes({1, 0, 0, 0}, b8);
        Handle selected;
        ASSERT_EQ(QL_SUCCESS, ql_select_scalar_r(selected.out(), cond, zeros(), v)) << name;
        EXPECT_EQ(spread(scalar), readBack<unsigned char>(selected)) << name << " by ql_select";
    }
    // b8 right sides keep their bytes, whatever their number of elements, as
    // ql_cast of b8 into b8 does.
    for (const std::vector<unsigned char> &bytes :
         {std::vector<unsigned char>{2}, std::vector<unsigned char>{2, 3, 200}}) {
        const std::string name = std::to_string(bytes.size()) + "-element b8 right side";
        Handle rhs = arrayOfBytes(bytes, b8);
        ASSERT_EQ(bytes, castToB8(rhs)) << name;
        const std::vector<unsigned char> want =
            bytes.size() == 1 ? spread(bytes[0])
                              : std::vector<unsigned char>{0, bytes[0], bytes[1], bytes[2]};
        // The roads that take the right side as it is (the pending one adds
        // to it).
        for (const Road &road : {kRoads[0], kRoads[1], kRoads[2]}) {
            Handle lhs = zeros();
            ASSERT_EQ(QL_SUCCESS, road.write(lhs, rhs, 3)) << name << " by " << road.name;
            EXPECT_EQ(want, readBack<unsigned char>(lhs)) << name << " by " << road.name;
        }
    }
}

}  // namespace apitest
