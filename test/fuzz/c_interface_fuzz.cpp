// Fuzz target over the function interface of one backend library. The input
// bytes decode to a sequence of calls on a few array slots; a small model of
// each slot (its extents and element type) predicts what every call must
// give: success or the code of its refusal, and the extents and type of what
// it returns. A call that crashes, trips a sanitizer or does not give what
// the model predicts ends the run. After each input every handle and device
// pointer is given back, and the device cache must hold what it held before.
//
// The number of calls made is printed at exit.
#include <ql/arith.h>
#include <ql/array.h>
#include <ql/data.h>
#include <ql/device.h>
#include <ql/exception.h>
#include <ql/memory.h>
#include <ql/reduce.h>
#include <ql/shape.h>
#include <ql/signal.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSlots = 4;
// Calls whose arrays would hold more bytes than this are not made: the
// target probes the checks, not the memory of the machine.
constexpr dim_t kMaxBytes = dim_t(1) << 20;
// Results of at least this many elements (a TiB of bytes and more) are
// beyond the memory of any device the target runs on.
constexpr dim_t kNoDeviceHolds = dim_t(1) << 38;

unsigned long long callCount = 0;

// The bytes of the input, read front to back; zeros once they run out.
class Input {
  public:
    Input(const uint8_t *data, size_t size) : data_(data), left_(size) {}
    bool empty() const { return left_ == 0; }
    uint8_t byte() {
        if (left_ == 0) return 0;
        --left_;
        return *data_++;
    }

  private:
    const uint8_t *data_;
    size_t left_;
};

struct Slot {
    ql_array handle = nullptr;
    dim_t dims[4] = {0, 0, 0, 0};
    int type = 0;
    // This slot's array object took a user lock: it is cleared before the
    // handle goes (a lock kept after the release is the caller's to clear).
    bool locked = false;
};

bool validType(int type) { return type >= 0 && type < 12; }

size_t elementSize(int type) {
    static const size_t kSize[12] = {4, 8, 8, 16, 1, 4, 4, 1, 8, 8, 2, 2};
    return kSize[type];
}

bool isComplex(int type) { return type == c32 || type == c64; }
bool isFloating(int type) { return type == f32 || type == f64 || isComplex(type); }

// The element count; LLONG_MAX where the product overflows.
dim_t elementsOf(const dim_t d[4]) {
    for (int i = 0; i < 4; i++)
        if (d[i] == 0) return 0;
    dim_t n = 1;
    for (int i = 0; i < 4; i++)
        if (__builtin_mul_overflow(n, d[i], &n)) return LLONG_MAX;
    return n;
}

// Mostly small extents; now and then one that is empty, negative or huge.
dim_t extent(Input &in) {
    static const dim_t kExtents[16] = {
        1, 2, 3, 4, 5, 6, 8, 13, 1, 2, 3, 0, -1, dim_t(1) << 31, dim_t(1) << 40, LLONG_MAX};
    return kExtents[in.byte() % 16];
}

// Mostly one of the twelve; now and then a value no C caller should pass.
int elementType(Input &in) {
    const uint8_t b = in.byte();
    if (b < 232) return b % 12;
    static const int kOdd[8] = {12, 13, 16, 255, -1, INT_MAX, INT_MIN, 1000};
    return kOdd[b % 8];
}

// What a shape is: its running products (the strides and, last, the element
// count) and its byte count fit, or not.
enum class Shape { Negative, Zero, Overflows, TooBig, Fits };

Shape classify(const dim_t d[4], size_t elementBytes) {
    for (int i = 0; i < 4; i++)
        if (d[i] < 0) return Shape::Negative;
    dim_t product = 1;
    for (int i = 0; i < 4; i++)
        if (__builtin_mul_overflow(product, d[i], &product)) return Shape::Overflows;
    dim_t bytes = 0;
    if (__builtin_mul_overflow(product, dim_t(elementBytes), &bytes)) return Shape::Overflows;
    for (int i = 0; i < 4; i++)
        if (d[i] == 0) return Shape::Zero;
    return bytes > kMaxBytes ? Shape::TooBig : Shape::Fits;
}

[[noreturn]] void mismatch(const char *call, const std::string &what) {
    char *text = nullptr;
    dim_t length = 0;
    ql_get_last_error(&text, &length);
    std::fprintf(stderr, "fuzz: %s: %s\nlast error: %s\n", call, what.c_str(),
                 text ? text : "(none)");
    ql_free_host(text);
    std::abort();
}

ql_err counted(ql_err code) {
    ++callCount;
    return code;
}

void expectCode(const char *call, ql_err got, ql_err want) {
    if (got != want)
        mismatch(call, "gave " + std::to_string(got) + ", the model says " + std::to_string(want));
}

// Reads back what the library says about a handle and compares it with the
// model.
void expectShape(const char *call, ql_array arr, const dim_t want[4], int type) {
    dim_t d[4] = {-7, -7, -7, -7};
    expectCode(call, counted(ql_get_dims(&d[0], &d[1], &d[2], &d[3], arr)), QL_SUCCESS);
    for (int i = 0; i < 4; i++)
        if (d[i] != want[i])
            mismatch(call, "extent " + std::to_string(i) + " is " + std::to_string(d[i]) +
                               ", the model says " + std::to_string(want[i]));
    if (type < 0) return;
    ql_dtype got = f32;
    expectCode(call, counted(ql_get_type(&got, arr)), QL_SUCCESS);
    if (static_cast<int>(got) != type)
        mismatch(call, "type " + std::to_string(got) + ", the model says " + std::to_string(type));
}

// Host data for an array of n elements of type: small values, so that sums
// of integers stay far from overflowing.
std::vector<unsigned char> hostData(dim_t n, int type) {
    std::vector<unsigned char> out(static_cast<size_t>(n) * elementSize(type));
    for (dim_t i = 0; i < n; i++) {
        unsigned char *at = out.data() + static_cast<size_t>(i) * elementSize(type);
        const int v = static_cast<int>(i % 7);
        switch (type) {
            case f32:
            case c32: {
                const float f = float(v);
                std::memcpy(at, &f, 4);
                break;
            }
            case f64:
            case c64: {
                const double f = v;
                std::memcpy(at, &f, 8);
                break;
            }
            default:
                std::memcpy(at, &v, 1);
                break;  // little-endian low byte
        }
    }
    return out;
}

class Session {
  public:
    ~Session() {
        for (Slot &s : slots) release(s);
        for (void *ptr : devicePointers)
            expectCode("ql_free_device", counted(ql_free_device(ptr)), QL_SUCCESS);
    }

    void step(Input &in) {
        const uint8_t op = in.byte();
        Slot &a = slots[in.byte() % kSlots];
        Slot &b = slots[in.byte() % kSlots];
        if (tracing()) trace(op % 19, a, b);
        switch (op % 19) {
            case 0:
                createArray(in, a);
                break;
            case 1:
                createHandle(in, a);
                break;
            case 2:
                release(a);
                break;
            case 3:
                share(in, a, b);
                break;
            case 4:
                binary(in, a, b);
                break;
            case 5:
                unary(in, a, b);
                break;
            case 6:
                cast(in, a, b);
                break;
            case 7:
                read(a);
                break;
            case 8:
                write(in, a);
                break;
            case 9:
                moddims(in, a, b);
                break;
            case 10:
                sum(in, a, b);
                break;
            case 11:
                lock(in, a);
                break;
            case 12:
                eval(a);
                break;
            case 13:
                createStrided(in, a);
                break;
            case 14:
                constant(in, a);
                break;
            case 15:
                nullArguments(in, a);
                break;
            case 16:
                composed(in, a, b);
                break;
            case 17:
                transform(in, a, b);
                break;
            default:
                query(a);
                break;
        }
    }

  private:
    Slot slots[kSlots];
    std::vector<void *> devicePointers;

    // With QL_FUZZ_TRACE set, each step is printed with the slots it works
    // on: the call sequence an input decodes to, for minimising a finding.
    static bool tracing() {
        static const bool on = std::getenv("QL_FUZZ_TRACE") != nullptr;
        return on;
    }

    void trace(int op, const Slot &a, const Slot &b) const {
        static const char *kSteps[19] = {"create",
                                         "handle",
                                         "release",
                                         "retain/copy",
                                         "add/mul/eq",
                                         "abs/sin/sqrt",
                                         "cast",
                                         "read",
                                         "write",
                                         "moddims",
                                         "sum",
                                         "lock/unlock/device pointer",
                                         "eval",
                                         "strided",
                                         "constant",
                                         "null arguments",
                                         "pow2/not/factorial",
                                         "fft",
                                         "query"};
        auto describe = [this](const Slot &s) {
            std::string text = "slot " + std::to_string(&s - slots);
            if (!s.handle) return text + " (empty)";
            text += " (" + std::to_string(s.dims[0]);
            for (int i = 1; i < 4; i++) text += "x" + std::to_string(s.dims[i]);
            return text + ", type " + std::to_string(s.type) + (s.locked ? ", locked)" : ")");
        };
        std::fprintf(stderr, "fuzz step: %s on %s, %s\n", kSteps[op], describe(a).c_str(),
                     describe(b).c_str());
    }

    static void take(Slot &s, ql_array handle, const dim_t d[4], int type) {
        s.locked = false;
        s.handle = handle;
        std::memcpy(s.dims, d, sizeof(s.dims));
        s.type = type;
    }

    void release(Slot &s) {
        if (!s.handle) return;
        if (s.locked) expectCode("ql_unlock_array", counted(ql_unlock_array(s.handle)), QL_SUCCESS);
        expectCode("ql_release_array", counted(ql_release_array(s.handle)), QL_SUCCESS);
        s.handle = nullptr;
    }

    // A shape of up to four extents from the input; ndims now and then
    // outside 1 to 4.
    static unsigned shape(Input &in, dim_t given[5], dim_t d[4]) {
        const uint8_t b = in.byte();
        const unsigned ndims = b % 16 == 15 ? 0 : b % 16 == 14 ? 5 : 1 + b % 4;
        for (int i = 0; i < 5; i++) given[i] = extent(in);
        for (int i = 0; i < 4; i++) d[i] = i < int(ndims) ? given[i] : 1;
        return ndims;
    }

    // What a creation from extents that must be positive gives: ndims from 1
    // to 4 and every extent at least 1, then the type, then the size. False
    // for a shape too large to make.
    static bool creationCode(unsigned ndims, const dim_t d[4], int type, ql_err &want) {
        bool positive = true;
        for (int i = 0; i < 4; i++) positive = positive && d[i] >= 1;
        want = QL_SUCCESS;
        if (ndims < 1 || ndims > 4 || !positive)
            want = QL_ERR_INVALID_SIZE;
        else if (!validType(type))
            want = QL_ERR_UNSUPPORTED_TYPE;
        else if (classify(d, elementSize(type)) == Shape::Overflows)
            want = QL_ERR_INVALID_SIZE;
        else if (classify(d, elementSize(type)) == Shape::TooBig)
            return false;
        return true;
    }

    void createArray(Input &in, Slot &s) {
        dim_t given[5], d[4];
        const unsigned ndims = shape(in, given, d);
        const int type = elementType(in);
        ql_err want = QL_SUCCESS;
        if (!creationCode(ndims, d, type, want)) return;
        const std::vector<unsigned char> data =
            want == QL_SUCCESS ? hostData(elementsOf(d), type) : std::vector<unsigned char>(16);
        release(s);
        ql_array out = nullptr;
        expectCode(
            "ql_create_array",
            counted(ql_create_array(&out, data.data(), ndims, given, static_cast<ql_dtype>(type))),
            want);
        if (want == QL_SUCCESS) take(s, out, d, type);
    }

    void createHandle(Input &in, Slot &s) {
        dim_t given[5], d[4];
        unsigned ndims = shape(in, given, d);
        // dims[0] is read even for ndims 0.
        if (ndims == 0) d[0] = given[0];
        const int type = elementType(in);
        ql_err want = QL_SUCCESS;
        const Shape kind = classify(d, validType(type) ? elementSize(type) : 1);
        if (ndims > 4 || kind == Shape::Negative)
            want = QL_ERR_INVALID_SIZE;
        else if (!validType(type))
            want = QL_ERR_UNSUPPORTED_TYPE;
        else if (kind == Shape::Overflows)
            want = QL_ERR_INVALID_SIZE;
        else if (kind == Shape::TooBig)
            return;
        release(s);
        ql_array out = nullptr;
        expectCode("ql_create_handle",
                   counted(ql_create_handle(&out, ndims, given, static_cast<ql_dtype>(type))),
                   want);
        if (want != QL_SUCCESS) return;
        take(s, out, d, type);
        expectShape("ql_create_handle", out, d, type);
        // Uninitialised elements would make sums of integers overflow.
        const std::vector<unsigned char> data = hostData(elementsOf(d), type);
        expectCode("ql_write_array", counted(ql_write_array(out, data.data(), data.size(), qlHost)),
                   QL_SUCCESS);
    }

    void createStrided(Input &in, Slot &s) {
        const uint8_t b = in.byte();
        const unsigned ndims = b % 16 == 15 ? 0 : b % 16 == 14 ? 5 : 1 + b % 4;
        dim_t dims[4], strides[4];
        static const dim_t kStrides[8] = {1, 2, 3, 7, 16, 0, -2, dim_t(1) << 40};
        for (int i = 0; i < 4; i++) dims[i] = extent(in);
        for (int i = 0; i < 4; i++) strides[i] = kStrides[in.byte() % 8];
        if (in.byte() % 4 != 0) strides[0] = 1;
        // Dense strides now and then, so the layout is often valid.
        if (in.byte() % 2 == 0)
            for (int i = 1; i < 4; i++)
                strides[i] =
                    strides[i - 1] * (dims[i - 1] > 0 && dims[i - 1] < 64 ? dims[i - 1] : 1);
        const dim_t offset = in.byte() % 8 == 7 ? -1 : in.byte() % 4;
        const int type = elementType(in);

        ql_err want = QL_SUCCESS;
        dim_t reach = 0;  // elements the layout reads from data
        const unsigned n = ndims < 4 ? ndims : 4;
        if (offset < 0 || ndims < 1 || ndims > 4 || strides[0] != 1) want = QL_ERR_INVALID_ARGUMENT;
        for (unsigned i = 1; i < n && want == QL_SUCCESS; i++)
            if (strides[i] <= 0) want = QL_ERR_INVALID_ARGUMENT;
        for (unsigned i = 0; i < n && want == QL_SUCCESS; i++)
            if (dims[i] < 0) want = QL_ERR_INVALID_ARGUMENT;
        dim_t d[4] = {1, 1, 1, 1};
        if (want == QL_SUCCESS) {
            for (unsigned i = 0; i < n; i++) d[i] = dims[i];
            // The element count, the reach and the stride past ndims must fit.
            bool fits = true;
            dim_t count = 1, last = offset, next = 0, step = 0;
            for (unsigned i = 0; i < n; i++)
                fits = fits && !__builtin_mul_overflow(count, d[i], &count);
            if (elementsOf(d) > 0)
                for (unsigned i = 0; i < n; i++)
                    fits = fits && !__builtin_mul_overflow(d[i] - 1, strides[i], &step) &&
                           !__builtin_add_overflow(last, step, &last);
            if (n < 4) fits = fits && !__builtin_mul_overflow(strides[n - 1], d[n - 1], &next);
            const size_t size = validType(type) ? elementSize(type) : 1;
            fits = fits && !__builtin_add_overflow(last, dim_t(1), &reach) &&
                   reach <= LLONG_MAX / dim_t(size) && count <= LLONG_MAX / dim_t(size);
            if (!fits)
                want = QL_ERR_INVALID_ARGUMENT;
            else if (!validType(type))
                want = QL_ERR_UNSUPPORTED_TYPE;
            else if (reach * dim_t(size) > kMaxBytes)
                return;
            if (elementsOf(d) == 0) reach = 0;
        }
        const std::vector<unsigned char> data = want == QL_SUCCESS
                                                    ? hostData(reach > 0 ? reach : 1, type)
                                                    : std::vector<unsigned char>(16);
        release(s);
        ql_array out = nullptr;
        expectCode("ql_create_strided_array",
                   counted(ql_create_strided_array(&out, data.data(), offset, ndims, dims, strides,
                                                   static_cast<ql_dtype>(type), qlHost)),
                   want);
        if (want != QL_SUCCESS) return;
        take(s, out, d, type);
        expectShape("ql_create_strided_array", out, d, type);
    }

    void constant(Input &in, Slot &s) {
        dim_t given[5], d[4];
        const unsigned ndims = shape(in, given, d);
        const int type = elementType(in);
        ql_err want = QL_SUCCESS;
        if (!creationCode(ndims, d, type, want)) return;
        release(s);
        ql_array out = nullptr;
        expectCode(
            "ql_constant",
            counted(ql_constant(&out, in.byte() % 5, ndims, given, static_cast<ql_dtype>(type))),
            want);
        if (want == QL_SUCCESS) take(s, out, d, type);
    }

    // A second handle to a's data (retain) or a copy of it, into b.
    void share(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        const bool copy = in.byte() % 2;
        ql_array out = nullptr;
        expectCode(copy ? "ql_copy_array" : "ql_retain_array",
                   counted(copy ? ql_copy_array(&out, a.handle) : ql_retain_array(&out, a.handle)),
                   QL_SUCCESS);
        const Slot source = a;
        release(b);
        take(b, out, source.dims, source.type);
        expectShape("ql_retain_array", out, source.dims, source.type);
    }

    void binary(Input &in, Slot &a, Slot &b) {
        if (!a.handle || !b.handle) return;
        const uint8_t which = in.byte() % 3;
        const bool batch = in.byte() % 2;
        dim_t d[4];
        bool ok = true;
        for (int i = 0; i < 4; i++) {
            const dim_t l = a.dims[i], r = b.dims[i];
            if (l == r)
                d[i] = l;
            else if (!batch || (l != 1 && r != 1))
                ok = false;
            else
                d[i] = l == 1 ? r : l;
            if (batch && (l == 0 || r == 0) && (l == r || l == 1 || r == 1)) d[i] = 0;
        }
        if (ok && classify(d, 1) == Shape::Overflows) ok = false;
        // A broadcast of a column and a row can be far larger than either.
        if (ok && classify(d, 16) == Shape::TooBig) return;
        ql_array out = nullptr;
        static const char *kNames[3] = {"ql_add", "ql_mul", "ql_eq"};
        const ql_err got = counted(which == 0   ? ql_add(&out, a.handle, b.handle, batch)
                                   : which == 1 ? ql_mul(&out, a.handle, b.handle, batch)
                                                : ql_eq(&out, a.handle, b.handle, batch));
        expectCode(kNames[which], got, ok ? QL_SUCCESS : QL_ERR_INVALID_SIZE);
        if (!ok) return;
        int type = -1;
        if (which == 2)
            type = b8;
        else if (a.type == b.type && a.type != b8)
            type = a.type;
        expectShape(kNames[which], out, d, type);
        ql_dtype got_type = f32;
        ql_get_type(&got_type, out);
        Slot &target = slots[in.byte() % kSlots];
        release(target);
        take(target, out, d, static_cast<int>(got_type));
    }

    void unary(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        const uint8_t which = in.byte() % 3;
        ql_array out = nullptr;
        static const char *kNames[3] = {"ql_abs", "ql_sin", "ql_sqrt"};
        const ql_err got = counted(which == 0   ? ql_abs(&out, a.handle)
                                   : which == 1 ? ql_sin(&out, a.handle)
                                                : ql_sqrt(&out, a.handle));
        adoptResult(kNames[which], got, out, a.dims, b);
    }

    // The number of dimensions the library counts: none without elements,
    // else up to the last extent above 1.
    static int ndimsOf(const dim_t d[4]) {
        if (elementsOf(d) == 0) return 0;
        for (int i = 3; i > 0; i--)
            if (d[i] > 1) return i + 1;
        return 1;
    }

    static bool onOpenCL() {
        ql_backend backend = QL_BACKEND_DEFAULT;
        ql_get_active_backend(&backend);
        return backend == QL_BACKEND_OPENCL;
    }

    // The lengths the OpenCL library transforms (factors 2, 3 and 5).
    static bool supportedLength(dim_t n) {
        for (dim_t p : {2, 3, 5})
            while (n > 1 && n % p == 0) n /= p;
        return n <= 1;
    }

    // One of the eighteen transforms of a's array (the input's own lengths),
    // into b; the in-place forms change a.
    void transform(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        const uint8_t which = in.byte();
        const int rank = 1 + which % 3;
        const int form = (which / 3) % 6;  // fft, ifft, in place, inverse in place, r2c, c2r
        const bool odd = (which / 18) % 2 == 1;
        static const char *kNames[6][3] = {
            {"ql_fft", "ql_fft2", "ql_fft3"},
            {"ql_ifft", "ql_ifft2", "ql_ifft3"},
            {"ql_fft_inplace", "ql_fft2_inplace", "ql_fft3_inplace"},
            {"ql_ifft_inplace", "ql_ifft2_inplace", "ql_ifft3_inplace"},
            {"ql_fft_r2c", "ql_fft2_r2c", "ql_fft3_r2c"},
            {"ql_fft_c2r", "ql_fft2_c2r", "ql_fft3_c2r"}};
        const char *name = kNames[form][rank - 1];
        const bool real = a.type == f32 || a.type == f64;
        const bool accepted = form < 2                ? isFloating(a.type)
                              : form < 4 || form == 5 ? isComplex(a.type)
                                                      : real;
        dim_t d[4] = {a.dims[0], a.dims[1], a.dims[2], a.dims[3]};
        if (form == 4) d[0] = a.dims[0] / 2 + 1;
        if (form == 5) d[0] = 2 * a.dims[0] + (odd ? 1 : 0) - 2;
        // The lengths checked are the transformed ones (for c2r the output's).
        const dim_t *lengths = form == 5 ? d : a.dims;
        ql_err want = QL_SUCCESS;
        if (ndimsOf(a.dims) < rank)
            want = QL_ERR_INVALID_SIZE;
        else if (!accepted)
            want = QL_ERR_UNSUPPORTED_TYPE;
        else if (onOpenCL() && elementsOf(d) > 0)
            for (int i = 0; i < rank; i++)
                if (!supportedLength(lengths[i])) want = QL_ERR_INVALID_ARGUMENT;
        const double factor = 1.0 / double(1 + in.byte() % 4);
        ql_array out = nullptr;
        ql_err got;
        switch (form) {
            case 0:
                got = rank == 1   ? ql_fft(&out, a.handle, factor, 0)
                      : rank == 2 ? ql_fft2(&out, a.handle, factor, 0, 0)
                                  : ql_fft3(&out, a.handle, factor, 0, 0, 0);
                break;
            case 1:
                got = rank == 1   ? ql_ifft(&out, a.handle, factor, 0)
                      : rank == 2 ? ql_ifft2(&out, a.handle, factor, 0, 0)
                                  : ql_ifft3(&out, a.handle, factor, 0, 0, 0);
                break;
            case 2:
                got = rank == 1   ? ql_fft_inplace(a.handle, factor)
                      : rank == 2 ? ql_fft2_inplace(a.handle, factor)
                                  : ql_fft3_inplace(a.handle, factor);
                break;
            case 3:
                got = rank == 1   ? ql_ifft_inplace(a.handle, factor)
                      : rank == 2 ? ql_ifft2_inplace(a.handle, factor)
                                  : ql_ifft3_inplace(a.handle, factor);
                break;
            case 4:
                got = rank == 1   ? ql_fft_r2c(&out, a.handle, factor, 0)
                      : rank == 2 ? ql_fft2_r2c(&out, a.handle, factor, 0, 0)
                                  : ql_fft3_r2c(&out, a.handle, factor, 0, 0, 0);
                break;
            default:
                got = rank == 1   ? ql_fft_c2r(&out, a.handle, factor, odd)
                      : rank == 2 ? ql_fft2_c2r(&out, a.handle, factor, odd)
                                  : ql_fft3_c2r(&out, a.handle, factor, odd);
                break;
        }
        expectCode(name, counted(got), want);
        if (want != QL_SUCCESS) return;
        if (form == 2 || form == 3) {
            expectShape(name, a.handle, a.dims, a.type);
            return;
        }
        int type = a.type == f32 || a.type == c32 ? c32 : c64;
        if (form == 5) type = a.type == c32 ? f32 : f64;
        expectShape(name, out, d, type);
        release(b);
        take(b, out, d, type);
    }

    // ql_pow2, ql_not, ql_factorial: their temporaries come and go inside.
    void composed(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        const uint8_t which = in.byte() % 3;
        ql_array out = nullptr;
        static const char *kNames[3] = {"ql_pow2", "ql_not", "ql_factorial"};
        const ql_err got = counted(which == 0   ? ql_pow2(&out, a.handle)
                                   : which == 1 ? ql_not(&out, a.handle)
                                                : ql_factorial(&out, a.handle));
        adoptResult(kNames[which], got, out, a.dims, b);
    }

    // A result whose acceptance depends on type rules the model leaves out:
    // success or a refusal of the operand's type (some functions refuse it as
    // an invalid argument), and on success the operand's extents.
    void adoptResult(const char *call, ql_err got, ql_array out, const dim_t dims[4], Slot &into) {
        if (got != QL_SUCCESS && got != QL_ERR_UNSUPPORTED_TYPE && got != QL_ERR_NOT_SUPPORTED &&
            got != QL_ERR_INVALID_ARGUMENT)
            mismatch(call, "gave " + std::to_string(got));
        if (got != QL_SUCCESS) return;
        expectShape(call, out, dims, -1);
        ql_dtype type = f32;
        ql_get_type(&type, out);
        const Slot keep{nullptr, {dims[0], dims[1], dims[2], dims[3]}, 0};
        release(into);
        take(into, out, keep.dims, static_cast<int>(type));
    }

    void cast(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        const int type = elementType(in);
        ql_array out = nullptr;
        const ql_err got = counted(ql_cast(&out, a.handle, static_cast<ql_dtype>(type)));
        if (!validType(type)) return expectCode("ql_cast", got, QL_ERR_UNSUPPORTED_TYPE);
        // Complex to real is a choice of the type rules.
        if (isComplex(a.type) && !isComplex(type) && got != QL_SUCCESS) return;
        expectCode("ql_cast", got, QL_SUCCESS);
        expectShape("ql_cast", out, a.dims, type);
        const Slot source = a;
        release(b);
        take(b, out, source.dims, type);
    }

    void read(Slot &s) {
        if (!s.handle) return;
        std::vector<unsigned char> data(
            static_cast<size_t>(elementsOf(s.dims)) * elementSize(s.type) + 1);
        expectCode("ql_get_data_ptr", counted(ql_get_data_ptr(data.data(), s.handle)), QL_SUCCESS);
    }

    void write(Input &in, Slot &s) {
        if (!s.handle) return;
        const size_t exact = static_cast<size_t>(elementsOf(s.dims)) * elementSize(s.type);
        const uint8_t b = in.byte() % 4;
        // Fewer bytes, all of them, or more than the array holds.
        const size_t bytes = b == 0 ? exact / 2 : b == 3 ? exact + elementSize(s.type) : exact;
        const std::vector<unsigned char> data =
            hostData(static_cast<dim_t>(bytes / elementSize(s.type)) + 1, s.type);
        const ql_err want = bytes <= room(s) ? QL_SUCCESS : QL_ERR_INVALID_ARGUMENT;
        expectCode("ql_write_array", counted(ql_write_array(s.handle, data.data(), bytes, qlHost)),
                   want);
    }

    // The bytes a write from the first element may cover: the elements, or
    // for a strided array (one that owns its buffer) the stretch of buffer
    // from its first to its last element, which gaps make longer and
    // overlapping lines shorter.
    static size_t room(const Slot &s) {
        const dim_t n = elementsOf(s.dims);
        bool linear = true;
        expectCode("ql_is_linear", counted(ql_is_linear(&linear, s.handle)), QL_SUCCESS);
        if (linear || n == 0) return static_cast<size_t>(n) * elementSize(s.type);
        dim_t st[4];
        expectCode("ql_get_strides",
                   counted(ql_get_strides(&st[0], &st[1], &st[2], &st[3], s.handle)), QL_SUCCESS);
        dim_t last = 0;
        for (int i = 0; i < 4; i++) last += (s.dims[i] - 1) * st[i];
        return static_cast<size_t>(last + 1) * elementSize(s.type);
    }

    void moddims(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        dim_t given[5], d[4];
        unsigned ndims = shape(in, given, d);
        // Often the same elements in another arrangement.
        if (in.byte() % 2 == 0 && ndims >= 1) {
            ndims = 2;
            given[0] = d[0] = elementsOf(a.dims);
            given[1] = d[1] = 1;
            d[2] = d[3] = 1;
        }
        ql_err want = QL_SUCCESS;
        if (ndims < 1)
            want = QL_ERR_INVALID_ARGUMENT;
        else if (classify(d, 1) == Shape::Negative || classify(d, 1) == Shape::Overflows)
            want = QL_ERR_INVALID_SIZE;
        else if (elementsOf(d) != elementsOf(a.dims))
            want = QL_ERR_INVALID_SIZE;
        ql_array out = nullptr;
        expectCode("ql_moddims", counted(ql_moddims(&out, a.handle, ndims, given)), want);
        if (want != QL_SUCCESS) return;
        expectShape("ql_moddims", out, d, a.type);
        const Slot source = a;
        release(b);
        take(b, out, d, source.type);
    }

    void sum(Input &in, Slot &a, Slot &b) {
        // Sums of floating types only: the stand-in's reductions run on the
        // host, where an integer sum that overflows would be undefined.
        if (!a.handle || !isFloating(a.type)) return;
        const int dim = int(in.byte() % 6) - 1;
        // One line of sums per line of the input; along an empty dimension
        // every line is empty and sums to zero, so the result can hold far
        // more elements than the input: 0 x 2^40 sums to 2^40 zeros. Such a
        // result is made only where no device can hold it, and must then be
        // refused as out of memory. Extents after an empty one are not
        // bound by the input's element count: the result's count can
        // overflow (refused as too large), or its byte count (no memory).
        dim_t d[4];
        std::memcpy(d, a.dims, sizeof(d));
        Shape kind = Shape::Fits;
        if (dim >= 0 && dim <= 3) {
            d[dim] = 1;
            dim_t count = 1, bytes = 0;
            bool overflows = false;
            for (int i = 0; i < 4; i++)
                overflows = overflows || __builtin_mul_overflow(count, d[i], &count);
            if (overflows)
                kind = Shape::Overflows;
            else if (__builtin_mul_overflow(count, dim_t(elementSize(a.type)), &bytes) ||
                     bytes > kMaxBytes)
                kind = Shape::TooBig;
            if (kind == Shape::TooBig && count < kNoDeviceHolds) return;
        }
        ql_array out = nullptr;
        const ql_err got = counted(ql_sum(&out, a.handle, dim));
        if (dim < 0 || dim > 3) return expectCode("ql_sum", got, QL_ERR_INVALID_ARGUMENT);
        if (kind == Shape::TooBig) return expectCode("ql_sum", got, QL_ERR_OUT_OF_MEMORY);
        if (kind == Shape::Overflows) return expectCode("ql_sum", got, QL_ERR_INVALID_SIZE);
        expectCode("ql_sum", got, QL_SUCCESS);
        expectShape("ql_sum", out, d, -1);
        ql_dtype type = f32;
        ql_get_type(&type, out);
        release(b);
        take(b, out, d, static_cast<int>(type));
    }

    void lock(Input &in, Slot &s) {
        if (!s.handle) return;
        switch (in.byte() % 3) {
            case 0:
                expectCode("ql_lock_array", counted(ql_lock_array(s.handle)), QL_SUCCESS);
                s.locked = true;
                break;
            case 1:
                expectCode("ql_unlock_array", counted(ql_unlock_array(s.handle)), QL_SUCCESS);
                break;
            default: {
                void *ptr = nullptr;
                expectCode("ql_get_device_ptr", counted(ql_get_device_ptr(&ptr, s.handle)),
                           QL_SUCCESS);
                if (ptr) devicePointers.push_back(ptr);
                break;
            }
        }
    }

    void eval(Slot &s) {
        if (!s.handle) return;
        expectCode("ql_eval", counted(ql_eval(s.handle)), QL_SUCCESS);
    }

    void nullArguments(Input &in, Slot &s) {
        const dim_t d[1] = {2};
        switch (in.byte() % 4) {
            case 0:
                expectCode("ql_create_array", counted(ql_create_array(nullptr, d, 1, d, f32)),
                           QL_ERR_INVALID_ARGUMENT);
                break;
            case 1:
                expectCode("ql_create_handle", counted(ql_create_handle(nullptr, 1, d, f32)),
                           QL_ERR_INVALID_ARGUMENT);
                break;
            case 2: {
                ql_array out = nullptr;
                expectCode("ql_copy_array", counted(ql_copy_array(&out, nullptr)),
                           QL_ERR_INVALID_ARRAY);
                break;
            }
            default:
                if (s.handle)
                    expectCode("ql_get_data_ptr", counted(ql_get_data_ptr(nullptr, s.handle)),
                               elementsOf(s.dims) == 0 ? QL_SUCCESS : QL_ERR_INVALID_ARGUMENT);
                break;
        }
    }

    void query(Slot &s) {
        if (!s.handle) return;
        expectShape("ql_get_dims", s.handle, s.dims, s.type);
        dim_t n = -1;
        expectCode("ql_get_elements", counted(ql_get_elements(&n, s.handle)), QL_SUCCESS);
        if (n != elementsOf(s.dims)) mismatch("ql_get_elements", std::to_string(n));
        bool empty = false;
        expectCode("ql_is_empty", counted(ql_is_empty(&empty, s.handle)), QL_SUCCESS);
        if (empty != (n == 0)) mismatch("ql_is_empty", empty ? "true" : "false");
    }
};

struct Usage {
    size_t allocBytes = 0, allocBuffers = 0, lockBytes = 0, lockBuffers = 0;
};

Usage usage() {
    Usage u;
    expectCode(
        "ql_device_mem_info",
        counted(ql_device_mem_info(&u.allocBytes, &u.allocBuffers, &u.lockBytes, &u.lockBuffers)),
        QL_SUCCESS);
    return u;
}

Usage baseline;

void printCalls() {
    std::fprintf(stderr, "fuzz: %llu calls of the function interface\n", callCount);
}

}  // namespace

// The OpenCL library keeps its built-in devices, contexts and queues (and
// PoCL what it made for them) until the process ends, on purpose: they are
// never released, so the leak check at exit is told about them. Leaks within
// an input are still reported.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:opencl::DeviceManager::DeviceManager\n"
           "leak:libpocl.so\n";
}

// The CUDA stand-in runs the threads of a block on fibers. With the check of
// stack use after return (on by default in clang 15), each fiber that starts
// gets a fake stack of its own for its frames, mapped and unmapped again: a
// sum of 13^4 elements then takes 20 s instead of 2. The check is left off.
extern "C" const char *__asan_default_options() { return "detect_stack_use_after_return=0"; }

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (ql_init() != QL_SUCCESS) {
        std::fprintf(stderr, "fuzz: the library did not initialise\n");
        std::abort();
    }
    ql_device_gc();
    baseline = usage();
    std::atexit(printCalls);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    {
        Input in(data, size);
        Session session;
        for (int steps = 0; steps < 64 && !in.empty(); steps++) session.step(in);
    }
    // Everything was given back: no buffer stays in use, and once the cache
    // is emptied none is held.
    expectCode("ql_device_gc", counted(ql_device_gc()), QL_SUCCESS);
    const Usage now = usage();
    if (now.lockBytes != baseline.lockBytes || now.lockBuffers != baseline.lockBuffers ||
        now.allocBytes != baseline.allocBytes)
        mismatch("after the input", "buffers in use: " + std::to_string(now.lockBuffers) + " (" +
                                        std::to_string(now.lockBytes) + " bytes), held: " +
                                        std::to_string(now.allocBytes) + " bytes");
    return 0;
}
