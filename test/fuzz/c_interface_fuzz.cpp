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
#include <ql/graphics.h>
#include <ql/image.h>
#include <ql/vision.h>
#include <ql/imageio.h>
#include <ql/index.h>
#include <ql/io.h>
#include <ql/ireduce.h>
#include <ql/linalg.h>
#include <ql/memory.h>
#include <ql/reduce.h>
#include <ql/scan.h>
#include <ql/shape.h>
#include <ql/signal.h>
#include <ql/sort.h>
#include <ql/statistics.h>
#include <ql/version.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// With four slots, two drawn operands are the same slot about once in four steps. Every step must
// therefore cope with a and b naming one slot, and many of them copy what they need from a before
// they release b.
constexpr int kSlots = 4;
// The kinds of step an input byte selects (Session::step).
constexpr int kSteps = 51;
// New seeds an input may set (Session::seed).
constexpr int kNewSeeds = 2;
// Convolutions an input may make of pairs whose element counts multiply
// past kHeavyWork (Session::convolve).
constexpr int kHeavyCalls = 3;
// The product of the two element counts, compared with a strict "greater than": a pair of 1024
// elements each gives exactly 1048576 and still counts as light.
constexpr double kHeavyWork = double(1 << 20);
// Calls whose arrays would hold more bytes than this are not made: the
// target probes the checks, not the memory of the machine.
constexpr dim_t kMaxBytes = dim_t(1) << 20;
// Results of at least this many elements (a TiB of bytes and more) are
// beyond the memory of any device the target runs on.
constexpr dim_t kNoDeviceHolds = dim_t(1) << 38;

// Raised by counted(), and directly for the few calls that return a text instead of a code. It
// covers all inputs of the process, not one input.
unsigned long long callCount = 0;

// The bytes of the input, read front to back; zeros once they run out.
class Input {
  public:
    // The bytes are borrowed, not copied, so the caller's buffer must outlive the object. data_
    // moves forward and left_ shrinks together; there is no way back.
    Input(const uint8_t *data, size_t size) : data_(data), left_(size) {}
    // Tells the main loop to begin no further step. A step that is already running does not ask:
    // it finishes on the zeros that byte() gives.
    bool empty() const { return left_ == 0; }
    // The zero after the end keeps decoding deterministic for short inputs: every choice made with
    // a remainder then takes its first entry, such as an extent of 1 in extent() or element type 0
    // in elementType().
    uint8_t byte() {
        if (left_ == 0) return 0;
        --left_;
        return *data_++;
    }

  private:
    const uint8_t *data_;
    size_t left_;
};

// The model of one library array. A null handle means the slot is empty, and dims and type then
// hold leftovers of the previous array that no step may rely on. take() fills a slot and release()
// empties it, and the handle belongs to the slot in between.
struct Slot {
    ql_array handle = nullptr;
    dim_t dims[4] = {0, 0, 0, 0};
    int type = 0;
    // This slot's array object took a user lock: it is cleared before the
    // handle goes (a lock kept after the release is the caller's to clear).
    bool locked = false;
};

// The element types are numbered 0 to 11. This test has to come before elementSize(), because the
// target also passes type numbers outside that range.
bool validType(int type) { return type >= 0 && type < 12; }

// Bytes per element, looked up by type number without a range check: a type that validType()
// refuses would read outside the table. Callers with an unchecked type use a size of 1 or another
// type's size instead.
size_t elementSize(int type) {
    static const size_t kSize[12] = {4, 8, 8, 16, 1, 4, 4, 1, 8, 8, 2, 2};
    return kSize[type];
}

bool isComplex(int type) { return type == c32 || type == c64; }
bool isFloating(int type) { return type == f32 || type == f64 || isComplex(type); }

// The element count; LLONG_MAX where the product overflows.
dim_t elementsOf(const dim_t d[4]) {
    // Zeros are looked for before multiplying, so an empty array counts 0 whatever its other
    // extents are: 0 x 2^40 x 2^40 gives 0, while 2^40 x 2^40 overflows and gives LLONG_MAX.
    // classify() decides the same shapes differently, by the running products.
    for (int i = 0; i < 4; i++)
        if (d[i] == 0) return 0;
    dim_t n = 1;
    for (int i = 0; i < 4; i++)
        if (__builtin_mul_overflow(n, d[i], &n)) return LLONG_MAX;
    return n;
}

// Mostly small extents; now and then one that is empty, negative or huge.
dim_t extent(Input &in) {
    // Eleven of the sixteen entries lie between 1 and 13, so most shapes are small enough to be
    // made. The other five are empty, negative or so large that two of them multiplied overflow or
    // exceed the byte bound.
    static const dim_t kExtents[16] = {
        1, 2, 3, 4, 5, 6, 8, 13, 1, 2, 3, 0, -1, dim_t(1) << 31, dim_t(1) << 40, LLONG_MAX};
    return kExtents[in.byte() % 16];
}

// Mostly one of the twelve; now and then a value no C caller should pass.
int elementType(Input &in) {
    // Of the 256 byte values, 232 give a valid type. The other 24 give each of the eight odd
    // values three times, since 232 to 255 covers three full rounds of the remainder by 8.
    const uint8_t b = in.byte();
    if (b < 232) return b % 12;
    static const int kOdd[8] = {12, 13, 16, 255, -1, INT_MAX, INT_MIN, 1000};
    return kOdd[b % 8];
}

// What a shape is: its running products (the strides and, last, the element
// count) and its byte count fit, or not.
enum class Shape { Negative, Zero, Overflows, TooBig, Fits };

// The order of the tests is part of the model. The products run from the first extent, so 0 x 2^40
// x 2^40 stays at 0 and is Zero, while 2^40 x 2^40 x 0 has already overflowed at the second extent
// and is Overflows, although neither has an element.
Shape classify(const dim_t d[4], size_t elementBytes) {
    for (int i = 0; i < 4; i++)
        if (d[i] < 0) return Shape::Negative;
    dim_t product = 1;
    for (int i = 0; i < 4; i++)
        if (__builtin_mul_overflow(product, d[i], &product)) return Shape::Overflows;
    dim_t bytes = 0;
    // A count that fits can still overflow as bytes: LLONG_MAX elements of 4 bytes give Overflows,
    // but of 1 byte they give TooBig, since their byte count fits in 64 bits and is merely above
    // kMaxBytes.
    if (__builtin_mul_overflow(product, dim_t(elementBytes), &bytes)) return Shape::Overflows;
    for (int i = 0; i < 4; i++)
        if (d[i] == 0) return Shape::Zero;
    // The bound itself is allowed: exactly 1 MiB is Fits, one byte more is TooBig.
    return bytes > kMaxBytes ? Shape::TooBig : Shape::Fits;
}

// The input being run, printed and kept with a mismatch: libFuzzer reports
// a crash and saves its input from its own signal handler, which in the
// OpenCL target does not run after the abort. The printed bytes make the
// input again with `xxd -r -p`; the file is kept where libFuzzer keeps its
// own findings when it is given one (-artifact_prefix), as
// mismatch-<digest of the bytes>.
const uint8_t *currentInput = nullptr;
// Length of the bytes at currentInput. Both are set at the start of every input, before any call
// that could end in mismatch().
size_t currentSize = 0;
// Taken from the command line in LLVMFuzzerInitialize. While it is empty, keepInput() writes no
// file and the printed bytes are the one record of the input.
std::string artifactPrefix;

void keepInput() {
    if (artifactPrefix.empty()) return;
    // The digest depends on the bytes alone, so the same input found twice writes to the same file
    // name instead of piling up copies.
    uint64_t digest = 0xcbf29ce484222325ull;  // FNV-1a
    for (size_t i = 0; i < currentSize; i++) digest = (digest ^ currentInput[i]) * 0x100000001b3ull;
    char name[32];
    std::snprintf(name, sizeof name, "mismatch-%016llx", static_cast<unsigned long long>(digest));
    const std::string path = artifactPrefix + name;
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    // The message is printed after fclose has succeeded as well, because buffered bytes can still
    // fail to reach the disk when the file is closed.
    const bool written = std::fwrite(currentInput, 1, currentSize, file) == currentSize;
    if (std::fclose(file) == 0 && written) std::fprintf(stderr, "fuzz: kept as %s\n", path.c_str());
}

// The end of every failed check. It prints the call and the disagreement with the library's own
// last error, then the input, and aborts. Since it does not return, code after a check may rely on
// what the check established.
[[noreturn]] void mismatch(const char *call, const std::string &what) {
    char *text = nullptr;
    dim_t length = 0;
    // The library hands the text over to the caller, so it goes back through ql_free_host. The
    // pointer starts as null, and a null text is printed as "(none)".
    ql_get_last_error(&text, &length);
    std::fprintf(stderr, "fuzz: %s: %s\nlast error: %s\n", call, what.c_str(),
                 text ? text : "(none)");
    ql_free_host(text);
    std::fprintf(stderr, "fuzz: the input (%zu bytes, hexadecimal): ", currentSize);
    // The bytes are printed before keepInput() runs, so they are in the log even when no prefix
    // was given or the file cannot be opened.
    for (size_t i = 0; i < currentSize; i++) std::fprintf(stderr, "%02x", currentInput[i]);
    std::fprintf(stderr, "\n");
    keepInput();
    std::abort();
}

// Wraps a library call in place: the call is made first as the argument, then counted, and its
// code passes through unchanged to the check around it.
ql_err counted(ql_err code) {
    ++callCount;
    return code;
}

// The exact comparison, for calls whose code the model predicts in full. Families whose type rules
// the model leaves out go through succeededOr() or adoptResult() instead.
void expectCode(const char *call, ql_err got, ql_err want) {
    if (got != want)
        mismatch(call, "gave " + std::to_string(got) + ", the model says " + std::to_string(want));
}

// Reads back what the library says about a handle and compares it with the
// model.
void expectShape(const char *call, ql_array arr, const dim_t want[4], int type) {
    // The array is filled with -7, which no shape of the model contains, so an extent the library
    // leaves unwritten shows up as a mismatch rather than passing by chance.
    dim_t d[4] = {-7, -7, -7, -7};
    expectCode(call, counted(ql_get_dims(&d[0], &d[1], &d[2], &d[3], arr)), QL_SUCCESS);
    for (int i = 0; i < 4; i++)
        if (d[i] != want[i])
            mismatch(call, "extent " + std::to_string(i) + " is " + std::to_string(d[i]) +
                               ", the model says " + std::to_string(want[i]));
    // A negative type means the model does not know the result's type, as for a sum of two arrays
    // of different types. The extents have been checked by then.
    if (type < 0) return;
    ql_dtype got = f32;
    expectCode(call, counted(ql_get_type(&got, arr)), QL_SUCCESS);
    if (static_cast<int>(got) != type)
        mismatch(call, "type " + std::to_string(got) + ", the model says " + std::to_string(type));
}

// Host data for an array of n elements of type: small values, so that sums
// of integers stay far from overflowing.
std::vector<unsigned char> hostData(dim_t n, int type) {
    // Needs a type that validType() accepts and a count that is not negative. The vector starts as
    // zeros, which leaves the imaginary parts of complex elements and the upper bytes of wide
    // integers at 0.
    std::vector<unsigned char> out(static_cast<size_t>(n) * elementSize(type));
    for (dim_t i = 0; i < n; i++) {
        unsigned char *at = out.data() + static_cast<size_t>(i) * elementSize(type);
        // The values repeat 0 to 6: element 9 holds 2. Zeros occur on purpose of the remainder, so
        // searches for non-zero elements meet both kinds.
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

// A directory of this process's own for the file steps, made on first use
// and removed at exit.
std::string scratchDir;

// The name is made once and then reused for every input of the process. The path stays empty in a
// run that never takes a file step, and removeScratch() then has nothing to do.
const std::string &scratch() {
    if (scratchDir.empty()) {
        char name[] = "/tmp/qlfuzz.XXXXXX";
        if (!mkdtemp(name)) std::abort();
        scratchDir = name;
    }
    return scratchDir;
}

// The enumerations of methods, modes and properties as a C caller passes
// them: any int. The library must read such a value as the int it is and
// refuse it (or, for the convolution's mode and domain, take it as the
// default); the calls go through the ints of the C calling convention, so
// that the value reaches the library as it stands.
template <typename Fn, typename F>
Fn fromC(F *f) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(f));
}

// Builds two small arrays of its own, passes one odd value to one entry point and releases both.
// The operands are valid for the call, so the enumeration is what the expected code is about.
void enumerationsOutOfRange(Input &in) {
    static const int kOdd[6] = {-1, -2, 8, 1000, INT_MIN, INT_MAX};
    // The draw covers small negative values, 8, 1000 and both ends of int, so a library that
    // indexes a table with the value or narrows it is exercised in both directions.
    const int odd = kOdd[in.byte() % 6];
    const float values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 12, 14, 15, 17};
    const dim_t square[2] = {4, 4}, column[1] = {4};
    // img is 4 x 4 and takes all sixteen values; vec is a column of the first four. Neither
    // belongs to a slot, so both are released at the end of this function.
    ql_array img = nullptr, vec = nullptr;
    expectCode("ql_create_array", counted(ql_create_array(&img, values, 2, square, f32)),
               QL_SUCCESS);
    expectCode("ql_create_array", counted(ql_create_array(&vec, values, 1, column, f32)),
               QL_SUCCESS);
    ql_array out = nullptr;
    // A call that succeeds against the model has made an array. It is released first, and
    // expectCode() then reports the wrong code and ends the run.
    auto refused = [&](const char *call, ql_err got, ql_err want) {
        if (got == QL_SUCCESS) ql_release_array(out);
        expectCode(call, got, want);
    };
    using Resize = ql_err (*)(ql_array *, ql_array, dim_t, dim_t, int);
    using Rotate = ql_err (*)(ql_array *, ql_array, float, bool, int);
    using Window = ql_err (*)(ql_array *, ql_array, dim_t, dim_t, int);
    using Approx = ql_err (*)(ql_array *, ql_array, ql_array, int, float);
    using Product = ql_err (*)(ql_array *, ql_array, ql_array, int, int);
    using Inverse = ql_err (*)(ql_array *, ql_array, int);
    using Norm = ql_err (*)(double *, ql_array, int, double, double);
    using Homography = ql_err (*)(ql_array *, int *, ql_array, ql_array, ql_array, ql_array, int,
                                  float, unsigned, ql_dtype);
    using Convolve = ql_err (*)(ql_array *, ql_array, ql_array, int, int);
    using FftConvolve = ql_err (*)(ql_array *, ql_array, ql_array, int);
    // Ten choices: 0 to 8 name an entry point that must refuse the value, and 9 falls to the
    // default, where the convolutions must accept it.
    switch (in.byte() % 10) {
        case 0:
            refused("ql_resize", counted(fromC<Resize>(ql_resize)(&out, img, 2, 2, odd)),
                    QL_ERR_INVALID_ARGUMENT);
            break;
        case 1:
            refused("ql_rotate", counted(fromC<Rotate>(ql_rotate)(&out, img, 0.5f, true, odd)),
                    QL_ERR_INVALID_ARGUMENT);
            break;
        case 2:
            refused("ql_maxfilt", counted(fromC<Window>(ql_maxfilt)(&out, img, 3, 3, odd)),
                    QL_ERR_INVALID_ARGUMENT);
            break;
        case 3:
            refused("ql_approx1", counted(fromC<Approx>(ql_approx1)(&out, vec, vec, odd, 0.0f)),
                    QL_ERR_INVALID_ARGUMENT);
            break;
        // The odd value goes into the first of the two matrix options here and into the second one
        // for ql_dot below, so both positions are covered.
        case 4:
            refused("ql_matmul", counted(fromC<Product>(ql_matmul)(&out, img, img, odd, 0)),
                    QL_ERR_NOT_SUPPORTED);
            break;
        case 5:
            refused("ql_dot", counted(fromC<Product>(ql_dot)(&out, vec, vec, 0, odd)),
                    QL_ERR_NOT_SUPPORTED);
            break;
        case 6:
            refused("ql_inverse", counted(fromC<Inverse>(ql_inverse)(&out, img, odd)),
                    QL_ERR_NOT_SUPPORTED);
            break;
        // The norm gives a number and no array, so nothing has to be released and the refused()
        // helper is not used.
        case 7: {
            double norm = 0;
            expectCode("ql_norm", counted(fromC<Norm>(ql_norm)(&norm, img, odd, 1, 1)),
                       QL_ERR_NOT_SUPPORTED);
            break;
        }
        case 8: {
            int inliers = 0;
            // The homography writes two outputs of its own, so its handle is kept apart from out
            // and released here if the call succeeds.
            ql_array h = nullptr;
            const ql_err got = counted(fromC<Homography>(ql_homography)(&h, &inliers, vec, vec, vec,
                                                                        vec, odd, 1.0f, 10, f32));
            if (got == QL_SUCCESS) ql_release_array(h);
            expectCode("ql_homography", got, QL_ERR_INVALID_ARGUMENT);
            break;
        }
        default: {
            // Any mode but the full one keeps the signal's extents; any
            // domain but the automatic and the frequency one is spatial.
            const bool spatial = in.byte() % 2;
            const ql_err got =
                spatial ? counted(fromC<Convolve>(ql_convolve1)(&out, vec, vec, odd, odd))
                        : counted(fromC<FftConvolve>(ql_fft_convolve1)(&out, vec, vec, odd));
            expectCode(spatial ? "ql_convolve1" : "ql_fft_convolve1", got, QL_SUCCESS);
            // The signal is the column of four elements. In both forms the result must keep its
            // extents, 4 x 1 x 1 x 1, and its f32 type.
            const dim_t four[4] = {4, 1, 1, 1};
            expectShape("ql_convolve1", out, four, f32);
            ql_release_array(out);
            break;
        }
    }
    ql_release_array(vec);
    ql_release_array(img);
}

// Everything one input owns. step() decodes one call or a short group of calls and keeps the slots
// in agreement with the library; the destructor gives all of it back, after which
// LLVMFuzzerTestOneInput compares the device memory with its baseline. A Session must not outlive
// its input.
class Session {
  public:
    // Arrays go first and device pointers second, so a buffer that is both held by an array and
    // handed out as a pointer has lost its array when it is given back. A failure here ends the
    // run through mismatch(), it does not throw.
    ~Session() {
        for (Slot &s : slots) release(s);
        for (void *ptr : devicePointers)
            expectCode("ql_free_device", counted(ql_free_device(ptr)), QL_SUCCESS);
    }

    // The first three bytes are read for every step: the kind, slot a and slot b, even when the
    // kind uses one slot or none. Bytes 55, 1, 2 give kind 4 (55 % 51), which is binary() on slots
    // 1 and 2. The chosen step reads further bytes itself.
    void step(Input &in) {
        const uint8_t op = in.byte();
        Slot &a = slots[in.byte() % kSlots];
        Slot &b = slots[in.byte() % kSlots];
        const int kind = op % kSteps;
        // Printed before the step runs, so the last line in a log names the step in which a crash
        // happened.
        if (tracing()) trace(kind, a, b);
        switch (kind) {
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
                query(a);
                break;
            case 18:
                anyBinary(in, a, b);
                break;
            case 19:
                anyUnary(in, a, b);
                break;
            case 20:
                predicates(a);
                break;
            case 21:
                reduceAlong(in, a, b);
                break;
            case 22:
                reduceAll(in, a);
                break;
            case 23:
                ireduce(in, a, b);
                break;
            case 24:
                accumWhere(in, a, b);
                break;
            case 25:
                sort(in, a, b);
                break;
            case 26:
                sets(in, a, b);
                break;
            case 27:
                shapes(in, a, b);
                break;
            case 28:
                select(in, a, b);
                break;
            case 29:
                derived(in, a, b);
                break;
            case 30:
                generate(in, a);
                break;
            case 31:
                seed(in);
                break;
            case 32:
                statistics(in, a, b);
                break;
            case 33:
                indexing(in, a, b);
                break;
            case 34:
                memory(in, a);
                break;
            case 35:
                devices(in, a);
                break;
            case 36:
                misc(in, a, b);
                break;
            case 37:
                files(in, a, b);
                break;
            case 38:
                transform(in, a, b);
                break;
            case 39:
                convolve(in, a, b);
                break;
            case 40:
                image(in, a, b);
                break;
            case 41:
                linalg(in, a, b);
                break;
            case 42:
                geometry(in, a, b);
                break;
            case 43:
                features(in);
                break;
            case 44:
                filters(in, a, b);
                break;
            case 45:
                smoothing(in, a, b);
                break;
            case 46:
                corners(in, a);
                break;
            case 47:
                orb(in, a);
                break;
            case 49:
                edgePreserving(in, a, b);
                break;
            case 50:
                matching(in, a, b);
                break;
            // Kind 48 has no case of its own and lands here. A new kind needs a case, a larger
            // kSteps and a name at the same index in trace().
            default:
                graphics(in, a);
                break;
        }
    }

  private:
    // All slots start empty, so the first steps of an input have an effect mainly when they create
    // something; most others return at once on a null handle.
    Slot slots[kSlots];
    // Pointers that lock() and memory() obtained from the library. They are freed in the
    // destructor and not earlier, since an array may still be using the same buffer.
    std::vector<void *> devicePointers;
    // Seeds an input has changed: a new seed seeds the generator states at
    // once, which takes seconds on the CUDA stand-in under the sanitizers.
    int newSeeds = 0;
    // Convolutions of large pairs an input has made (Session::convolve).
    int heavyCalls = 0;

    // With QL_FUZZ_TRACE set, each step is printed with the slots it works
    // on: the call sequence an input decodes to, for minimising a finding.
    static bool tracing() {
        // The environment is read once, at the first step of the process; setting the variable
        // later has no effect.
        static const bool on = std::getenv("QL_FUZZ_TRACE") != nullptr;
        return on;
    }

    // kNames is indexed by the step's kind and has to stay in the order of the cases in step().
    // Nothing ties the two together but their positions.
    void trace(int op, const Slot &a, const Slot &b) const {
        static const char *kNames[kSteps] = {"create",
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
                                             "query",
                                             "any element-wise binary",
                                             "any element-wise unary",
                                             "predicates",
                                             "reductions along a dimension",
                                             "reductions of the whole array",
                                             "minimum/maximum with positions",
                                             "accum/where",
                                             "sorts",
                                             "sets",
                                             "shapes",
                                             "select/replace",
                                             "diagonals/triangles/differences",
                                             "generators",
                                             "seed",
                                             "statistics",
                                             "indexing",
                                             "memory",
                                             "devices and backends",
                                             "errors/version/sample",
                                             "printing/files/images",
                                             "fft",
                                             "convolve",
                                             "image",
                                             "linear algebra",
                                             "geometry",
                                             "feature lists",
                                             "window filters",
                                             "smoothing and derivative filters",
                                             "corner detectors",
                                             "oriented binary features",
                                             "graphics",
                                             "edge-preserving filters",
                                             "matching/homography"};
        // The slot's number comes from its position in the slots array, so the lambda may be given
        // references into that array and no copies of a slot.
        auto describe = [this](const Slot &s) {
            std::string text = "slot " + std::to_string(&s - slots);
            if (!s.handle) return text + " (empty)";
            text += " (" + std::to_string(s.dims[0]);
            for (int i = 1; i < 4; i++) text += "x" + std::to_string(s.dims[i]);
            return text + ", type " + std::to_string(s.type) + (s.locked ? ", locked)" : ")");
        };
        std::fprintf(stderr, "fuzz step: %s on %s, %s\n", kNames[op], describe(a).c_str(),
                     describe(b).c_str());
    }

    // Hands a new handle to a slot together with the model of it. It does not look at a handle
    // that is already there, so release() has to come first or the old array leaks. The lock flag
    // starts afresh, because the new handle has taken no lock.
    static void take(Slot &s, ql_array handle, const dim_t d[4], int type) {
        s.locked = false;
        s.handle = handle;
        std::memcpy(s.dims, d, sizeof(s.dims));
        s.type = type;
    }

    // Does nothing on an empty slot, so callers need not ask. A lock is cleared before the handle
    // goes, because afterwards there is no handle to unlock through. The extents and the type stay
    // readable after the call; the handle alone is reset.
    void release(Slot &s) {
        if (!s.handle) return;
        if (s.locked) expectCode("ql_unlock_array", counted(ql_unlock_array(s.handle)), QL_SUCCESS);
        expectCode("ql_release_array", counted(ql_release_array(s.handle)), QL_SUCCESS);
        s.handle = nullptr;
    }

    // A shape of up to four extents from the input; ndims now and then
    // outside 1 to 4.
    static unsigned shape(Input &in, dim_t given[5], dim_t d[4]) {
        // One byte in sixteen gives 0 dimensions and one gives 5; the others give 1 to 4. given
        // always has five entries, so a call with ndims 5 has memory behind each extent it is told
        // about.
        const uint8_t b = in.byte();
        const unsigned ndims = b % 16 == 15 ? 0 : b % 16 == 14 ? 5 : 1 + b % 4;
        for (int i = 0; i < 5; i++) given[i] = extent(in);
        // d is the shape as the model sees it, with 1 for each extent past ndims. Byte 1 followed
        // by extents 3, 5 and others gives ndims 2 and d = 3 x 5 x 1 x 1.
        for (int i = 0; i < 4; i++) d[i] = i < int(ndims) ? given[i] : 1;
        return ndims;
    }

    // What a creation from extents that must be positive gives: ndims from 1
    // to 4 and every extent at least 1, then the type, then the size. False
    // for a shape too large to make.
    static bool creationCode(unsigned ndims, const dim_t d[4], int type, ql_err &want) {
        // With ndims 0 the extents in d are all 1 and pass this test, so the range of ndims is
        // tested separately below.
        bool positive = true;
        for (int i = 0; i < 4; i++) positive = positive && d[i] >= 1;
        // The checks run in the library's order, so a bad shape wins over a bad type. For two
        // extents: 3 x 0 is an invalid size; 2^31 x 2^40 overflows and is one too; 2^31 x 1 of f32
        // is 8 GiB, valid but too large to make, and gives false.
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

    // Creates an array from host data in slot s. The slot is emptied even when the creation is
    // going to be refused, so a refused call also leaves an empty slot behind.
    void createArray(Input &in, Slot &s) {
        dim_t given[5], d[4];
        const unsigned ndims = shape(in, given, d);
        const int type = elementType(in);
        ql_err want = QL_SUCCESS;
        if (!creationCode(ndims, d, type, want)) return;
        // A refused call gets sixteen bytes of zeros rather than a null pointer, so the refusal
        // can come from the shape or the type and not from missing data. elementsOf() is not used
        // for a refused shape, whose count may be huge or negative.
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

    // Creates an array without data. In contrast to createArray(), an extent of 0 is valid here
    // and gives an empty array, because the Zero shape leaves the expected code at success.
    void createHandle(Input &in, Slot &s) {
        dim_t given[5], d[4];
        unsigned ndims = shape(in, given, d);
        // dims[0] is read even for ndims 0.
        if (ndims == 0) d[0] = given[0];
        const int type = elementType(in);
        ql_err want = QL_SUCCESS;
        // An unknown type is measured as one byte per element, which keeps elementSize() inside
        // its table. The result matters just for the negative test then, as the type is refused
        // before overflow is considered.
        const Shape kind = classify(d, validType(type) ? elementSize(type) : 1);
        if (ndims > 4 || kind == Shape::Negative)
            want = QL_ERR_INVALID_SIZE;
        else if (!validType(type))
            want = QL_ERR_UNSUPPORTED_TYPE;
        else if (kind == Shape::Overflows)
            want = QL_ERR_INVALID_SIZE;
        else if (kind == Shape::TooBig)
            return;
        // From here on the slot is empty; it is filled again after the call has succeeded.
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
        // The size in bytes comes from the vector. For an empty array it is 0, and a write of
        // nothing must succeed as well.
        expectCode("ql_write_array", counted(ql_write_array(out, data.data(), data.size(), qlHost)),
                   QL_SUCCESS);
    }

    // Creates an array over a host buffer described by an offset and strides. The model computes
    // how far that layout reaches, so that the buffer is exactly as long as the library may read
    // and a sanitizer sees a read past it.
    void createStrided(Input &in, Slot &s) {
        const uint8_t b = in.byte();
        const unsigned ndims = b % 16 == 15 ? 0 : b % 16 == 14 ? 5 : 1 + b % 4;
        dim_t dims[4], strides[4];
        static const dim_t kStrides[8] = {1, 2, 3, 7, 16, 0, -2, dim_t(1) << 40};
        for (int i = 0; i < 4; i++) dims[i] = extent(in);
        // Strides of 0 and -2 are there to be refused, and 2^40 to make the reach overflow or
        // exceed the bound. The other values leave gaps or make lines overlap, which the layout
        // allows.
        for (int i = 0; i < 4; i++) strides[i] = kStrides[in.byte() % 8];
        // Any first stride but 1 is refused. Three draws in four are set to 1, so that the later
        // checks are reached often enough.
        if (in.byte() % 4 != 0) strides[0] = 1;
        // Dense strides now and then, so the layout is often valid.
        if (in.byte() % 2 == 0)
            for (int i = 1; i < 4; i++)
                strides[i] =
                    strides[i - 1] * (dims[i - 1] > 0 && dims[i - 1] < 64 ? dims[i - 1] : 1);
        // One byte decides whether the offset is -1; a second byte is read for the offset itself
        // when it is not. Inputs therefore differ in length here depending on the first byte.
        const dim_t offset = in.byte() % 8 == 7 ? -1 : in.byte() % 4;
        const int type = elementType(in);

        ql_err want = QL_SUCCESS;
        dim_t reach = 0;  // elements the layout reads from data
        const unsigned n = ndims < 4 ? ndims : 4;
        // The layout is checked before the type: offset, number of dimensions and first stride,
        // then the other strides, then negative extents. All of these share one code, so their
        // order among themselves cannot be seen from outside.
        if (offset < 0 || ndims < 1 || ndims > 4 || strides[0] != 1) want = QL_ERR_INVALID_ARGUMENT;
        for (unsigned i = 1; i < n && want == QL_SUCCESS; i++)
            if (strides[i] <= 0) want = QL_ERR_INVALID_ARGUMENT;
        for (unsigned i = 0; i < n && want == QL_SUCCESS; i++)
            if (dims[i] < 0) want = QL_ERR_INVALID_ARGUMENT;
        // Extents past ndims count as 1, as they do in shape().
        dim_t d[4] = {1, 1, 1, 1};
        if (want == QL_SUCCESS) {
            for (unsigned i = 0; i < n; i++) d[i] = dims[i];
            // The element count, the reach and the stride past ndims must fit.
            bool fits = true;
            // last becomes the index of the furthest element read: the offset plus (extent - 1) x
            // stride for each dimension. Extents 3 x 2 with strides 1 and 4 and offset 1 give 1 +
            // 2 + 4 = 7, so the reach is 8 elements.
            dim_t count = 1, last = offset, next = 0, step = 0;
            for (unsigned i = 0; i < n; i++)
                fits = fits && !__builtin_mul_overflow(count, d[i], &count);
            // An empty layout reads nothing. It is left out because extent - 1 would be -1 for the
            // empty dimension and pull the index backwards.
            if (elementsOf(d) > 0)
                for (unsigned i = 0; i < n; i++)
                    fits = fits && !__builtin_mul_overflow(d[i] - 1, strides[i], &step) &&
                           !__builtin_add_overflow(last, step, &last);
            // With fewer than four dimensions the next stride is the last one times its extent; in
            // the example 4 x 2 = 8. The value itself is not used, but it must fit in 64 bits for
            // the layout to be accepted.
            if (n < 4) fits = fits && !__builtin_mul_overflow(strides[n - 1], d[n - 1], &next);
            const size_t size = validType(type) ? elementSize(type) : 1;
            // Both the reach and the element count must fit as bytes. Overlapping lines can make
            // the count larger than the reach, and gaps the reach larger than the count, so
            // neither test covers the other.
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
        // At least one element is provided, so the pointer is a real one for an empty layout too.
        // A refused layout gets sixteen bytes the library has no reason to read.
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

    // An array filled with one value from 0 to 4. The shape and type rules are those of
    // createArray(), so creationCode() decides here as well.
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
        // An empty slot has nothing to share. The byte that chooses between a copy and a second
        // handle is not read in that case.
        if (!a.handle) return;
        const bool copy = in.byte() % 2;
        ql_array out = nullptr;
        expectCode(copy ? "ql_copy_array" : "ql_retain_array",
                   counted(copy ? ql_copy_array(&out, a.handle) : ql_retain_array(&out, a.handle)),
                   QL_SUCCESS);
        // a and b can be the same slot. release(b) then drops a's handle too, so the extents and
        // type are saved first; the new handle keeps the data alive by itself.
        const Slot source = a;
        release(b);
        take(b, out, source.dims, source.type);
        expectShape("ql_retain_array", out, source.dims, source.type);
    }

    // Adds, multiplies or compares two slots. The model predicts acceptance from the extents
    // alone, since these three functions are expected to take every pair of types.
    void binary(Input &in, Slot &a, Slot &b) {
        if (!a.handle || !b.handle) return;
        const uint8_t which = in.byte() % 3;
        const bool batch = in.byte() % 2;
        dim_t d[4];
        bool ok = true;
        // Equal extents pass; with batch set, an extent of 1 repeats to match the other. 3 x 1 and
        // 1 x 4 combine to 3 x 4 with batch and are refused without it. An empty extent against 1
        // stays empty, against 3 it is refused.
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
        // Empty operands may carry huge extents elsewhere, so the combined shape can overflow
        // although both operands exist. The library must refuse that as an invalid size.
        if (ok && classify(d, 1) == Shape::Overflows) ok = false;
        // A broadcast of a column and a row can be far larger than either.
        if (ok && classify(d, 16) == Shape::TooBig) return;
        // The bound just above uses 16 bytes, the largest element size, because the type of the
        // result is not known before the call.
        ql_array out = nullptr;
        static const char *kNames[3] = {"ql_add", "ql_mul", "ql_eq"};
        const ql_err got = counted(which == 0   ? ql_add(&out, a.handle, b.handle, batch)
                                   : which == 1 ? ql_mul(&out, a.handle, b.handle, batch)
                                                : ql_eq(&out, a.handle, b.handle, batch));
        expectCode(kNames[which], got, ok ? QL_SUCCESS : QL_ERR_INVALID_SIZE);
        if (!ok) return;
        // -1 leaves the type unchecked. It is known for a comparison, which gives b8, and for two
        // operands of one type other than b8, which keep it; the type of a mixed pair is up to the
        // library.
        int type = -1;
        if (which == 2)
            type = b8;
        else if (a.type == b.type && a.type != b8)
            type = a.type;
        expectShape(kNames[which], out, d, type);
        // The slot records the type the library reports, so later steps have a true element size
        // even where the model could not predict the type.
        ql_dtype got_type = f32;
        ql_get_type(&got_type, out);
        // The result goes to a third drawn slot, which may be a or b. Both operands have been read
        // for the last time by then.
        Slot &target = slots[in.byte() % kSlots];
        release(target);
        take(target, out, d, static_cast<int>(got_type));
    }

    // Three common one-operand functions. Whether a type is accepted is left to adoptResult(),
    // which checks the extents of a success.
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
        // 4 x 1 x 3 x 1 has three dimensions, since the last extent above 1 is the third; a single
        // element has one; 0 x 5 has none. Many checks below refuse empty arrays through this 0,
        // without naming emptiness.
        if (elementsOf(d) == 0) return 0;
        for (int i = 3; i > 0; i--)
            if (d[i] > 1) return i + 1;
        return 1;
    }

    static bool onOpenCL() {
        // If the query failed, backend would keep its initial value and the answer would be no.
        // The call is not counted, as it serves the model and is no step.
        ql_backend backend = QL_BACKEND_DEFAULT;
        ql_get_active_backend(&backend);
        return backend == QL_BACKEND_OPENCL;
    }

    // The lengths the OpenCL library transforms (factors 2, 3 and 5).
    static bool supportedLength(dim_t n) {
        // Divides out the three factors: 60 becomes 15, then 5, then 1 and is supported, while 14
        // stops at 7 and is not. Lengths 0 and 1 pass without a division.
        for (dim_t p : {2, 3, 5})
            while (n > 1 && n % p == 0) n /= p;
        return n <= 1;
    }

    // One of the eighteen transforms of a's array (the input's own lengths),
    // into b; the in-place forms change a.
    void transform(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        // One byte holds three choices: the rank in its remainder by 3, the form in the next
        // factor of 6, and the odd output length in the next factor of 2. Byte 23 gives rank 3,
        // form 1 and odd, which is ql_ifft3.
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
        // The out-of-place transforms take real and complex input, the in-place ones and c2r need
        // complex input, and r2c needs real input. Integer types are refused by all of them.
        const bool accepted = form < 2                ? isFloating(a.type)
                              : form < 4 || form == 5 ? isComplex(a.type)
                                                      : real;
        dim_t d[4] = {a.dims[0], a.dims[1], a.dims[2], a.dims[3]};
        // A real line of n values has n / 2 + 1 independent frequencies, the rest being their
        // conjugates: 4 and 5 values both give 3.
        if (form == 4) d[0] = a.dims[0] / 2 + 1;
        // An empty array, refused below, may have any extent.
        if (form == 5 && elementsOf(a.dims) > 0) d[0] = 2 * a.dims[0] + (odd ? 1 : 0) - 2;
        // The lengths checked are the transformed ones (for c2r the output's).
        const dim_t *lengths = form == 5 ? d : a.dims;
        ql_err want = QL_SUCCESS;
        // Too few dimensions are refused first, then the type, then an unsupported length. An
        // empty array has no dimensions by ndimsOf(), so every transform of one is expected to be
        // an invalid size.
        if (ndimsOf(a.dims) < rank)
            want = QL_ERR_INVALID_SIZE;
        else if (!accepted)
            want = QL_ERR_UNSUPPORTED_TYPE;
        else if (onOpenCL() && elementsOf(d) > 0)
            for (int i = 0; i < rank; i++)
                if (!supportedLength(lengths[i])) want = QL_ERR_INVALID_ARGUMENT;
        // The scale is 1, 1/2, 1/3 or 1/4. It changes the values and neither the code nor the
        // shape, which are what the model follows.
        const double factor = 1.0 / double(1 + in.byte() % 4);
        ql_array out = nullptr;
        ql_err got;
        // The padded lengths passed are 0, which stands for the input's own lengths; the model's d
        // relies on that.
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
        // The in-place forms make no new array. a keeps its handle, extents and type, and b is
        // left as it was.
        if (form == 2 || form == 3) {
            expectShape(name, a.handle, a.dims, a.type);
            return;
        }
        // Precision is kept: single precision gives c32 and double c64, and c2r goes back to the
        // real type of the same precision.
        int type = a.type == f32 || a.type == c32 ? c32 : c64;
        if (form == 5) type = a.type == c32 ? f32 : f64;
        expectShape(name, out, d, type);
        release(b);
        take(b, out, d, type);
    }

    // The colour conversions and the histograms of a's array (the histogram
    // of hist_equal is b's), into b.
    void image(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        const uint8_t which = in.byte() % 11;
        static const char *kNames[11] = {"ql_rgb2gray",       "ql_gray2rgb",  "ql_rgb2ycbcr",
                                         "ql_ycbcr2rgb",      "ql_hsv2rgb",   "ql_rgb2hsv",
                                         "ql_color_space",    "ql_histogram", "ql_hist_equal",
                                         "ql_match_template", "ql_regions"};
        // Each case sets three things: the expected code, the changes to d and type, and got from
        // the call itself. The checks and the adoption of the result are shared below the switch.
        const char *name = kNames[which];
        const int nd = ndimsOf(a.dims);
        const bool real = a.type == f32 || a.type == f64;
        const bool greyType = real || a.type == s32 || a.type == u32 || a.type == u8 ||
                              a.type == s16 || a.type == u16;
        // Several of these functions give floating results: f64 for f64 input and f32 for
        // everything else.
        const int wide = a.type == f64 ? f64 : f32;
        dim_t d[4] = {a.dims[0], a.dims[1], a.dims[2], a.dims[3]};
        int type = a.type;
        ql_err want = QL_SUCCESS;
        ql_array out = nullptr;
        ql_err got;
        switch (which) {
            case 0:
                // This conversion needs exactly three planes, where the ones further down accept
                // more than three. The planes collapse to one and a batch in the fourth dimension
                // is kept.
                if (nd < 2 || a.dims[2] != 3)
                    want = QL_ERR_INVALID_ARGUMENT;
                else if (!greyType)
                    want = QL_ERR_UNSUPPORTED_TYPE;
                d[2] = 1;
                type = wide;
                got = ql_rgb2gray(&out, a.handle, 0.25f, 0.5f, 0.25f);
                break;
            case 1: {
                // Three factors of 1 select a different result than other factors. For 4 x 5 x 2 x
                // 3, unit factors give 4 x 5 x 6 x 3 in the input's type; otherwise the result is
                // 4 x 5 x 3 x 6 in a floating type.
                const bool unit = in.byte() % 2 == 0;
                if (nd < 2)
                    want = QL_ERR_INVALID_ARGUMENT;
                else if (!greyType)
                    want = QL_ERR_UNSUPPORTED_TYPE;
                if (want != QL_SUCCESS) {
                    // No extents: a refused empty array may have any.
                } else if (unit) {
                    d[2] = 3 * a.dims[2];
                } else {
                    d[2] = 3;
                    d[3] = a.dims[2] * a.dims[3];
                    type = wide;
                }
                got = ql_gray2rgb(&out, a.handle, 1.0f, 1.0f, unit ? 1.0f : 0.5f);
                break;
            }
            case 2:
            case 3:
                if (nd < 3)
                    want = QL_ERR_INVALID_ARGUMENT;
                else if (!real)
                    want = QL_ERR_UNSUPPORTED_TYPE;
                // Three planes come out even when the input has more, so the extent is set and not
                // copied from the input.
                d[2] = 3;
                got = which == 2 ? ql_rgb2ycbcr(&out, a.handle, QL_YCC_709)
                                 : ql_ycbcr2rgb(&out, a.handle, QL_YCC_2020);
                // Fewer than three planes fail at the selection of a plane.
                if (want == QL_SUCCESS && a.dims[2] < 3) {
                    // The code of this refusal is not predicted, just that there is one. The
                    // function returns here because a refused call has left nothing to adopt.
                    if (counted(got) == QL_SUCCESS) mismatch(name, "took fewer than three planes");
                    return;
                }
                break;
            case 4:
            case 5:
            case 6:
                if (nd < 3 || a.dims[2] < 3)
                    want = QL_ERR_INVALID_ARGUMENT;
                else if (!real)
                    want = QL_ERR_UNSUPPORTED_TYPE;
                got = which == 4   ? ql_hsv2rgb(&out, a.handle)
                      : which == 5 ? ql_rgb2hsv(&out, a.handle)
                                   : ql_color_space(&out, a.handle, QL_RGB, QL_HSV);
                break;
            case 7: {
                // 4000 bins is the most that is accepted, so 4001 sits right on the other side of
                // the limit; 0 and 100000 are refused as well. A complex type is refused before
                // the number of bins is looked at.
                static const unsigned kBins[8] = {1, 2, 7, 256, 4000, 0, 4001, 100000};
                const unsigned nbins = kBins[in.byte() % 8];
                if (isComplex(a.type))
                    want = QL_ERR_UNSUPPORTED_TYPE;
                else if (nbins == 0 || nbins > 4000)
                    want = QL_ERR_INVALID_ARGUMENT;
                // The first two dimensions are counted together and the others remain batches: 8 x
                // 8 x 3 into 256 bins gives 256 x 1 x 3.
                d[0] = nbins;
                d[1] = 1;
                type = u32;
                got = ql_histogram(&out, a.handle, nbins, -1.0, 100.0);
                break;
            }
            case 9: {
                // The template comes from slot b. An empty slot b ends the step before any byte is
                // read for the match type.
                if (!b.handle) return;
                // The map costs every window times the template.
                if (elementsOf(a.dims) * elementsOf(b.dims) > (dim_t(1) << 22)) return;
                // Ten values are drawn, and those above QL_LSSD are refused before the arrays are
                // looked at. The cast makes an enumeration value out of a number that may have no
                // name.
                const ql_match_type m = ql_match_type(in.byte() % 10);
                const bool matchType = greyType || a.type == b8;
                if (m > QL_LSSD)
                    want = QL_ERR_INVALID_ARGUMENT;
                else if (nd < 2 || ndimsOf(b.dims) != 2 || a.type != b.type)
                    want = QL_ERR_INVALID_ARGUMENT;
                else if (!matchType)
                    want = QL_ERR_UNSUPPORTED_TYPE;
                type = wide;
                got = ql_match_template(&out, a.handle, b.handle, m);
                break;
            }
            case 10: {
                if (elementsOf(a.dims) > (dim_t(1) << 20)) return;
                static const ql_connectivity kConn[3] = {QL_CONNECTIVITY_4, QL_CONNECTIVITY_8,
                                                         ql_connectivity(6)};
                // u8 and s64 are in the list to be refused as label types; the other six are
                // accepted.
                static const ql_dtype kLabel[8] = {f32, f64, s32, u32, s16, u16, u8, s64};
                const ql_connectivity conn = kConn[in.byte() % 3];
                const ql_dtype label = kLabel[in.byte() % 8];
                // The limit applies to one plane, the first two extents, and not to the planes of
                // a batch. An overflowing product saturates, so it is above every limit.
                dim_t pixels = 0;
                if (__builtin_mul_overflow(a.dims[0], a.dims[1], &pixels)) pixels = LLONG_MAX;
                // The most pixels a plane may have for its labels to fit the label type. f32 stops
                // at 2^24 - 1, below the point where a float no longer holds every whole number.
                const dim_t limit = label == s16   ? 32766
                                    : label == u16 ? 65534
                                    : label == f32 ? (dim_t(1) << 24) - 1
                                                   : 2147483646;
                if (conn == ql_connectivity(6))
                    want = QL_ERR_INVALID_ARGUMENT;
                else if (nd < 2 || nd > 3)
                    want = QL_ERR_INVALID_SIZE;
                else if (a.type != b8 || label == u8 || label == s64)
                    want = QL_ERR_UNSUPPORTED_TYPE;
                else if (pixels > limit)
                    want = QL_ERR_INVALID_SIZE;
                type = label;
                got = ql_regions(&out, a.handle, conn, label);
                break;
            }
            default:
                if (!b.handle) return;
                // A single value passes as a histogram too, since ndimsOf() gives 1 for it. The
                // bins must be u32, while the image may also be s64 or u64, which the colour
                // conversions refuse.
                if (ndimsOf(b.dims) != 1)
                    want = QL_ERR_INVALID_ARGUMENT;
                else if (b.type != u32 || (!greyType && a.type != s64 && a.type != u64))
                    want = QL_ERR_UNSUPPORTED_TYPE;
                got = ql_hist_equal(&out, a.handle, b.handle);
                break;
        }
        // A result too large for the device (an empty input of huge extents
        // counted into bins, say) may fail to be allocated.
        const Shape shape = classify(d, elementSize(type));
        // For such a result the model accepts three outcomes: success, no memory, or an invalid
        // size. A success is released at once instead of being adopted, so no later step works on
        // a huge array.
        if (want == QL_SUCCESS && (shape == Shape::TooBig || shape == Shape::Overflows)) {
            if (got == QL_SUCCESS) {
                expectCode(name, counted(ql_release_array(out)), QL_SUCCESS);
            } else if (got != QL_ERR_OUT_OF_MEMORY && got != QL_ERR_INVALID_SIZE) {
                mismatch(name, "gave " + std::to_string(got) + " for a result too large");
            }
            return;
        }
        expectCode(name, counted(got), want);
        if (want != QL_SUCCESS) return;
        expectShape(name, out, d, type);
        release(b);
        take(b, out, d, type);
    }

    // The pairing of signal and filter batches the spatial convolution
    // takes: 0 none, 1 signal, 2 filter, 3 both alike, 4 broadcast, -1 none
    // valid.
    static int batchKind(int base, const dim_t s[4], const dim_t f[4]) {
        // Dimensions beyond base are batches. With base 1, a signal 8 and filters 3 x 4 give 2; 8
        // x 4 and 3 x 4 give 3; 8 x 4 and 3 x 1 x 5 give 4, because a 1 faces each differing
        // extent; 8 x 4 and 3 x 2 give -1.
        const int sn = ndimsOf(s), fn = ndimsOf(f);
        if (sn < base || fn < base) return -1;
        if (sn == base) return fn == base ? 0 : 2;
        if (fn == base) return 1;
        bool same = true, broadcast = true;
        for (int i = base; i < 4; i++) {
            if (s[i] != f[i]) same = false;
            if (s[i] != f[i] && s[i] != 1 && f[i] != 1) broadcast = false;
        }
        return same ? 3 : broadcast ? 4 : -1;
    }

    static dim_t elementBytes(int type) {
        switch (type) {
            case c64:
                return 16;
            case f64:
            case c32:
            case s64:
            case u64:
                return 8;
            case f32:
            case s32:
            case u32:
                return 4;
            case s16:
            case u16:
                return 2;
            default:
                return 1;
        }
    }

    // Whether a call the model expects to compute would make a result past
    // the target's memory bound (a long signal with a batch of filters, say):
    // such calls are not made.
    static bool beyondBound(ql_err want, const dim_t d[4], int type) {
        // A call that is to be refused makes no result, so its predicted extents mean nothing and
        // the call is made whatever they are.
        if (want != QL_SUCCESS) return false;
        const Shape shape = classify(d, elementSize(type));
        return shape == Shape::TooBig || shape == Shape::Overflows;
    }

    // Exactly three extents must be 1. A single element has four and is no vector, while an empty
    // 0 x 1 x 1 x 1 array is one by this rule.
    static bool isVector(const dim_t d[4]) {
        int ones = 0;
        for (int i = 0; i < 4; i++) ones += d[i] == 1;
        return ones == 3;
    }

    // Spatial convolution of signal a with filter b in one to three
    // dimensions, the separable form with b as both filters, or the
    // convolution through the frequency domain, into b.
    void convolve(Input &in, Slot &a, Slot &b) {
        if (!a.handle || !b.handle) return;
        // A pair whose elements multiply past kHeavyWork takes seconds on
        // the CUDA stand-in under the sanitizers (a 13^4 array convolved
        // with itself through the frequency domain, 2 to 5.5 s): an input makes
        // at most kHeavyCalls of them, so that none outlasts the time limit.
        if (double(elementsOf(a.dims)) * double(elementsOf(b.dims)) > kHeavyWork &&
            heavyCalls++ >= kHeavyCalls)
            return;
        // The remaining choices share one byte. Values 48 to 71 go to filter(), 72 to 95 to
        // interpolate(), and the pattern repeats after 96. The limit on heavy pairs above is
        // applied before this split, so those two count towards it as well.
        const uint8_t which = in.byte();
        if ((which / 24) % 4 == 3) return interpolate(which, a, b);
        if ((which / 24) % 4 == 2) return filter(which, a, b);
        // Byte 21 gives base 1, the separable form (21 / 3 % 4 is 3) and the expanding mode (21 /
        // 12 is 1). The separable form ignores base, since it is a two-dimensional convolution.
        const int base = 1 + which % 3;
        const bool separable = (which / 3) % 4 == 3;
        const bool frequency = (which / 3) % 4 == 2;
        const bool expand = (which / 12) % 2 == 1;
        const ql_conv_mode mode = expand ? QL_CONV_EXPAND : QL_CONV_DEFAULT;
        const dim_t *s = a.dims, *f = b.dims;
        // A complex filter is not read as the taps of a real signal.
        const bool typesFit = isComplex(a.type) || !isComplex(b.type);
        dim_t d[4] = {s[0], s[1], s[2], s[3]};
        ql_err want = QL_SUCCESS;
        ql_array out = nullptr;
        ql_err got;
        const char *name;
        if (separable) {
            name = "ql_convolve2_sep";
            // b serves as both the column and the row filter, so one length governs both
            // dimensions. It must be a vector of at most 31 taps.
            const dim_t len = elementsOf(f);
            if (ndimsOf(s) < 2 || !isVector(f))
                want = QL_ERR_INVALID_ARGUMENT;
            else if (!typesFit)
                want = QL_ERR_UNSUPPORTED_TYPE;
            else if (len > 31)
                want = QL_ERR_NOT_SUPPORTED;
            // The result's extents only where the call is to compute: a
            // refused operand can be an empty array of any extent, whose
            // expanded extents would overflow.
            if (expand && want == QL_SUCCESS) {
                // Full convolution grows each dimension by the filter's length less one: an 8 x 8
                // signal and 3 taps give 10 x 10.
                d[0] += len - 1;
                d[1] += len - 1;
            }
            if (beyondBound(want, d, a.type)) return;
            got = ql_convolve2_sep(&out, b.handle, b.handle, a.handle, mode);
        } else if (frequency) {
            static const char *kNames[3] = {"ql_fft_convolve1", "ql_fft_convolve2",
                                            "ql_fft_convolve3"};
            name = kNames[base - 1];
            // Broadcast batches are taken; the result has the larger extent
            // along each batch dimension.
            if (batchKind(base, s, f) < 0)
                want = QL_ERR_INVALID_ARGUMENT;
            else if (!typesFit)
                want = QL_ERR_UNSUPPORTED_TYPE;
            // The base dimensions follow the mode, as in a spatial convolution, and the batch
            // dimensions take the larger extent. A loop condition on want keeps refused operands,
            // which may have any extents, out of the additions.
            for (int i = 0; i < 4 && want == QL_SUCCESS; i++) {
                if (i < base)
                    d[i] = expand ? s[i] + f[i] - 1 : s[i];
                else
                    d[i] = s[i] > f[i] ? s[i] : f[i];
            }
            if (beyondBound(want, d, a.type)) return;
            got = base == 1   ? ql_fft_convolve1(&out, a.handle, b.handle, mode)
                  : base == 2 ? ql_fft_convolve2(&out, a.handle, b.handle, mode)
                              : ql_fft_convolve3(&out, a.handle, b.handle, mode);
        } else {
            static const char *kNames[3] = {"ql_convolve1", "ql_convolve2", "ql_convolve3"};
            name = kNames[base - 1];
            // The spatial form is stricter than the frequency form: batches that match through
            // extents of 1 (kind 4) are refused here and taken there.
            const int kind = batchKind(base, s, f);
            // Products of the filter's extents saturate: a long batch of
            // filters must not overflow the model's own arithmetic.
            const auto times = [](dim_t x, dim_t y) {
                dim_t p = 0;
                return __builtin_mul_overflow(x, y, &p) ? std::numeric_limits<dim_t>::max() : p;
            };
            dim_t taps = 1;
            for (int i = 0; i < base; i++) taps = times(taps, f[i]);
            // The most taps in all for one, two and three dimensions. 289 is a 17 x 17 filter and
            // 125 a 5 x 5 x 5 one.
            const dim_t limit = base == 1 ? 129 : base == 2 ? 289 : 125;
            // A tile's extent along one dimension, b + 2 (x - 1), saturated alike.
            const auto reach = [](dim_t b, dim_t x) {
                dim_t r = 0;
                return __builtin_sub_overflow(x, 1, &r) || __builtin_mul_overflow(r, 2, &r) ||
                               __builtin_add_overflow(r, b, &r)
                           ? std::numeric_limits<dim_t>::max()
                           : r;
            };
            // Bytes of one block with its border. For a 5 x 5 x 5 filter the sides are 16, 16 and
            // 12, together 3072 elements: 12288 bytes for f32, and for c64 exactly 49152, which is
            // the limit of 48 * 1024 and still accepted.
            const dim_t tile = times(times(times(reach(8, f[0]), reach(8, f[1])), reach(4, f[2])),
                                     dim_t(elementBytes(a.type)));
            // Outside OpenCL a two-dimensional filter must have both sides up to 5, or be a square
            // of 6 to 17. A 5 x 3 and a 7 x 7 filter are accepted, a 7 x 5 one is not.
            const bool fixed2d =
                (f[0] <= 5 && f[1] <= 5) || (f[0] == f[1] && f[0] >= 6 && f[0] <= 17);
            if (kind < 0 || kind == 4)
                want = QL_ERR_INVALID_ARGUMENT;
            else if (!typesFit)
                want = QL_ERR_UNSUPPORTED_TYPE;
            else if (taps > limit || (base == 3 && tile > 48 * 1024) ||
                     (base == 2 && !onOpenCL() && !fixed2d))
                want = QL_ERR_NOT_SUPPORTED;
            // In the default mode the signal's extents stay. With one signal and several filters
            // (kind 2) the batch extents come from the filters; in the other accepted kinds the
            // signal's own are right already.
            for (int i = 0; i < 4 && want == QL_SUCCESS; i++) {
                if (i < base && expand) d[i] = s[i] + f[i] - 1;
                if (i >= base && kind == 2) d[i] = f[i];
            }
            if (beyondBound(want, d, a.type)) return;
            got = base == 1   ? ql_convolve1(&out, a.handle, b.handle, mode, QL_CONV_SPATIAL)
                  : base == 2 ? ql_convolve2(&out, a.handle, b.handle, mode, QL_CONV_SPATIAL)
                              : ql_convolve3(&out, a.handle, b.handle, mode, QL_CONV_SPATIAL);
        }
        expectCode(name, counted(got), want);
        // Nothing was made by a refused call, so b keeps its array and later steps can go on using
        // it.
        if (want != QL_SUCCESS) return;
        expectShape(name, out, d, a.type);
        release(b);
        take(b, out, d, a.type);
    }

    // FIR filtering of signal a by b, or IIR filtering with b as both
    // coefficient sets; the result (a's length along dimension 0, the larger
    // batch extents) into b.
    void filter(uint8_t which, Slot &a, Slot &b) {
        // The lowest bit chooses between the two filters. Slot b gives the coefficients, for IIR
        // both the forward and the feedback set.
        const bool iir = which % 2 == 1;
        const dim_t *x = a.dims, *f = b.dims;
        const bool floating = a.type == f32 || a.type == c32 || a.type == f64 || a.type == c64;
        const bool typesFit = isComplex(a.type) || !isComplex(b.type);
        ql_err want = QL_SUCCESS;
        // The two filters check in different orders. IIR compares the types first, then the
        // batches, and needs a floating type unless there is a single coefficient; FIR looks at
        // the batches first and refuses just a complex filter on a real signal.
        if (iir) {
            if (b.type != a.type)
                want = QL_ERR_INVALID_ARGUMENT;
            else if (ndimsOf(x) > 1 && ndimsOf(f) > 1 && (f[1] != x[1] || f[2] != x[2]))
                want = QL_ERR_INVALID_ARGUMENT;
            else if (f[0] != 1 && !floating)
                want = QL_ERR_UNSUPPORTED_TYPE;
            else if (batchKind(1, x, f) < 0)
                want = QL_ERR_INVALID_ARGUMENT;
        } else if (batchKind(1, x, f) < 0) {
            want = QL_ERR_INVALID_ARGUMENT;
        } else if (!typesFit) {
            want = QL_ERR_UNSUPPORTED_TYPE;
        }
        // The output has as many samples as the signal, whatever the number of taps: 100 x 1
        // filtered by 5 x 3 gives 100 x 3.
        dim_t d[4] = {x[0], 1, 1, 1};
        for (int i = 1; i < 4; i++) d[i] = x[i] > f[i] ? x[i] : f[i];
        // The pairing of one long signal with many filters can give a result much larger than
        // either operand, which is why the bound is asked again here.
        if (beyondBound(want, d, a.type)) return;
        ql_array out = nullptr;
        const char *name = iir ? "ql_iir" : "ql_fir";
        const ql_err got =
            iir ? ql_iir(&out, b.handle, b.handle, a.handle) : ql_fir(&out, b.handle, a.handle);
        expectCode(name, counted(got), want);
        if (want != QL_SUCCESS) return;
        expectShape(name, out, d, a.type);
        release(b);
        take(b, out, d, a.type);
    }

    // Interpolation of a's values at b's positions (both coordinates from b
    // in two dimensions) by nearest, linear or the refused bilinear method;
    // the result into b.
    void interpolate(uint8_t which, Slot &a, Slot &b) {
        static const ql_interp_type kMethods[3] = {QL_INTERP_NEAREST, QL_INTERP_LINEAR,
                                                   QL_INTERP_BILINEAR};
        // Method and rank come from the same byte as the choice made in convolve(). Bilinear is in
        // the table because both entry points must refuse it.
        const ql_interp_type method = kMethods[which % 3];
        const bool two = (which / 3) % 2 == 1;
        const dim_t *v = a.dims, *p = b.dims;
        const bool floating = a.type == f32 || a.type == c32 || a.type == f64 || a.type == c64;
        const bool realPositions = b.type == f32 || b.type == f64;
        const bool single = a.type == f32 || a.type == c32;
        // Values and positions must agree in precision: single with f32 positions, double with
        // f64. The comparison of the two truth values is meaningful once the types have passed the
        // two tests before it.
        const bool samePrecision = single == (b.type == f32);
        // A column of positions (one position too) serves every line of a.
        const bool column = p[1] == 1 && p[2] == 1 && p[3] == 1;
        ql_err want = QL_SUCCESS;
        // Types first, then the match of the batches, then the method. A bilinear request with
        // positions of the wrong shape is therefore an invalid size and not an invalid argument.
        if (!floating || !realPositions || !samePrecision)
            want = QL_ERR_INVALID_ARGUMENT;
        else if (!two && !column && !(p[1] == v[1] && p[2] == v[2] && p[3] == v[3]))
            want = QL_ERR_INVALID_SIZE;
        else if (two && !(p[2] == 1 && p[3] == 1) && !(p[2] == v[2] && p[3] == v[3]))
            want = QL_ERR_INVALID_SIZE;
        else if (method == QL_INTERP_BILINEAR)
            want = QL_ERR_INVALID_ARGUMENT;
        // The positions decide the sampled dimensions and the values the rest. Values 10 x 4 with
        // 7 positions give 7 x 4; in two dimensions, values 10 x 10 x 3 with positions 5 x 6 give
        // 5 x 6 x 3.
        const dim_t d[4] = {p[0], two ? p[1] : v[1], v[2], v[3]};
        // Empty values may have lines of any extent, each with p[0] results.
        if (beyondBound(want, d, a.type)) return;
        ql_array out = nullptr;
        const char *name = two ? "ql_approx2" : "ql_approx1";
        const ql_err got = two ? ql_approx2(&out, a.handle, b.handle, b.handle, method, 0.5f)
                               : ql_approx1(&out, a.handle, b.handle, method, 0.5f);
        expectCode(name, counted(got), want);
        if (want != QL_SUCCESS) return;
        expectShape(name, out, d, a.type);
        release(b);
        take(b, out, d, a.type);
    }

    // One of the nine geometric entry points on a's array with arguments
    // whose result the model knows (identity matrices, unit windows, a
    // rotation by 0 or a half turn), or a refused method; the result into b.
    // The morphology and the median, minimum and maximum filters of a's
    // array with small windows (f32 masks of ones), into b.
    void filters(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        // 0 to 3 are morphology with a mask array, where 2 and 3 work on volumes; 4 to 6 are
        // filters with a plain window size. The two groups have different limits and a different
        // order of checks.
        const uint8_t which = in.byte() % 7;
        static const char *kNames[7] = {"ql_dilate",  "ql_erode",   "ql_dilate3", "ql_erode3",
                                        "ql_medfilt", "ql_minfilt", "ql_maxfilt"};
        const char *name = kNames[which];
        const int nd = ndimsOf(a.dims);
        const int t = a.type;
        const bool listed = t == f32 || t == f64 || t == b8 || t == s32 || t == u32 || t == u8 ||
                            t == s16 || t == u16;
        ql_err want = QL_SUCCESS;
        ql_array out = nullptr;
        ql_err got;
        if (which < 4) {
            const bool volume = which >= 2;
            // One side in each table lies just above the largest size the model accepts: 20 for
            // planes against 19, and 8 for volumes against 7.
            static const dim_t kSides[4] = {1, 2, 3, 20};
            static const dim_t kCubes[4] = {1, 2, 3, 8};
            const dim_t side = volume ? kCubes[in.byte() % 4] : kSides[in.byte() % 4];
            const bool flat = in.byte() % 4 == 0;
            // A flat mask has 1 as its second extent, so its sides differ and it is refused. For
            // side 1 it makes no difference.
            const dim_t md[3] = {side, flat ? 1 : side, side};
            const unsigned mrank = volume ? 3 : 2;
            ql_array mask = nullptr;
            if (counted(ql_constant(&mask, 1.0, mrank, md, f32)) != QL_SUCCESS) {
                mismatch(name, "no mask");
                return;
            }
            dim_t mdims[4] = {md[0], md[1], volume ? md[2] : 1, 1};
            // The rank is counted from the extents, so a mask of side 1 has rank 1 and is refused,
            // and so is a flat 3 x 1 plane. A flat 3 x 1 x 3 volume still counts three dimensions
            // and is refused later, after the type has been checked.
            const int mnd = ndimsOf(mdims);
            const dim_t limit = volume ? 7 : 19;
            if (nd < (volume ? 3 : 2) || mnd != int(mrank))
                want = QL_ERR_INVALID_SIZE;
            else if (!listed)
                want = QL_ERR_UNSUPPORTED_TYPE;
            else if (flat || side > limit)
                want = QL_ERR_INVALID_SIZE;
            switch (which) {
                case 0:
                    got = ql_dilate(&out, a.handle, mask);
                    break;
                case 1:
                    got = ql_erode(&out, a.handle, mask);
                    break;
                case 2:
                    got = ql_dilate3(&out, a.handle, mask);
                    break;
                default:
                    got = ql_erode3(&out, a.handle, mask);
                    break;
            }
            // The mask belongs to this function alone and is released whether or not the filter
            // accepted it.
            expectCode("ql_release_array", counted(ql_release_array(mask)), QL_SUCCESS);
        } else {
            // 17 separates the filters: it is too large for the median, whose limit is 15, and
            // valid for the minimum and maximum, which go up to 19.
            static const dim_t kWindows[4] = {1, 2, 3, 17};
            const dim_t w = kWindows[in.byte() % 4];
            const bool sym = in.byte() % 2 == 1;
            const ql_border_type pad = sym ? QL_PAD_SYM : QL_PAD_ZERO;
            // The order matters for the median: a window of 1 succeeds before the element type is
            // looked at, so it succeeds for complex arrays too. An even window is refused before
            // the type as well.
            if (which == 4) {
                if (nd < 2)
                    want = QL_ERR_INVALID_SIZE;
                else if (w == 1)
                    want = QL_SUCCESS;
                else if (w % 2 == 0)
                    want = QL_ERR_INVALID_ARGUMENT;
                else if (!listed)
                    want = QL_ERR_UNSUPPORTED_TYPE;
                else if (w > 15)
                    want = QL_ERR_INVALID_ARGUMENT;
                got = ql_medfilt(&out, a.handle, w, w, pad);
            } else {
                // These two refuse symmetric padding and a window of 1, both of which the median
                // accepts, and they take the even window 2, which the median refuses.
                if (sym)
                    want = QL_ERR_INVALID_ARGUMENT;
                else if (nd < 2 || w == 1)
                    want = QL_ERR_INVALID_SIZE;
                else if (!listed)
                    want = QL_ERR_UNSUPPORTED_TYPE;
                else if (w > 19)
                    want = QL_ERR_INVALID_SIZE;
                got = which == 5 ? ql_minfilt(&out, a.handle, w, w, pad)
                                 : ql_maxfilt(&out, a.handle, w, w, pad);
            }
        }
        expectCode(name, counted(got), want);
        if (want != QL_SUCCESS) return;
        // None of these filters changes the extents or the type, so a's own description serves as
        // the model of the result.
        expectShape(name, out, a.dims, a.type);
        release(b);
        take(b, out, a.dims, a.type);
    }

    // The derivative and smoothing filters of a's array (the Gaussian filter
    // of small sizes, and the detectors that are not built), the result into
    // b.
    void smoothing(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        const uint8_t which = in.byte() % 6;
        const int t = a.type;
        const int nd = ndimsOf(a.dims);
        const bool real = t != c32 && t != c64;
        // Two nested sets of types: real is everything but complex, and image leaves out the
        // 64-bit integers as well.
        const bool image = real && t != s64 && t != u64;
        ql_array first = nullptr, second = nullptr;
        ql_err want = QL_SUCCESS;
        dim_t d[4] = {a.dims[0], a.dims[1], a.dims[2], a.dims[3]};
        int type = t;
        const char *name = "";
        ql_err got;
        switch (which) {
            case 0:
                name = "ql_gradient";
                // The gradient is the one entry here that tests for emptiness itself and not
                // through the number of dimensions; a single element is enough for it.
                want = elementsOf(a.dims) == 0                          ? QL_ERR_INVALID_SIZE
                       : (t == f32 || t == c32 || t == f64 || t == c64) ? QL_SUCCESS
                                                                        : QL_ERR_UNSUPPORTED_TYPE;
                got = ql_gradient(&first, &second, a.handle);
                break;
            case 1: {
                name = "ql_sobel_operator";
                // Size 3 is the accepted one and appears twice in the table, so half of the draws
                // get past this check.
                static const unsigned kSizes[4] = {3, 3, 1, 5};
                const unsigned size = kSizes[in.byte() % 4];
                want = size != 3 ? QL_ERR_INVALID_ARGUMENT
                       : nd < 2  ? QL_ERR_INVALID_SIZE
                       : image   ? QL_SUCCESS
                                 : QL_ERR_UNSUPPORTED_TYPE;
                // Floating images keep their type and all others give s32, for both derivatives
                // alike.
                if (t != f32 && t != f64) type = s32;
                got = ql_sobel_operator(&first, &second, a.handle, size);
                break;
            }
            case 2:
                name = "ql_sat";
                want = nd < 2 ? QL_ERR_INVALID_ARGUMENT
                       : real ? QL_SUCCESS
                              : QL_ERR_UNSUPPORTED_TYPE;
                // Sums over small integer types need more room: b8 and s16 go to s32, u8 and u16
                // to u32. The remaining types keep their own.
                if (t == b8 || t == s16) type = s32;
                if (t == u8 || t == u16) type = u32;
                got = ql_sat(&first, a.handle);
                break;
            case 3: {
                name = "ql_gaussian_kernel";
                static const int kSides[5] = {-1, 0, 1, 2, 5};
                // The two sides are drawn in order, rows first. Each may be -1 or 0, which must be
                // refused; d then holds those values, but is not used after a refusal.
                const int rows = kSides[in.byte() % 5], cols = kSides[in.byte() % 5];
                want = rows < 1 || cols < 1 ? QL_ERR_INVALID_ARGUMENT : QL_SUCCESS;
                d[0] = rows, d[1] = cols, d[2] = 1, d[3] = 1;
                type = f32;
                got = ql_gaussian_kernel(&first, rows, cols, 0, double(in.byte() % 3));
                break;
            }
            case 4: {
                name = "ql_dog";
                // The radii include -1, refused as an argument before the type is checked, and 9,
                // refused as not supported after it.
                static const int kRadii[5] = {-1, 0, 1, 2, 9};
                const int r1 = kRadii[in.byte() % 5], r2 = kRadii[in.byte() % 5];
                want = nd < 2 || nd > 3   ? QL_ERR_INVALID_ARGUMENT
                       : r1 < 0 || r2 < 0 ? QL_ERR_INVALID_ARGUMENT
                       : !image           ? QL_ERR_UNSUPPORTED_TYPE
                       : r1 > 8 || r2 > 8 ? QL_ERR_NOT_SUPPORTED
                                          : QL_SUCCESS;
                type = t == f64 ? f64 : f32;
                got = ql_dog(&first, a.handle, r1, r2);
                break;
            }
            // Both detectors must refuse every array with the same code, whatever its type or
            // shape, and leave both outputs null.
            default: {
                const bool gloh = in.byte() % 2 == 1;
                name = gloh ? "ql_gloh" : "ql_sift";
                ql_features feat = nullptr;
                want = QL_ERR_NONFREE_UNAVAILABLE;
                got =
                    gloh ? ql_gloh(&feat, &first, a.handle, 3, 0.04f, 10.f, 1.6f, true, 1.f, 0.05f)
                         : ql_sift(&feat, &first, a.handle, 3, 0.04f, 10.f, 1.6f, true, 1.f, 0.05f);
                if (feat != nullptr || first != nullptr) mismatch(name, "wrote an output");
                break;
            }
        }
        expectCode(name, counted(got), want);
        if (want != QL_SUCCESS) return;
        expectShape(name, first, d, type);
        // The functions with two outputs give both the same extents and type. The second is
        // checked and released here, the first goes on into slot b.
        if (second) {
            expectShape(name, second, d, type);
            expectCode("ql_release_array", counted(ql_release_array(second)), QL_SUCCESS);
        }
        release(b);
        take(b, first, d, type);
    }

    // The bilateral or mean-shift filter of a's array, grey or colour, with
    // sigmas and iteration counts the checks refuse or pass; the result
    // (f32 for the bilateral filter of types other than f64) into b.
    void edgePreserving(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        const uint8_t which = in.byte();
        // The lowest bit chooses the filter and the next one colour. Both sigmas and the iteration
        // count are read for either filter, though the bilateral one has no use for the count.
        const bool meanShift = which % 2 == 1;
        const bool color = (which / 2) % 2 == 1;
        static const float kSigmas[4] = {-1.0f, 0.0f, 1.0f, 2.5f};
        const float s = kSigmas[in.byte() % 4], c = kSigmas[in.byte() % 4];
        const unsigned iter = in.byte() % 3;
        const int nd = ndimsOf(a.dims);
        const int t = a.type;
        ql_err want = QL_SUCCESS;
        int type = t;
        ql_array out = nullptr;
        ql_err got;
        if (!meanShift) {
            const bool listed = t == f32 || t == f64 || t == b8 || t == s32 || t == u32 ||
                                t == u8 || t == s16 || t == u16;
            // Written as "not above zero", so a sigma that is not a number would be refused too.
            // The bilateral filter refuses 0, while the mean shift below refuses just negative
            // sigmas and a count of 0.
            if (!(s > 0) || !(c > 0))
                want = QL_ERR_INVALID_ARGUMENT;
            else if (nd < 2)
                want = QL_ERR_INVALID_SIZE;
            else if (!listed)
                want = QL_ERR_UNSUPPORTED_TYPE;
            // The bilateral filter gives a floating result and the mean shift keeps the input's
            // type.
            type = t == f64 ? f64 : f32;
            got = ql_bilateral(&out, a.handle, s, c, color);
        } else {
            const bool listed = t != c32 && t != c64;
            if (s < 0 || c < 0 || iter == 0)
                want = QL_ERR_INVALID_ARGUMENT;
            else if (nd < 2 || (color && a.dims[2] != 3))
                want = QL_ERR_INVALID_SIZE;
            else if (!listed)
                want = QL_ERR_UNSUPPORTED_TYPE;
            got = ql_mean_shift(&out, a.handle, s, c, iter, color);
        }
        const char *name = meanShift ? "ql_mean_shift" : "ql_bilateral";
        expectCode(name, counted(got), want);
        if (want != QL_SUCCESS) return;
        expectShape(name, out, a.dims, type);
        release(b);
        take(b, out, a.dims, type);
    }

    // Nine geometric entry points with arguments whose result extents follow from the input:
    // identity matrices, zero shifts, unit scales, a rotation by nothing or half a turn, and
    // windows of one pixel. The byte's remainder by 9 picks the entry, the next factor of 4 the
    // method.
    void geometry(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        const uint8_t which = in.byte();
        static const ql_interp_type kMethods[4] = {QL_INTERP_NEAREST, QL_INTERP_BILINEAR,
                                                   QL_INTERP_LOWER, QL_INTERP_LINEAR};
        const ql_interp_type method = kMethods[(which / 9) % 4];
        // The linear method is the one of the four that must be refused. The coordinates, unwrap
        // and wrap entries take no method and are not affected by it.
        const bool badMethod = method == QL_INTERP_LINEAR;
        const dim_t *ad = a.dims;
        const bool empty = elementsOf(ad) == 0;
        const int nd = ndimsOf(ad);
        dim_t d[4] = {ad[0], ad[1], ad[2], ad[3]};
        int type = a.type;
        ql_err want = QL_SUCCESS;
        ql_array out = nullptr;
        ql_err got = QL_SUCCESS;
        const char *name = "";
        // The rules of ql_transform's checks, for the entries that go
        // through it with an identity-like matrix and the input's extents.
        const auto viaTransform = [&]() {
            // The method is checked before the shape. An array with a fourth dimension is refused,
            // so setting the fourth extent to 1 describes each accepted result. The type is not
            // tested, as the model expects every one to be taken.
            if (badMethod)
                want = QL_ERR_INVALID_ARGUMENT;
            else if (empty || (nd != 2 && nd != 3))
                want = QL_ERR_INVALID_SIZE;
            d[3] = 1;
        };
        switch (which % 9) {
            case 0: {
                name = "ql_resize";
                // New sides of 1 to 8. The product is formed in double below, because the planes
                // of an empty array can have extents whose product exceeds 64 bits.
                const dim_t o0 = 1 + in.byte() % 8, o1 = 1 + in.byte() % 8;
                // Planes made larger stay within the target's memory bound.
                if (double(o0 * o1) * double(ad[2]) * double(ad[3]) * double(elementSize(type)) >
                    double(kMaxBytes))
                    return;
                if (badMethod) want = QL_ERR_INVALID_ARGUMENT;
                // A side that is empty stays empty, whatever size was asked for; an empty array is
                // no error for this entry, in contrast to the rotation.
                d[0] = ad[0] == 0 ? 0 : o0;
                d[1] = ad[1] == 0 ? 0 : o1;
                got = ql_resize(&out, a.handle, o0, o1, method);
                break;
            }
            case 1: {
                name = "ql_rotate";
                // Either angle maps the image onto a rectangle of the same sides, so the extents
                // are the input's with or without cropping.
                const float theta = in.byte() % 2 ? 3.14159265f : 0.0f;
                if (badMethod)
                    want = QL_ERR_INVALID_ARGUMENT;
                else if (empty)
                    want = QL_ERR_INVALID_SIZE;
                if (type == b8) type = u8;
                got = ql_rotate(&out, a.handle, theta, in.byte() % 2 == 0, method);
                break;
            }
            case 2: {
                name = "ql_transform";
                static const float id[6] = {1, 0, 0, 0, 1, 0};
                static const dim_t tdims[2] = {3, 2};
                // A 3 x 2 array holding the identity. It is released right after the call, before
                // the code of the call is judged.
                ql_array tf = nullptr;
                expectCode("ql_create_array", counted(ql_create_array(&tf, id, 2, tdims, f32)),
                           QL_SUCCESS);
                viaTransform();
                got = ql_transform(&out, a.handle, tf, 0, 0, method, in.byte() % 2 == 0);
                expectCode("ql_release_array", counted(ql_release_array(tf)), QL_SUCCESS);
                break;
            }
            case 3:
                name = "ql_translate";
                viaTransform();
                got = ql_translate(&out, a.handle, 0, 0, 0, 0, method);
                break;
            case 4:
                name = "ql_scale";
                viaTransform();
                got = ql_scale(&out, a.handle, 1, 1, 0, 0, method);
                break;
            case 5:
                name = "ql_skew";
                viaTransform();
                got = ql_skew(&out, a.handle, 0, 0, 0, 0, method, in.byte() % 2 == 0);
                break;
            case 6:
                name = "ql_transform_coordinates";
                // Needs a 3 x 3 matrix of a floating type, the shape being checked before the
                // type. The answer is the four corners of a rectangle as a 4 x 2 array.
                if (!(ad[0] == 3 && ad[1] == 3 && nd == 2))
                    want = QL_ERR_INVALID_ARGUMENT;
                else if (type != f32 && type != f64)
                    want = QL_ERR_UNSUPPORTED_TYPE;
                d[0] = 4, d[1] = 2, d[2] = 1, d[3] = 1;
                got = ql_transform_coordinates(&out, a.handle, 4, 3);
                break;
            case 7:
                name = "ql_unwrap";
                // Unit windows: one per pixel, as one column each.
                // An empty image may have a window count past 64 bits.
                if (ad[0] < 1 || ad[1] < 1)
                    want = QL_ERR_INVALID_ARGUMENT;
                else if (__builtin_mul_overflow(ad[0], ad[1], &d[1]))
                    want = QL_ERR_INVALID_SIZE;
                // The number of windows was written into d[1] by the overflow test above: a 4 x 5
                // plane has 20 windows of one pixel and gives 1 x 20 for each plane.
                d[0] = 1;
                got = ql_unwrap(&out, a.handle, 1, 1, 1, 1, 0, 0, true);
                break;
            default:
                name = "ql_wrap";
                // a as unit windows, one per column, into an ad[1] x 1 plane.
                if (ad[1] < 1)
                    want = QL_ERR_INVALID_ARGUMENT;
                else if (ad[0] != 1)
                    want = QL_ERR_INVALID_SIZE;
                // The reverse of the case above: 1 x 20 becomes a plane of 20 x 1. An extent other
                // than 1 in the first dimension does not match a window of one pixel and is
                // refused.
                d[0] = ad[1], d[1] = 1;
                got = ql_wrap(&out, a.handle, ad[1], 1, 1, 1, 1, 1, 0, 0, true);
                break;
        }
        expectCode(name, counted(got), want);
        if (want != QL_SUCCESS) return;
        expectShape(name, out, d, type);
        release(b);
        take(b, out, d, type);
    }

    // ql_pow2, ql_not, ql_factorial: their temporaries come and go inside.
    void composed(Input &in, Slot &a, Slot &b) {
        // Results and refusals are handled as in unary(), since which types these accept is not
        // modelled either.
        if (!a.handle) return;
        const uint8_t which = in.byte() % 3;
        ql_array out = nullptr;
        static const char *kNames[3] = {"ql_pow2", "ql_not", "ql_factorial"};
        const ql_err got = counted(which == 0   ? ql_pow2(&out, a.handle)
                                   : which == 1 ? ql_not(&out, a.handle)
                                                : ql_factorial(&out, a.handle));
        adoptResult(kNames[which], got, out, a.dims, b);
    }

    // A corner detector (FAST, SUSAN or Harris) on the slot's array with
    // settings valid or not: the code of the checks in their order, and on
    // success a list whose x array holds its count of corners.
    void corners(Input &in, Slot &a) {
        if (!a.handle) return;
        const uint8_t which = in.byte() % 3;
        // An edge of 0 to 4 pixels is kept free of corners. fits is true as soon as one of the two
        // extents has room for 2 x edge + 1 pixels, which is 9 for an edge of 4.
        const unsigned edge = in.byte() % 5;
        const int nd = ndimsOf(a.dims);
        const bool fits = a.dims[0] >= dim_t(2 * edge + 1) || a.dims[1] >= dim_t(2 * edge + 1);
        const bool real = a.type == f32 || a.type == f64;
        const bool grey = real || a.type == b8 || a.type == s32 || a.type == u32 || a.type == u8 ||
                          a.type == s16 || a.type == u16;
        // Half of the ratios are valid: 1 is the upper end and still accepted, 0 and 1.5 are
        // refused.
        static const float kRatios[4] = {0.5f, 1.0f, 0.0f, 1.5f};
        const float ratio = kRatios[in.byte() % 4];
        const bool ratioOk = ratio > 0.0f && ratio <= 1.0f;
        const char *name = "ql_fast";
        ql_features feat = nullptr;
        ql_err want = QL_SUCCESS, got;
        if (which == 0) {
            // The threshold is 0, 5, 10 or 15, with 0 refused, and the arc runs from 8 to 17, of
            // which 9 to 16 are accepted, so both ends are crossed by one.
            const float thr = float(in.byte() % 4) * 5.0f;
            const unsigned arc = 8 + in.byte() % 10;
            // All settings are checked before the image: an array with the wrong number of
            // dimensions and a bad threshold gives the invalid argument, not the invalid size.
            if (!fits || !(thr > 0.0f) || arc < 9 || arc > 16 || !ratioOk)
                want = QL_ERR_INVALID_ARGUMENT;
            else if (nd < 2 || nd > 3)
                want = QL_ERR_INVALID_SIZE;
            else if (!grey)
                want = QL_ERR_UNSUPPORTED_TYPE;
            got = ql_fast(&feat, a.handle, thr, arc, in.byte() % 2, ratio, edge);
        } else if (which == 1) {
            name = "ql_susan";
            const unsigned radius = in.byte() % 5;
            // Here a wrong number of dimensions is an invalid argument, unlike in the other two
            // detectors, and the radius may not exceed the edge.
            if (nd != 2 || radius > edge || !ratioOk || !fits)
                want = QL_ERR_INVALID_ARGUMENT;
            else if (!grey)
                want = QL_ERR_UNSUPPORTED_TYPE;
            got = ql_susan(&feat, a.handle, radius, 10.0f, 18.0f, ratio, edge);
        } else {
            name = "ql_harris";
            static const unsigned kBlocks[4] = {0, 3, 5, 33};
            const unsigned block = kBlocks[in.byte() % 4];
            // A block of 0 is judged like a block of 5, so half is 2 and one extent of at least 5
            // is needed. Block 33 is above the limit of 32 and refused for every size.
            const unsigned half = (block == 0 ? 5 : block) / 2;
            const bool wide = a.dims[0] >= dim_t(2 * half + 1) || a.dims[1] >= dim_t(2 * half + 1);
            const unsigned most = in.byte() % 3;
            if (nd != 2)
                want = QL_ERR_INVALID_SIZE;
            else if (!wide || block > 32)
                want = QL_ERR_INVALID_ARGUMENT;
            else if (!real)
                want = QL_ERR_UNSUPPORTED_TYPE;
            got = ql_harris(&feat, a.handle, most, 1.0f, 1.0f, block, 0.04f);
        }
        expectCode(name, counted(got), want);
        // A refused call leaves the list null, so there is nothing to read or release. The code
        // has been checked by the line before.
        if (!feat) return;
        dim_t n = -1;
        ql_array x = nullptr;
        expectCode("ql_get_features_num", counted(ql_get_features_num(&n, feat)), QL_SUCCESS);
        expectCode("ql_get_features_xpos", counted(ql_get_features_xpos(&x, feat)), QL_SUCCESS);
        // A list without corners has an array of 0 x 0 x 0 x 0, not 0 x 1 x 1 x 1, hence the zeros
        // in every place when n is 0.
        const dim_t wantDims[4] = {n, n > 0 ? 1 : 0, n > 0 ? 1 : 0, n > 0 ? 1 : 0};
        if (n < 0) mismatch(name, "count " + std::to_string(n));
        expectShape(name, x, wantDims, f32);
        // The x array is owned by the list and goes with it; releasing it separately here would be
        // one release too many.
        expectCode("ql_release_features", counted(ql_release_features(feat)), QL_SUCCESS);
    }

    // A feature list of a count from -2 to 13 and a second one sharing it,
    // read, one of their arrays perhaps retained beyond both lists, and both
    // released in either order.
    // Nearest-neighbour and Hamming matching of a against b, or a
    // homography from a (source x and y) to b (destination x and y): the
    // code of the first failing check, else the extents and types of the
    // answers. Calls whose work would be large are not made.
    void matching(Input &in, Slot &a, Slot &b) {
        if (!a.handle || !b.handle) return;
        // The first byte sends half of these steps to homography(); both families need two arrays.
        if (in.byte() % 2 == 0) return homography(in, a, b);
        static const dim_t kDistDims[4] = {0, 1, 2, -1};
        static const ql_match_type kKinds[4] = {QL_SAD, QL_SSD, QL_SHD, QL_ZSAD};
        // 2 and -1 are not valid dimensions for the distances. They are used as an index just in
        // the first test below, which asks for the range 0 to 3 before it does so.
        const dim_t dd = kDistDims[in.byte() % 4];
        const unsigned nDist = in.byte() % 4;
        const ql_match_type kind = kKinds[in.byte() % 4];
        const bool hamming = in.byte() % 2 == 0;
        const dim_t *q = a.dims, *t = b.dims;
        // dd is the dimension along which one feature's components lie, and the features are
        // counted along the other. With dd = 0, a query 8 x 100 holds 100 features of 8
        // components.
        const int other = dd == 0 ? 1 : 0;
        const int ty = a.type;
        // The Hamming entry point takes no kind of distance, so the checks that depend on the kind
        // use QL_SHD for it.
        const ql_match_type k = hamming ? QL_SHD : kind;
        ql_err want = QL_SUCCESS;
        // The first failing check decides. A length that differs from the training set's comes
        // before the shape, the number of matches, the kind and the types; a feature of more than
        // 256 components is refused last, as not supported.
        if (dd >= 0 && dd <= 3 && q[dd] != t[dd])
            want = QL_ERR_INVALID_SIZE;
        else if (q[2] != 1 || q[3] != 1 || t[2] != 1 || t[3] != 1)
            want = QL_ERR_INVALID_SIZE;
        else if (dd != 0 && dd != 1)
            want = QL_ERR_INVALID_SIZE;
        else if (nDist == 0 || nDist > unsigned(t[other]))
            want = QL_ERR_INVALID_SIZE;
        else if (k != QL_SAD && k != QL_SSD && k != QL_SHD)
            want = QL_ERR_INVALID_ARGUMENT;
        else if (a.type != b.type)
            want = QL_ERR_TYPE_MISMATCH;
        else if (k == QL_SHD && ty != u8 && ty != u16 && ty != u32 && ty != u64)
            want = QL_ERR_TYPE_MISMATCH;
        else if (ty == b8 || ty == c32 || ty == c64)
            want = QL_ERR_UNSUPPORTED_TYPE;
        else if (q[dd] > 256)
            want = QL_ERR_NOT_SUPPORTED;
        // The work is every query feature against every training feature, over all components: 8 x
        // 100 against 50 features is 40000 steps. Anything above four million is left out.
        if (want == QL_SUCCESS && double(q[0]) * double(q[1]) * double(t[other]) > 4000000) return;
        // An empty query may have any number of features, each with nDist
        // matches to give.
        const dim_t shape[4] = {dim_t(nDist), q[other], 1, 1};
        if (beyondBound(want, shape, u32)) return;
        const char *name = hamming ? "ql_hamming_matcher" : "ql_nearest_neighbour";
        ql_array idx = nullptr, dist = nullptr;
        const ql_err got =
            hamming
                ? counted(ql_hamming_matcher(&idx, &dist, a.handle, b.handle, dd, nDist))
                : counted(ql_nearest_neighbour(&idx, &dist, a.handle, b.handle, dd, nDist, kind));
        expectCode(name, got, want);
        if (got != QL_SUCCESS) return;
        // Distances of Hamming type and of u8 and u16 features are sums in u32, those of s16
        // features in s32. Other types keep their own.
        int distType = ty;
        if (k == QL_SHD || ty == u8 || ty == u16) distType = u32;
        if (ty == s16) distType = s32;
        expectShape(name, idx, shape, u32);
        expectShape(name, dist, shape, distType);
        // The answers are checked and dropped; no slot takes them over.
        expectCode(name, counted(ql_release_array(idx)), QL_SUCCESS);
        expectCode(name, counted(ql_release_array(dist)), QL_SUCCESS);
    }

    // a gives both source coordinates and b both destination coordinates, the same array twice.
    // The estimate may be meaningless for such points, so what is checked is the code, the 3 x 3
    // shape, the type and the range of the inlier count.
    void homography(Input &in, Slot &a, Slot &b) {
        // 0.05 lies below the smallest accepted threshold and 0.1 is exactly on it and accepted.
        // Zero iterations and the s32 output type are in their tables to be refused.
        static const float kThresholds[3] = {0.05f, 0.1f, 2.0f};
        static const unsigned kIterations[3] = {0, 1, 20};
        static const ql_dtype kTypes[3] = {f32, f64, s32};
        const ql_homography_type htype =
            in.byte() % 2 == 0 ? QL_HOMOGRAPHY_RANSAC : QL_HOMOGRAPHY_LMEDS;
        const float thr = kThresholds[in.byte() % 3];
        const unsigned iterations = kIterations[in.byte() % 3];
        const ql_dtype otype = kTypes[in.byte() % 3];
        const dim_t n = a.dims[0], m = b.dims[0];
        ql_err want = QL_SUCCESS;
        // The input types are checked before the points and the output type after them. At least
        // four points are needed, as many in a as in b, and the test on the elements catches
        // arrays such as 5 x 0, whose first extent looks valid.
        if (a.type != f32 || b.type != f32)
            want = QL_ERR_UNSUPPORTED_TYPE;
        else if (n <= 0 || m <= 0 || m != n || n < 4 || thr < 0.1f || iterations == 0)
            want = QL_ERR_INVALID_ARGUMENT;
        else if (elementsOf(a.dims) == 0 || elementsOf(b.dims) == 0)
            want = QL_ERR_INVALID_ARGUMENT;
        else if (otype != f32 && otype != f64)
            want = QL_ERR_UNSUPPORTED_TYPE;
        if (want == QL_SUCCESS && n > 20000) return;
        ql_array H = nullptr;
        int inliers = -1;
        const ql_err got = counted(ql_homography(&H, &inliers, a.handle, a.handle, b.handle,
                                                 b.handle, htype, thr, iterations, otype));
        expectCode("ql_homography", got, want);
        if (got != QL_SUCCESS) return;
        const dim_t shape[4] = {3, 3, 1, 1};
        expectShape("ql_homography", H, shape, otype);
        // inliers starts at -1, so a success that does not write the count is reported here.
        if (inliers < 0 || inliers > n) mismatch("ql_homography", "inlier count");
        expectCode("ql_homography", counted(ql_release_array(H)), QL_SUCCESS);
    }

    // Makes a feature list and a second handle to it, reads the five arrays through both, and
    // releases the two in an order the input chooses. One array may be retained on its own and
    // must outlive both lists.
    void features(Input &in) {
        // The count runs from -2 to 13. Creation must succeed for negative counts and 0 as well,
        // and the list must then report that same count.
        const dim_t num = dim_t(in.byte() % 16) - 2;
        ql_features feat = nullptr, copy = nullptr;
        expectCode("ql_create_features", counted(ql_create_features(&feat, num)), QL_SUCCESS);
        if (!feat) return;
        expectCode("ql_retain_features", counted(ql_retain_features(&copy, feat)), QL_SUCCESS);
        using Getter = ql_err (*)(ql_array *, const ql_features);
        static const Getter kGetters[5] = {ql_get_features_xpos, ql_get_features_ypos,
                                           ql_get_features_score, ql_get_features_orientation,
                                           ql_get_features_size};
        const dim_t want[4] = {num, 1, 1, 1};
        // One byte decides which array is retained, whether one is at all, and which list goes
        // first.
        const uint8_t choice = in.byte();
        ql_array kept = nullptr;
        // Both handles have to give the same count and the same kind of arrays, as they share one
        // list.
        for (ql_features list : {feat, copy}) {
            if (!list) continue;
            dim_t n = -99;
            expectCode("ql_get_features_num", counted(ql_get_features_num(&n, list)), QL_SUCCESS);
            if (n != num) mismatch("ql_get_features_num", "count " + std::to_string(n));
            for (int g = 0; g < 5; g++) {
                // The place starts with a value that is not null, so a list without features has
                // to write the null handle itself to pass the test below.
                ql_array arr = reinterpret_cast<ql_array>(1);
                expectCode("ql_get_features_*", counted(kGetters[g](&arr, list)), QL_SUCCESS);
                if ((num > 0) != (arr != nullptr)) mismatch("ql_get_features_*", "array handle");
                if (!arr || arr == reinterpret_cast<ql_array>(1)) continue;
                expectShape("ql_get_features_*", arr, want, f32);
                // Happens for an odd choice, for the one getter that matches its remainder by 5,
                // and while reading through the second list. So kept receives at most one handle
                // and none is lost by overwriting.
                if (list == copy && choice % 5 == g && choice % 2)
                    expectCode("ql_retain_array", counted(ql_retain_array(&kept, arr)), QL_SUCCESS);
            }
        }
        // Bit 3 of the choice swaps the order, so the shared contents are given up once by the
        // original and once by the second handle last.
        const bool copyFirst = choice & 8;
        if (copyFirst && copy)
            expectCode("ql_release_features", counted(ql_release_features(copy)), QL_SUCCESS);
        expectCode("ql_release_features", counted(ql_release_features(feat)), QL_SUCCESS);
        if (!copyFirst && copy)
            expectCode("ql_release_features", counted(ql_release_features(copy)), QL_SUCCESS);
        if (!kept) return;
        // Both lists are gone by now. The retained array must still describe itself correctly, and
        // its handle is the last thing to release.
        expectShape("a retained feature array", kept, want, f32);
        expectCode("ql_release_array", counted(ql_release_array(kept)), QL_SUCCESS);
    }

    // Oriented binary features of slot a, or of a fresh square f32 image of
    // 40 to 103 pixels a side from the input's bytes, with settings that may
    // each be refused: the first refusal in the order image, threshold,
    // budget, scale, levels decides the code; f32 and f64 images succeed with
    // a list of n features and (8, n) descriptors.
    void orb(Input &in, Slot &a) {
        // pick is read as bit fields: bit 0 asks for an image of its own, bits 1 and 2 choose the
        // threshold, the bits above 3 and above 5 the budget and the scale, and bit 6 the last
        // argument. pick = 1 means an own image with 0.2, 100 and 1.5.
        const uint8_t pick = in.byte();
        ql_array own = nullptr;
        dim_t d[4] = {a.dims[0], a.dims[1], a.dims[2], a.dims[3]};
        int type = a.type;
        ql_array img = a.handle;
        if (pick % 2) {
            // One byte is read per pixel below. The smallest image takes 1600, so short inputs run
            // out and the rest of the image is filled with zeros.
            const dim_t side = 40 + dim_t(in.byte() % 64);
            std::vector<float> pixels(size_t(side * side));
            for (float &v : pixels) v = float(in.byte() % 4) * 0.25f;
            const dim_t dims[2] = {side, side};
            expectCode("ql_create_array",
                       counted(ql_create_array(&own, pixels.data(), 2, dims, f32)), QL_SUCCESS);
            // The model now describes the new image; slot a is neither read nor changed in this
            // case.
            d[0] = d[1] = side;
            d[2] = d[3] = 1;
            type = f32;
            img = own;
        }
        if (!img) return;
        // Each table starts with a valid setting and holds refused ones as well, such as
        // thresholds of 0 and -1, a budget of 0, a scale of 1 and 0 levels.
        static const float kThr[4] = {0.2f, 0.0f, -1.0f, 0.5f};
        static const unsigned kMax[3] = {100, 0, 1};
        static const float kScale[3] = {1.5f, 1.0f, 2.0f};
        static const unsigned kLevels[3] = {4, 0, 1};
        const float thr = kThr[(pick >> 1) % 4];
        const unsigned maxFeat = kMax[(pick >> 3) % 3];
        const float scale = kScale[(pick >> 5) % 3];
        const unsigned levels = kLevels[in.byte() % 3];
        ql_err want = QL_SUCCESS;
        // All of these give the same code, so their order among themselves does not show. What
        // does show is that the type is refused after them.
        if (!(d[0] >= 7 && d[1] >= 7 && d[2] == 1 && d[3] == 1) || !(thr > 0.0f) || maxFeat == 0 ||
            !(scale > 1.0f) || levels == 0)
            want = QL_ERR_INVALID_ARGUMENT;
        else if (type != f32 && type != f64)
            want = QL_ERR_UNSUPPORTED_TYPE;
        ql_features feat = nullptr;
        ql_array desc = nullptr;
        const ql_err got =
            counted(ql_orb(&feat, &desc, img, thr, maxFeat, scale, levels, (pick & 64) != 0));
        expectCode("ql_orb", got, want);
        if (got == QL_SUCCESS) {
            dim_t n = -1;
            expectCode("ql_get_features_num", counted(ql_get_features_num(&n, feat)), QL_SUCCESS);
            // The budget is an upper bound, so any count from 0 to maxFeat is accepted; the number
            // of features found is not predicted.
            if (n < 0 || n > dim_t(maxFeat)) mismatch("ql_orb", "count " + std::to_string(n));
            // Eight words of u32 for each feature, as 8 x n. Without features the descriptors are
            // 0 x 0 x 0 x 0, as in corners().
            const dim_t want4[4] = {n > 0 ? 8 : 0, n, n > 0 ? 1 : 0, n > 0 ? 1 : 0};
            expectShape("ql_orb descriptors", desc, want4, u32);
            expectCode("ql_release_features", counted(ql_release_features(feat)), QL_SUCCESS);
            expectCode("ql_release_array", counted(ql_release_array(desc)), QL_SUCCESS);
        }
        if (own) expectCode("ql_release_array", counted(ql_release_array(own)), QL_SUCCESS);
    }

    // A result whose acceptance depends on type rules the model leaves out:
    // success or a refusal of the operand's type (some functions refuse it as
    // an invalid argument), and on success the operand's extents.
    void adoptResult(const char *call, ql_err got, ql_array out, const dim_t dims[4], Slot &into) {
        // The four codes listed are the outcomes accepted here. An invalid size is not among them,
        // because a function of one operand has no extents to reject.
        if (got != QL_SUCCESS && got != QL_ERR_UNSUPPORTED_TYPE && got != QL_ERR_NOT_SUPPORTED &&
            got != QL_ERR_INVALID_ARGUMENT)
            mismatch(call, "gave " + std::to_string(got));
        if (got != QL_SUCCESS) return;
        expectShape(call, out, dims, -1);
        ql_dtype type = f32;
        ql_get_type(&type, out);
        // dims may be the extents of the very slot that is about to be replaced, so they are
        // copied before release() and take() touch it. The copy has a null handle and owns
        // nothing.
        const Slot keep{nullptr, {dims[0], dims[1], dims[2], dims[3]}, 0};
        release(into);
        take(into, out, keep.dims, static_cast<int>(type));
    }

    // Converts a's elements into any of the types, or asks for a type that does not exist. The one
    // pair the model leaves open is complex to real, which may be refused with any code.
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
        // The extents are saved because b may be a. The result's type is the one asked for, so a's
        // own type is not needed afterwards.
        const Slot source = a;
        release(b);
        take(b, out, source.dims, type);
    }

    // Copies a slot's elements to the host. The buffer is one byte longer than the elements, so
    // its pointer is a real one for an empty array; the sanitizers watch for writes past its end.
    void read(Slot &s) {
        if (!s.handle) return;
        std::vector<unsigned char> data(
            static_cast<size_t>(elementsOf(s.dims)) * elementSize(s.type) + 1);
        expectCode("ql_get_data_ptr", counted(ql_get_data_ptr(data.data(), s.handle)), QL_SUCCESS);
    }

    // Writes host data over an existing array, with fewer bytes than it holds, exactly as many, or
    // one element too many.
    void write(Input &in, Slot &s) {
        if (!s.handle) return;
        const size_t exact = static_cast<size_t>(elementsOf(s.dims)) * elementSize(s.type);
        const uint8_t b = in.byte() % 4;
        // Fewer bytes, all of them, or more than the array holds.
        const size_t bytes = b == 0 ? exact / 2 : b == 3 ? exact + elementSize(s.type) : exact;
        // One element more than the division gives, so the buffer covers a byte count that is no
        // multiple of the element size: 6 bytes of f32 give 1 + 1 elements, 8 bytes.
        const std::vector<unsigned char> data =
            hostData(static_cast<dim_t>(bytes / elementSize(s.type)) + 1, s.type);
        // A strided array takes its elements packed, written through its
        // strides, so its gaps and overlapping lines do not change the count.
        const ql_err want = bytes <= exact ? QL_SUCCESS : QL_ERR_INVALID_ARGUMENT;
        expectCode("ql_write_array", counted(ql_write_array(s.handle, data.data(), bytes, qlHost)),
                   want);
    }

    // Gives a's elements another shape. A drawn shape rarely has the right number of elements, so
    // half of the draws are turned into a column of all of them, which has to succeed.
    void moddims(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        dim_t given[5], d[4];
        unsigned ndims = shape(in, given, d);
        // Often the same elements in another arrangement.
        if (in.byte() % 2 == 0 && ndims >= 1) {
            ndims = 2;
            // given and d are changed together: the first is what the library is passed and the
            // second what the model expects.
            given[0] = d[0] = elementsOf(a.dims);
            given[1] = d[1] = 1;
            d[2] = d[3] = 1;
        }
        ql_err want = QL_SUCCESS;
        // No dimensions at all is an invalid argument here, where the creation functions call it
        // an invalid size. An empty array may take any other empty shape, since both counts are 0.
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
        // A quarter of these steps leave the slots alone and test integer reductions on data of
        // their own, where the wrapped result can be computed exactly.
        if (in.byte() % 4 == 0) return wrappingReductions(in);
        // Sums of floating types only: the model does not follow integer sums.
        if (!a.handle || !isFloating(a.type)) return;
        // -1 and 4 are the two values just outside the valid dimensions 0 to 3.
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
            // The reduced dimension becomes 1. For 0 x 2^40 of f32 along dimension 0 this gives
            // 2^40 elements, at least kNoDeviceHolds, so the call is made and must run out of
            // memory. For 0 x 2^31 it gives 8 GiB, which a device might hold, so the call is left
            // out.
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
        // The dimension is judged first, then the size. For a dimension out of range the shape was
        // not computed and kind is still Fits.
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

    // Sums and products of signed integers that leave their type wrap, over
    // the whole array and along dimension 0.
    static void wrappingReductions(Input &in) {
        const bool wide = in.byte() % 2;
        const bool product = in.byte() % 2;
        // 1 to 40 values. With one value the sum is that value and nothing wraps, so the plain
        // case is covered as well.
        const dim_t n = 1 + in.byte() % 40;
        std::vector<long long> values(static_cast<size_t>(n));
        // The expected value is computed in unsigned arithmetic, where overflow wraps by
        // definition; doing the same with signed numbers would be undefined. It starts at the
        // identity of the operation, 1 or 0.
        unsigned long long wrapped = product ? 1 : 0;
        for (dim_t i = 0; i < n; i++) {
            // Values at the top of the type, counting down, with each third one negated. They all
            // fit the type by themselves, so it is the reduction that overflows.
            const long long big = wide ? LLONG_MAX - i : INT_MAX - i;
            values[static_cast<size_t>(i)] = i % 3 == 2 ? -big : big;
            const unsigned long long v = static_cast<unsigned long long>(values[i]);
            wrapped = product ? wrapped * v : wrapped + v;
        }
        // The lower 32 bits of a sum or product depend on the lower 32 bits of the operands alone,
        // so one 64-bit computation serves both widths. For two s32 values, 2147483647 +
        // 2147483646 = 4294967293, which becomes -3.
        const long long want = wide ? static_cast<long long>(wrapped)
                                    : static_cast<int>(static_cast<unsigned>(wrapped));
        std::vector<int> narrow(values.begin(), values.end());
        const void *data = wide ? static_cast<const void *>(values.data()) : narrow.data();
        ql_array arr = nullptr, line = nullptr;
        const ql_dtype type = wide ? s64 : s32;
        expectCode("ql_create_array", counted(ql_create_array(&arr, data, 1, &n, type)),
                   QL_SUCCESS);
        double re = 0, im = 0;
        const char *all = product ? "ql_product_all" : "ql_sum_all";
        expectCode(all,
                   counted(product ? ql_product_all(&re, &im, arr) : ql_sum_all(&re, &im, arr)),
                   QL_SUCCESS);
        // The library returns the total as a double. The expected value is converted the same way,
        // so rounding of large 64-bit results affects both sides equally.
        if (re != static_cast<double>(want)) mismatch(all, "did not wrap: " + std::to_string(re));
        const char *along = product ? "ql_product" : "ql_sum";
        expectCode(along, counted(product ? ql_product(&line, arr, 0) : ql_sum(&line, arr, 0)),
                   QL_SUCCESS);
        long long got = 0;
        int got32 = 0;
        // The destination has to match the element size: eight bytes for s64 and four for s32,
        // hence the two variables.
        expectCode("ql_get_data_ptr",
                   counted(ql_get_data_ptr(wide ? static_cast<void *>(&got) : &got32, line)),
                   QL_SUCCESS);
        if ((wide ? got : got32) != want) mismatch(along, "did not wrap");
        ql_release_array(line);
        ql_release_array(arr);
    }

    // Takes a user lock, clears it, or asks for the device pointer of the array's buffer. All
    // three must succeed in any order and any number of times.
    void lock(Input &in, Slot &s) {
        if (!s.handle) return;
        switch (in.byte() % 3) {
            case 0:
                expectCode("ql_lock_array", counted(ql_lock_array(s.handle)), QL_SUCCESS);
                // Tells release() to unlock first. The flag stays set after an unlock in a later
                // step, so the release may unlock once more, which must succeed as it does for an
                // array that was never locked.
                s.locked = true;
                break;
            case 1:
                expectCode("ql_unlock_array", counted(ql_unlock_array(s.handle)), QL_SUCCESS);
                break;
            default: {
                // The pointer is given back in the destructor. The same buffer may be asked for
                // several times, and each pointer received is freed once. Null, when there is no
                // buffer, is not recorded.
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

    // Null in the place of an output, an input array or a host destination must be refused with a
    // code and not be followed.
    void nullArguments(Input &in, Slot &s) {
        // The one entry serves as extent and as data: two f32 elements take the eight bytes of
        // this number.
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
                // For an empty array there is nothing to copy, so even a null destination has to
                // succeed. With elements it is an invalid argument.
                if (s.handle)
                    expectCode("ql_get_data_ptr", counted(ql_get_data_ptr(nullptr, s.handle)),
                               elementsOf(s.dims) == 0 ? QL_SUCCESS : QL_ERR_INVALID_ARGUMENT);
                break;
        }
    }

    // More than one matrix: an extent other than 1 past the second (for an
    // array without elements too).
    static bool isBatch(const dim_t d[4]) { return d[2] != 1 || d[3] != 1; }

    static bool lapackAvailable() {
        // Asked once per process and then remembered, since the answer is a property of the
        // library that was loaded.
        static const bool available = [] {
            bool out = false;
            expectCode("ql_is_lapack_available", counted(ql_is_lapack_available(&out)), QL_SUCCESS);
            return out;
        }();
        return available;
    }

    // A linear-algebra entry point on slot a (and b): the checks in their
    // order, then success with the model's shapes, or 301 where the library
    // has no linear algebra routines. Work on matrices of more than 4096
    // elements (or of an extent above 256) is not asked for, and the
    // singular value decomposition runs on an identity (the slots' values
    // are arbitrary).
    void linalg(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        // The three values that the checks share. Their order differs from one entry point to the
        // next, so each case builds its own want from them.
        const bool batch = isBatch(a.dims);
        const bool floating = isFloating(a.type);
        // k is the length of the main diagonal, the inner extent of a factorization. It is 0 for
        // an empty matrix, which needs no routine and succeeds even where none is available.
        const dim_t m = a.dims[0], n = a.dims[1], k = m < n ? m : n;
        // Q of a QR factorization is M x M: both extents stay small too.
        const bool small = elementsOf(a.dims) <= 4096 && m <= 256 && n <= 256;
        const ql_err computed = lapackAvailable() ? QL_SUCCESS : QL_ERR_NOT_SUPPORTED;
        ql_array o1 = nullptr, o2 = nullptr, o3 = nullptr;
        // The results of this family are plain matrices, so the third and fourth extents are 1
        // throughout.
        auto expectMatrix = [&](const char *call, ql_array out, dim_t rows, dim_t cols, int type) {
            const dim_t d[4] = {rows, cols, 1, 1};
            expectShape(call, out, d, type);
        };
        // Accepts a null handle, so a case can drop all its outputs the same way whether the call
        // succeeded or was refused.
        auto drop = [&](ql_array h) {
            if (h) expectCode("ql_release_array", counted(ql_release_array(h)), QL_SUCCESS);
        };
        // The order most factorizations check in: a batch first, then the type. The tests written
        // as !want below rely on success being the zero code.
        const ql_err batchOrType = batch       ? QL_ERR_INVALID_BATCH
                                   : !floating ? QL_ERR_INVALID_ARGUMENT
                                               : QL_SUCCESS;
        // Values 0 to 8 are entry points with one matrix and return from their case. The other
        // four fall through to the functions of two operands, which read a further byte.
        switch (in.byte() % 13) {
            case 0: {
                // An empty matrix needs no factorization (here and below).
                const ql_err want = batchOrType ? batchOrType : k > 0 ? computed : QL_SUCCESS;
                if (want == QL_SUCCESS && !small) return;
                expectCode("ql_lu", counted(ql_lu(&o1, &o2, &o3, a.handle)), want);
                if (want != QL_SUCCESS) return;
                // For a 5 x 3 matrix k is 3: the lower factor is 5 x 3, the upper one 3 x 3, and
                // the pivots name a row for each of the 5 rows.
                expectMatrix("ql_lu", o1, m, k, a.type);
                expectMatrix("ql_lu", o2, k, n, a.type);
                expectMatrix("ql_lu", o3, m, 1, s32);
                return drop(o1), drop(o2), drop(o3);
            }
            case 1: {
                const ql_err want = batchOrType ? batchOrType : k > 0 ? computed : QL_SUCCESS;
                if (want == QL_SUCCESS && !small) return;
                // The factors replace a's elements and the one output holds the pivots. a keeps
                // its extents and type, so the model of the slot stays right.
                expectCode("ql_lu_inplace",
                           counted(ql_lu_inplace(&o1, a.handle, in.byte() % 2 == 0)), want);
                return drop(o1);
            }
            case 2: {
                ql_err want = batchOrType;
                // For Cholesky the type is checked before the matrix has to be square. The
                // determinant below checks in the opposite order, so a 3 x 2 integer matrix gives
                // different codes.
                if (!want && m != n) want = QL_ERR_INVALID_SIZE;
                if (!want && m > 0) want = computed;
                if (want == QL_SUCCESS && !small) return;
                int info = -1;
                if (in.byte() % 2) {
                    expectCode("ql_cholesky_inplace",
                               counted(ql_cholesky_inplace(&info, a.handle, true)), want);
                    return;
                }
                // info tells how far the factorization came. The elements are arbitrary, so it is
                // not compared with anything.
                expectCode("ql_cholesky", counted(ql_cholesky(&o1, &info, a.handle, false)), want);
                if (want == QL_SUCCESS) expectMatrix("ql_cholesky", o1, m, n, a.type);
                return drop(o1);
            }
            case 3: {
                ql_err want = batch       ? QL_ERR_INVALID_BATCH
                              : m != n    ? QL_ERR_INVALID_SIZE
                              : !floating ? QL_ERR_INVALID_ARGUMENT
                                          : QL_SUCCESS;
                // The empty product needs no factorization.
                if (!want && m > 0) want = computed;
                if (want == QL_SUCCESS && !small) return;
                double re = 0, im = 0;
                expectCode("ql_det", counted(ql_det(&re, &im, a.handle)), want);
                return;
            }
            case 4: {
                const ql_err want = batchOrType ? batchOrType : k > 0 ? computed : QL_SUCCESS;
                if (want == QL_SUCCESS && !small) return;
                if (in.byte() % 2) {
                    expectCode("ql_qr_inplace", counted(ql_qr_inplace(&o1, a.handle)), want);
                    // The in-place form has one output, the k scalar factors of the reflections,
                    // since the matrix itself is overwritten.
                    if (want == QL_SUCCESS) expectMatrix("ql_qr_inplace", o1, k, 1, a.type);
                    return drop(o1);
                }
                expectCode("ql_qr", counted(ql_qr(&o1, &o2, &o3, a.handle)), want);
                if (want == QL_SUCCESS) {
                    // The full form: a 5 x 3 matrix gives Q of 5 x 5, R of 5 x 3 and 3 scalar
                    // factors.
                    expectMatrix("ql_qr", o1, m, m, a.type);
                    expectMatrix("ql_qr", o2, m, n, a.type);
                    expectMatrix("ql_qr", o3, k, 1, a.type);
                }
                return drop(o1), drop(o2), drop(o3);
            }
            case 5: {
                ql_err want = batchOrType;
                // An empty matrix has rank 0 in both libraries.
                if (!want && elementsOf(a.dims) > 0) want = computed;
                if (want == QL_SUCCESS && !small) return;
                unsigned r = 0;
                expectCode("ql_rank", counted(ql_rank(&r, a.handle, 1e-3)), want);
                // The rank of arbitrary values is not known to the model, but it cannot exceed the
                // number of rows.
                if (want == QL_SUCCESS && r > unsigned(m)) mismatch("ql_rank", "rank above rows");
                return;
            }
            case 6: {
                // Batch, then square, then type, the order of the determinant. The inverse of a
                // singular matrix is not told apart: the call must succeed and give the same
                // extents.
                ql_err want = batch ? QL_ERR_INVALID_BATCH : QL_SUCCESS;
                if (!want && m != n) want = QL_ERR_INVALID_SIZE;
                if (!want && !floating) want = QL_ERR_INVALID_ARGUMENT;
                if (!want && m > 0) want = computed;
                if (want == QL_SUCCESS && !small) return;
                expectCode("ql_inverse", counted(ql_inverse(&o1, a.handle, QL_MAT_NONE)), want);
                if (want == QL_SUCCESS) expectMatrix("ql_inverse", o1, m, n, a.type);
                return drop(o1);
            }
            case 7: {
                // A fourth dimension is an invalid argument here and a third one an invalid batch,
                // two codes for what the other entries refuse alike. An unfit type has a code of
                // its own too.
                ql_err want = a.dims[3] != 1 ? QL_ERR_INVALID_ARGUMENT
                              : batch        ? QL_ERR_INVALID_BATCH
                              : !floating    ? QL_ERR_UNSUPPORTED_TYPE
                                             : computed;
                // A call on the slot is made when it is to be refused. The accepted case continues
                // on a matrix made for it.
                if (want != QL_SUCCESS) {
                    expectCode("ql_svd", counted(ql_svd(&o1, &o2, &o3, a.handle)), want);
                    return;
                }
                ql_array eye = nullptr;
                const dim_t d[2] = {3, 2};
                expectCode("ql_identity",
                           counted(ql_identity(&eye, 2, d, static_cast<ql_dtype>(a.type))),
                           QL_SUCCESS);
                // With a 3 x 2 matrix the left vectors are 3 x 3 and the right ones 2 x 2. The
                // singular values in o2 are released without a check of their shape.
                const bool inPlace = in.byte() % 2;
                expectCode(inPlace ? "ql_svd_inplace" : "ql_svd",
                           counted(inPlace ? ql_svd_inplace(&o1, &o2, &o3, eye)
                                           : ql_svd(&o1, &o2, &o3, eye)),
                           QL_SUCCESS);
                expectMatrix("ql_svd", o1, 3, 3, a.type);
                expectMatrix("ql_svd", o3, 2, 2, a.type);
                drop(eye);
                return drop(o1), drop(o2), drop(o3);
            }
            case 8: {
                // Only the enumeration's own values: others are not values of
                // its type (the unit tests pass them).
                const ql_norm_type type = static_cast<ql_norm_type>(in.byte() % 8);
                ql_err want = batchOrType;
                // This norm needs a decomposition the library does not offer and is refused; the
                // others are expected to work without the linear algebra routines, as computed is
                // not used.
                if (!want && type == QL_NORM_MATRIX_2) want = QL_ERR_NOT_SUPPORTED;
                if (want == QL_SUCCESS && !small) return;
                double out = -1;
                expectCode("ql_norm", counted(ql_norm(&out, a.handle, type, 2, 3)), want);
                return;
            }
            default:
                break;
        }
        // Two operands: matmul, dot, solve and solve with a factorization.
        if (!b.handle) return;
        // These functions read both slots, which may be the same one. Nothing is put into a slot,
        // so no copies are needed.
        const bool batchB = isBatch(b.dims);
        const bool sameType = a.type == b.type;
        const bool bothSmall = small && elementsOf(b.dims) <= 4096;
        switch (in.byte() % 4) {
            case 0: {
                // The classic rule: m x n times n x p gives m x p. The types are compared before
                // the extents, and whether the shared type is floating is asked last.
                ql_err want = batchB || batch ? QL_ERR_INVALID_BATCH : QL_SUCCESS;
                if (!want && !sameType) want = QL_ERR_TYPE_MISMATCH;
                if (!want && a.dims[1] != b.dims[0]) want = QL_ERR_INVALID_SIZE;
                if (!want && !floating) want = QL_ERR_UNSUPPORTED_TYPE;
                // No inner extent: zeros without the library.
                if (!want && a.dims[1] > 0 && m > 0 && b.dims[1] > 0) want = computed;
                if (want == QL_SUCCESS && !bothSmall) return;
                expectCode("ql_matmul",
                           counted(ql_matmul(&o1, a.handle, b.handle, QL_MAT_NONE, QL_MAT_NONE)),
                           want);
                if (want == QL_SUCCESS) expectMatrix("ql_matmul", o1, m, b.dims[1], a.type);
                return drop(o1);
            }
            case 1: {
                // The dot product compares the lengths before anything else. It does not depend on
                // the linear algebra routines, so success is expected where they are missing too.
                ql_err want = a.dims[0] != b.dims[0] ? QL_ERR_INVALID_SIZE : QL_SUCCESS;
                if (!want && (batchB || batch || a.dims[1] != 1 || b.dims[1] != 1))
                    want = QL_ERR_INVALID_BATCH;
                if (!want && !sameType) want = QL_ERR_TYPE_MISMATCH;
                if (!want && !floating) want = QL_ERR_UNSUPPORTED_TYPE;
                if (want == QL_SUCCESS && !bothSmall) return;
                expectCode("ql_dot",
                           counted(ql_dot(&o1, a.handle, b.handle, QL_MAT_CONJ, QL_MAT_NONE)),
                           want);
                if (want == QL_SUCCESS) expectMatrix("ql_dot", o1, 1, 1, a.type);
                return drop(o1);
            }
            case 2: {
                // Each operand must be floating before the two types are compared. The right side
                // needs as many rows as the matrix; the solution has one row per column of it, so
                // 5 x 3 and 5 x 2 give 3 x 2.
                ql_err want = batchB || batch ? QL_ERR_INVALID_BATCH : QL_SUCCESS;
                if (!want && !floating) want = QL_ERR_INVALID_ARGUMENT;
                if (!want && !isFloating(b.type)) want = QL_ERR_INVALID_ARGUMENT;
                if (!want && !sameType) want = QL_ERR_TYPE_MISMATCH;
                if (!want && b.dims[0] != a.dims[0]) want = QL_ERR_INVALID_SIZE;
                if (!want && elementsOf(a.dims) > 0 && b.dims[1] > 0) want = computed;
                if (want == QL_SUCCESS && !bothSmall) return;
                expectCode("ql_solve", counted(ql_solve(&o1, a.handle, b.handle, QL_MAT_NONE)),
                           want);
                if (want == QL_SUCCESS) expectMatrix("ql_solve", o1, n, b.dims[1], a.type);
                return drop(o1);
            }
            default: {
                // Pivots of zeros name no row: refused before the solver.
                ql_err want = batchB || batch ? QL_ERR_INVALID_BATCH : QL_SUCCESS;
                if (!want && (!floating || !isFloating(b.type))) want = QL_ERR_INVALID_ARGUMENT;
                if (!want && !sameType) want = QL_ERR_TYPE_MISMATCH;
                if (!want && (m != n || b.dims[0] != m)) want = QL_ERR_INVALID_SIZE;
                // With rows to permute, the pivots of zero are an invalid argument, so the solver
                // is never reached. An empty system has no pivot to look at and must succeed.
                if (!want && m > 0) want = QL_ERR_INVALID_ARGUMENT;
                if (want == QL_SUCCESS && !bothSmall) return;
                // An array made with ql_constant needs an extent of at least 1, so an empty system
                // gets one pivot it does not use.
                const dim_t pd[1] = {m > 0 ? m : 1};
                ql_array piv = nullptr;
                expectCode("ql_constant", counted(ql_constant(&piv, 0, 1, pd, s32)), QL_SUCCESS);
                expectCode("ql_solve_lu",
                           counted(ql_solve_lu(&o1, a.handle, piv, b.handle, QL_MAT_NONE)), want);
                drop(piv);
                return drop(o1);
            }
        }
    }

    // ---- The families beyond the core: each call's code and result as far
    // as the model follows them. Where it leaves a family's type rules out,
    // a refusal of the operand types is accepted (typeRefusal), and a result
    // is adopted with the extents the model predicts. ----

    // A refusal of the operand types (or of their combination): the model
    // does not follow the type lists of most families.
    static bool typeRefusal(ql_err e) {
        // An invalid argument is included because some functions use that code for a type they do
        // not take. An invalid size is not; refusal() adds it for families whose extents are not
        // modelled in full.
        return e == QL_ERR_UNSUPPORTED_TYPE || e == QL_ERR_TYPE_MISMATCH ||
               e == QL_ERR_NOT_SUPPORTED || e == QL_ERR_INVALID_ARGUMENT;
    }
    static bool refusal(ql_err e) { return typeRefusal(e) || e == QL_ERR_INVALID_SIZE; }

    // got is a success or one the model allows; true on success.
    static bool succeededOr(const char *call, ql_err got, bool (*allowed)(ql_err)) {
        // allowed is one of the two predicates above. On false the call has made nothing, so
        // callers simply return or go on; any other code ends the run here.
        if (got == QL_SUCCESS) return true;
        if (!allowed(got)) mismatch(call, "gave " + std::to_string(got));
        return false;
    }

    // A new result into slot `into`: its extents checked against want (when
    // given) and its type against type (when not -1).
    void keep(const char *call, ql_array out, const dim_t *want, int type, Slot &into) {
        // Without want the library's own answers become the model of the slot, and neither the
        // extents nor the type is compared. Callers use that for results whose shape depends on
        // values, files or selections.
        dim_t d[4];
        if (want) {
            expectShape(call, out, want, type);
            std::memcpy(d, want, sizeof(d));
        } else {
            expectCode(call, counted(ql_get_dims(&d[0], &d[1], &d[2], &d[3], out)), QL_SUCCESS);
        }
        ql_dtype got = f32;
        expectCode(call, counted(ql_get_type(&got, out)), QL_SUCCESS);
        // want may point into the slot that is released here, which is why it was copied into d
        // above. The slot then records the type the library reported, also when the caller did not
        // know it.
        release(into);
        take(into, out, d, static_cast<int>(got));
    }

    // The element-wise result extents of a and b, false where they do not
    // combine (the rule of binary()).
    static bool broadcastDims(const Slot &a, const Slot &b, bool batch, dim_t d[4]) {
        // On false d is not fully written and must not be used. An overflowing combination counts
        // as one that does not combine, as both are refused with the same code.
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
        return ok && classify(d, 1) != Shape::Overflows;
    }

    // Every two-operand element-wise function.
    void anyBinary(Input &in, Slot &a, Slot &b) {
        if (!a.handle || !b.handle) return;
        // truth marks the functions whose result is b8 for all operand types; for the others the
        // type is left to the library and read back by keep().
        struct Fn {
            ql_err (*fn)(ql_array *, const ql_array, const ql_array, const bool);
            const char *name;
            bool truth;  // gives b8
        };
        static const Fn kFns[] = {
            {ql_add, "ql_add", false},
            {ql_sub, "ql_sub", false},
            {ql_mul, "ql_mul", false},
            {ql_div, "ql_div", false},
            {ql_minof, "ql_minof", false},
            {ql_maxof, "ql_maxof", false},
            {ql_rem, "ql_rem", false},
            {ql_mod, "ql_mod", false},
            {ql_pow, "ql_pow", false},
            {ql_root, "ql_root", false},
            {ql_atan2, "ql_atan2", false},
            {ql_hypot, "ql_hypot", false},
            {ql_bitand, "ql_bitand", false},
            {ql_bitor, "ql_bitor", false},
            {ql_bitxor, "ql_bitxor", false},
            {ql_bitshiftl, "ql_bitshiftl", false},
            {ql_bitshiftr, "ql_bitshiftr", false},
            {ql_and, "ql_and", true},
            {ql_or, "ql_or", true},
            {ql_eq, "ql_eq", true},
            {ql_neq, "ql_neq", true},
            {ql_lt, "ql_lt", true},
            {ql_le, "ql_le", true},
            {ql_gt, "ql_gt", true},
            {ql_ge, "ql_ge", true},
            {ql_cplx2, "ql_cplx2", false},
        };
        // The divisor follows the length of the table. Adding or moving an entry changes the
        // function that a given byte selects, and with it what saved inputs do.
        const Fn &f = kFns[in.byte() % (sizeof(kFns) / sizeof(kFns[0]))];
        const bool batch = in.byte() % 2;
        dim_t d[4];
        const bool ok = broadcastDims(a, b, batch, d);
        if (ok && classify(d, 16) == Shape::TooBig) return;
        ql_array out = nullptr;
        const ql_err got = counted(f.fn(&out, a.handle, b.handle, batch));
        // Either the extents or the types may be refused first, so both kinds of code are
        // accepted. A success falls through both tests and is a mismatch.
        if (!ok) {
            if (got != QL_ERR_INVALID_SIZE && !typeRefusal(got))
                mismatch(f.name,
                         "gave " + std::to_string(got) + " for extents that do not combine");
            return;
        }
        if (succeededOr(f.name, got, typeRefusal))
            keep(f.name, out, d, f.truth ? b8 : -1, slots[in.byte() % kSlots]);
    }

    // Every one-operand element-wise function.
    void anyUnary(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        struct Fn {
            ql_err (*fn)(ql_array *, const ql_array);
            const char *name;
        };
        static const Fn kFns[] = {
            {ql_sin, "ql_sin"},       {ql_cos, "ql_cos"},       {ql_tan, "ql_tan"},
            {ql_asin, "ql_asin"},     {ql_acos, "ql_acos"},     {ql_atan, "ql_atan"},
            {ql_sinh, "ql_sinh"},     {ql_cosh, "ql_cosh"},     {ql_tanh, "ql_tanh"},
            {ql_asinh, "ql_asinh"},   {ql_acosh, "ql_acosh"},   {ql_atanh, "ql_atanh"},
            {ql_exp, "ql_exp"},       {ql_expm1, "ql_expm1"},   {ql_erf, "ql_erf"},
            {ql_erfc, "ql_erfc"},     {ql_log, "ql_log"},       {ql_log10, "ql_log10"},
            {ql_log1p, "ql_log1p"},   {ql_log2, "ql_log2"},     {ql_sqrt, "ql_sqrt"},
            {ql_cbrt, "ql_cbrt"},     {ql_floor, "ql_floor"},   {ql_ceil, "ql_ceil"},
            {ql_round, "ql_round"},   {ql_trunc, "ql_trunc"},   {ql_sign, "ql_sign"},
            {ql_tgamma, "ql_tgamma"}, {ql_lgamma, "ql_lgamma"}, {ql_sigmoid, "ql_sigmoid"},
            {ql_iszero, "ql_iszero"}, {ql_isinf, "ql_isinf"},   {ql_isnan, "ql_isnan"},
            {ql_arg, "ql_arg"},       {ql_cplx, "ql_cplx"},     {ql_real, "ql_real"},
            {ql_imag, "ql_imag"},     {ql_conjg, "ql_conjg"},   {ql_abs, "ql_abs"},
            {ql_pow2, "ql_pow2"},     {ql_not, "ql_not"},       {ql_factorial, "ql_factorial"},
        };
        // As in anyBinary(), the byte selects by position in the table. Which types a function
        // accepts is left to adoptResult().
        const Fn &f = kFns[in.byte() % (sizeof(kFns) / sizeof(kFns[0]))];
        ql_array out = nullptr;
        adoptResult(f.name, counted(f.fn(&out, a.handle)), out, a.dims, b);
    }

    // The descriptor queries against the model.
    void predicates(Slot &s) {
        if (!s.handle) return;
        const dim_t *d = s.dims;
        const dim_t n = elementsOf(d);
        const int t = s.type;
        // Counts extents equal to 1, the same rule as isVector(): a single element has four of
        // them and is a scalar but no vector.
        int ones = 0;
        for (int i = 0; i < 4; i++) ones += d[i] == 1;
        const bool integer =
            t == s32 || t == u32 || t == u8 || t == s64 || t == u64 || t == s16 || t == u16;
        struct Query {
            ql_err (*fn)(bool *, const ql_array);
            const char *name;
            bool want;
        };
        // Each answer is worked out from the slot's extents and type. Rows and columns need more
        // than one element: 1 x 5 is a row, and 1 x 1 is neither a row nor a column.
        const Query kQueries[] = {
            {ql_is_empty, "ql_is_empty", n == 0},
            {ql_is_scalar, "ql_is_scalar", n == 1},
            {ql_is_row, "ql_is_row", d[0] == 1 && d[1] > 1 && d[2] == 1 && d[3] == 1},
            {ql_is_column, "ql_is_column", d[0] > 1 && d[1] == 1 && d[2] == 1 && d[3] == 1},
            {ql_is_vector, "ql_is_vector", ones == 3},
            {ql_is_complex, "ql_is_complex", isComplex(t)},
            {ql_is_real, "ql_is_real", !isComplex(t)},
            {ql_is_double, "ql_is_double", t == f64 || t == c64},
            {ql_is_single, "ql_is_single", t == f32 || t == c32},
            {ql_is_realfloating, "ql_is_realfloating", t == f32 || t == f64},
            {ql_is_floating, "ql_is_floating", isFloating(t)},
            {ql_is_integer, "ql_is_integer", integer},
            {ql_is_bool, "ql_is_bool", t == b8},
        };
        for (const Query &q : kQueries) {
            // Starts as the wrong answer, so a query that succeeds without writing its result is
            // caught.
            bool got = !q.want;
            expectCode(q.name, counted(q.fn(&got, s.handle)), QL_SUCCESS);
            if (got != q.want) mismatch(q.name, got ? "true" : "false");
        }
        bool flag = false;
        // Whether an array owns its buffer depends on its history, which the model does not keep,
        // so just the success of the call is checked. The flag is then reused for the linear
        // query, whose answer the stride test needs.
        expectCode("ql_is_owner", counted(ql_is_owner(&flag, s.handle)), QL_SUCCESS);
        expectCode("ql_is_linear", counted(ql_is_linear(&flag, s.handle)), QL_SUCCESS);
        dim_t st[4] = {-1, -1, -1, -1};
        expectCode("ql_get_strides",
                   counted(ql_get_strides(&st[0], &st[1], &st[2], &st[3], s.handle)), QL_SUCCESS);
        // The elements of a linear array's first dimension lie side by side.
        if (flag && d[0] > 1 && st[0] != 1) mismatch("ql_get_strides", std::to_string(st[0]));
        unsigned nd = 99;
        expectCode("ql_get_numdims", counted(ql_get_numdims(&nd, s.handle)), QL_SUCCESS);
        // Emptiness first, then a single element, then the last extent that is not 1: 3 x 1 x 2
        // has three dimensions. An array such as 5 x 0 has none.
        unsigned want = n == 0 ? 0 : n == 1 ? 1 : d[3] != 1 ? 4 : d[2] != 1 ? 3 : d[1] != 1 ? 2 : 1;
        if (nd != want) mismatch("ql_get_numdims", std::to_string(nd));
        dim_t offset = -1;
        expectCode("ql_get_offset", counted(ql_get_offset(&offset, s.handle)), QL_SUCCESS);
        if (offset < 0) mismatch("ql_get_offset", std::to_string(offset));
        // The raw pointer is asked for and not kept: unlike ql_get_device_ptr() in lock(), there
        // is nothing to give back afterwards.
        void *raw = nullptr;
        expectCode("ql_get_raw_ptr", counted(ql_get_raw_ptr(&raw, s.handle)), QL_SUCCESS);
        int uses = 0;
        expectCode("ql_get_data_ref_count", counted(ql_get_data_ref_count(&uses, s.handle)),
                   QL_SUCCESS);
        // 0 for an array without a buffer (an empty or a pending one).
        if (uses < 0) mismatch("ql_get_data_ref_count", std::to_string(uses));
    }

    // The extents of a reduction of a along dim (the rule of sum()): false
    // where the call is not made (a result too large to make but small enough
    // that a device might hold it).
    static bool reducedDims(const Slot &a, int dim, dim_t d[4], Shape &kind) {
        std::memcpy(d, a.dims, sizeof(a.dims));
        kind = Shape::Fits;
        // An invalid dimension is reported as a call to make, with the input's extents left in d;
        // the caller then expects the refusal.
        if (dim < 0 || dim > 3) return true;
        d[dim] = 1;
        dim_t count = 1, bytes = 0;
        // The products are formed here and not with classify(), since the count itself is needed
        // to tell a result that a device might hold from one that none can.
        bool overflows = false;
        for (int i = 0; i < 4; i++)
            overflows = overflows || __builtin_mul_overflow(count, d[i], &count);
        if (overflows)
            kind = Shape::Overflows;
        else if (__builtin_mul_overflow(count, dim_t(elementSize(a.type)), &bytes) ||
                 bytes > kMaxBytes)
            kind = Shape::TooBig;
        return !(kind == Shape::TooBig && count < kNoDeviceHolds);
    }

    // Every reduction along a dimension but ql_sum (sum()). Sums and
    // products of floating types only, as in sum().
    void reduceAlong(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        const uint8_t which = in.byte() % 8;
        static const char *kNames[8] = {"ql_sum_nan", "ql_product",  "ql_product_nan", "ql_min",
                                        "ql_max",     "ql_all_true", "ql_any_true",    "ql_count"};
        // The first three are sums and products. Skipping them for integers happens before the
        // dimension is drawn, so the bytes that follow go to the next step.
        if (which < 3 && !isFloating(a.type)) return;
        const int dim = int(in.byte() % 6) - 1;
        dim_t d[4];
        Shape kind;
        if (!reducedDims(a, dim, d, kind)) return;
        // Drawn for each function, though two of them use it. It replaces elements that are not
        // numbers by 0, 1 or 2.
        const double nanval = in.byte() % 3;
        ql_array out = nullptr;
        ql_err got = QL_SUCCESS;
        switch (which) {
            case 0:
                got = ql_sum_nan(&out, a.handle, dim, nanval);
                break;
            case 1:
                got = ql_product(&out, a.handle, dim);
                break;
            case 2:
                got = ql_product_nan(&out, a.handle, dim, nanval);
                break;
            case 3:
                got = ql_min(&out, a.handle, dim);
                break;
            case 4:
                got = ql_max(&out, a.handle, dim);
                break;
            case 5:
                got = ql_all_true(&out, a.handle, dim);
                break;
            case 6:
                got = ql_any_true(&out, a.handle, dim);
                break;
            default:
                got = ql_count(&out, a.handle, dim);
                break;
        }
        counted(got);
        const char *name = kNames[which];
        if (dim < 0 || dim > 3) return expectCode(name, got, QL_ERR_INVALID_ARGUMENT);
        if (kind == Shape::Overflows) return expectCode(name, got, QL_ERR_INVALID_SIZE);
        const bool minMax = which == 3 || which == 4;
        // A line without elements has no minimum. 0 x 3 along dimension 0 would need three of them
        // and is refused; along dimension 1 it gives 0 x 1, nothing has to be found, and the call
        // succeeds.
        if (minMax && a.dims[dim] == 0 && elementsOf(d) > 0)
            return expectCode(name, got, QL_ERR_INVALID_SIZE);
        // Comes after the test for the extrema, since those refuse the empty lines before any
        // memory is asked for.
        if (kind == Shape::TooBig) return expectCode(name, got, QL_ERR_OUT_OF_MEMORY);
        expectCode(name, got, QL_SUCCESS);
        // Extrema keep the type, the two truth tests give b8 and the count gives u32. For sums and
        // products the type is not predicted.
        const int type = minMax ? a.type : which == 5 || which == 6 ? b8 : which == 7 ? u32 : -1;
        keep(name, out, d, type, b);
    }

    // Every reduction of a whole array: the identity of the operation for
    // an empty one, its minimum and maximum refused.
    void reduceAll(Input &in, Slot &a) {
        if (!a.handle) return;
        const uint8_t which = in.byte() % 9;
        static const char *kNames[9] = {"ql_sum_all",         "ql_sum_nan_all",  "ql_product_all",
                                        "ql_product_nan_all", "ql_min_all",      "ql_max_all",
                                        "ql_all_true_all",    "ql_any_true_all", "ql_count_all"};
        // The first four are sums and products, restricted to floating types for the reason given
        // at sum().
        if (which < 4 && !isFloating(a.type)) return;
        // No identity in the table below is -7, so a result that is left unwritten for an empty
        // array does not pass.
        double real = -7, imag = -7;
        ql_err got = QL_SUCCESS;
        switch (which) {
            case 0:
                got = ql_sum_all(&real, &imag, a.handle);
                break;
            case 1:
                got = ql_sum_nan_all(&real, &imag, a.handle, 1.0);
                break;
            case 2:
                got = ql_product_all(&real, &imag, a.handle);
                break;
            case 3:
                got = ql_product_nan_all(&real, &imag, a.handle, 1.0);
                break;
            case 4:
                got = ql_min_all(&real, &imag, a.handle);
                break;
            case 5:
                got = ql_max_all(&real, &imag, a.handle);
                break;
            case 6:
                got = ql_all_true_all(&real, &imag, a.handle);
                break;
            case 7:
                got = ql_any_true_all(&real, &imag, a.handle);
                break;
            default:
                got = ql_count_all(&real, &imag, a.handle);
                break;
        }
        counted(got);
        const bool empty = elementsOf(a.dims) == 0;
        if (empty && (which == 4 || which == 5))
            return expectCode(kNames[which], got, QL_ERR_INVALID_SIZE);
        expectCode(kNames[which], got, QL_SUCCESS);
        // Indexed by function: 0 for sums, 1 for products, true for "all", false for "any" and 0
        // for the count. The entries of the two extrema are fillers, since an empty array has
        // returned before this point.
        static const double kIdentity[9] = {0, 0, 1, 1, 0, 0, 1, 0, 0};
        if (empty && real != kIdentity[which])
            mismatch(kNames[which], "gave " + std::to_string(real) + " for an empty array");
    }

    // Minimum and maximum with their positions.
    void ireduce(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        const uint8_t which = in.byte() % 4;
        if (which >= 2) {
            double real = 0, imag = 0;
            unsigned idx = 0;
            const char *name = which == 2 ? "ql_imin_all" : "ql_imax_all";
            const ql_err got = counted(which == 2 ? ql_imin_all(&real, &imag, &idx, a.handle)
                                                  : ql_imax_all(&real, &imag, &idx, a.handle));
            const dim_t n = elementsOf(a.dims);
            // An extremum of nothing is refused, as in reduceAll(). Otherwise the position counts
            // through the whole array and must lie below the number of elements.
            expectCode(name, got, n == 0 ? QL_ERR_INVALID_SIZE : QL_SUCCESS);
            if (n > 0 && dim_t(idx) >= n) mismatch(name, "position " + std::to_string(idx));
            return;
        }
        const int dim = int(in.byte() % 6) - 1;
        const char *name = which == 0 ? "ql_imin" : "ql_imax";
        // Nothing is reduced along a dimension at or past the last one that
        // is not 1 (every one, for an empty array).
        dim_t d[4];
        std::memcpy(d, a.dims, sizeof(d));
        const dim_t n = elementsOf(a.dims);
        // The same count of dimensions as in predicates(). For 4 x 1 x 3 it is 3, so dimension 1
        // is still reduced, while a request for dimension 3 gives back the input's extents.
        unsigned nd = n == 0 ? 0 : n == 1 ? 1 : d[3] != 1 ? 4 : d[2] != 1 ? 3 : d[1] != 1 ? 2 : 1;
        if (dim >= 0 && dim < int(nd)) d[dim] = 1;
        ql_array out = nullptr, idx = nullptr;
        const ql_err got = counted(which == 0 ? ql_imin(&out, &idx, a.handle, dim)
                                              : ql_imax(&out, &idx, a.handle, dim));
        // The range check applies before the rule for trailing dimensions, so dimension 4 is
        // refused although nothing would be reduced along it.
        if (dim < 0 || dim > 3) return expectCode(name, got, QL_ERR_INVALID_ARGUMENT);
        expectCode(name, got, QL_SUCCESS);
        // Read before the first keep(), because slot b can be a and would then already describe
        // the positions, with type u32.
        const int type = a.type;
        keep(name, idx, d, u32, b);
        keep(name, out, d, type, slots[in.byte() % kSlots]);
    }

    // Running sums (floating types, as sum()) and the positions of the
    // non-zero elements.
    void accumWhere(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        ql_array out = nullptr;
        if (in.byte() % 2) {
            const ql_err got = counted(ql_where(&out, a.handle));
            expectCode("ql_where", got, QL_SUCCESS);
            // How many elements are not zero depends on the values, so the library's count is
            // taken, bounded by the number of elements, and the rest of the shape must be a
            // column.
            dim_t d[4];
            expectCode("ql_where", counted(ql_get_dims(&d[0], &d[1], &d[2], &d[3], out)),
                       QL_SUCCESS);
            const dim_t want[4] = {d[0], 1, 1, 1};
            if (d[0] < 0 || d[0] > elementsOf(a.dims))
                mismatch("ql_where", std::to_string(d[0]) + " positions");
            return keep("ql_where", out, want, u32, b);
        }
        if (!isFloating(a.type)) return;
        const int dim = int(in.byte() % 6) - 1;
        const ql_err got = counted(ql_accum(&out, a.handle, dim));
        if (dim < 0 || dim > 3) return expectCode("ql_accum", got, QL_ERR_INVALID_ARGUMENT);
        // A running sum keeps all extents, so even an empty array is simply given back with its
        // shape.
        expectCode("ql_accum", got, QL_SUCCESS);
        keep("ql_accum", out, a.dims, a.type, b);
    }

    // The sorts: complex keys and empty inputs are refused.
    void sort(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        const uint8_t which = in.byte() % 3;
        // Dimensions 0 to 4, of which 4 must be refused. The step does not predict the code of a
        // refusal, just that these inputs are not sorted.
        const unsigned dim = in.byte() % 5;
        const bool ascending = in.byte() % 2;
        ql_array out = nullptr, other = nullptr;
        const dim_t n = elementsOf(a.dims);
        if (which == 0) {
            const ql_err got = counted(ql_sort(&out, a.handle, dim, ascending));
            // Beyond these certain refusals, succeededOr() also accepts a refusal for other
            // reasons, such as a dimension the library does not sort along.
            if (isComplex(a.type) || dim > 3 || n == 0) {
                if (got == QL_SUCCESS) mismatch("ql_sort", "sorted complex values or dim 4");
                return;
            }
            if (succeededOr("ql_sort", got, refusal)) keep("ql_sort", out, a.dims, a.type, b);
            return;
        }
        if (which == 1) {
            const ql_err got = counted(ql_sort_index(&out, &other, a.handle, dim, ascending));
            if (isComplex(a.type) || dim > 3 || n == 0) {
                if (got == QL_SUCCESS) mismatch("ql_sort_index", "sorted what it refuses");
                return;
            }
            if (!succeededOr("ql_sort_index", got, refusal)) return;
            // The type is saved since the first keep() may overwrite a. The extents need no copy:
            // the positions have the same ones.
            const int type = a.type;
            keep("ql_sort_index", other, a.dims, u32, b);
            keep("ql_sort_index", out, a.dims, type, slots[in.byte() % kSlots]);
            return;
        }
        if (!b.handle) return;
        const ql_err got =
            counted(ql_sort_by_key(&out, &other, a.handle, b.handle, dim, ascending));
        // Keys and values have to agree in all four extents; broadcasting does not apply to a
        // sort.
        bool same = true;
        for (int i = 0; i < 4; i++) same = same && a.dims[i] == b.dims[i];
        if (isComplex(a.type) || dim > 3 || n == 0 || !same) {
            if (got == QL_SUCCESS) mismatch("ql_sort_by_key", "sorted what it refuses");
            return;
        }
        if (!succeededOr("ql_sort_by_key", got, refusal)) return;
        // Copies of both descriptions, as b is overwritten by the first keep() and may be a as
        // well. The copied handles are not used or released.
        const Slot keys = a, values = b;
        keep("ql_sort_by_key", other, values.dims, values.type, b);
        keep("ql_sort_by_key", out, keys.dims, keys.type, slots[in.byte() % kSlots]);
    }

    // A set: exactly three extents of 1 (an empty (0, 1, 1, 1) array too).
    static bool isSet(const Slot &s) {
        // Follows the extents alone. A single element has four extents of 1 and is not taken as a
        // set.
        int ones = 0;
        for (int i = 0; i < 4; i++) ones += s.dims[i] == 1;
        return ones == 3;
    }

    // The unique values of a, or the union or intersection of a and b. How many values come out
    // depends on the data, so the model bounds the number and checks that they form a column of
    // a's type.
    void sets(Input &in, Slot &a, Slot &b) {
        if (!a.handle || !b.handle) return;
        const uint8_t which = in.byte() % 3;
        // Tells the library that the input is sorted and unique already, which the slots' data
        // need not be. The call must still return and stay within the bound below.
        const bool trusted = in.byte() % 2;
        ql_array out = nullptr;
        static const char *kNames[3] = {"ql_set_unique", "ql_set_union", "ql_set_intersect"};
        const ql_err got =
            counted(which == 0   ? ql_set_unique(&out, a.handle, trusted)
                    : which == 1 ? ql_set_union(&out, a.handle, b.handle, trusted)
                                 : ql_set_intersect(&out, a.handle, b.handle, trusted));
        const bool sets = isSet(a) && (which == 0 || isSet(b));
        if (!sets || (which > 0 && a.type != b.type)) {
            if (got == QL_SUCCESS) mismatch(kNames[which], "took what is not a set of one type");
            return;
        }
        if (!succeededOr(kNames[which], got, typeRefusal)) return;
        dim_t d[4];
        expectCode(kNames[which], counted(ql_get_dims(&d[0], &d[1], &d[2], &d[3], out)),
                   QL_SUCCESS);
        // A union has at most the elements of both sets; the unique values and the intersection
        // have at most those of a.
        const dim_t limit =
            which == 1 ? elementsOf(a.dims) + elementsOf(b.dims) : elementsOf(a.dims);
        if (d[0] > limit) mismatch(kNames[which], std::to_string(d[0]) + " values");
        const dim_t want[4] = {d[0], 1, 1, 1};
        keep(kNames[which], out, want, a.type, b);
    }

    // Flattening, reversal, joins, tiles, permutations, shifts and
    // transposition.
    void shapes(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        ql_array out = nullptr;
        dim_t d[4];
        std::memcpy(d, a.dims, sizeof(d));
        // The type is read from this copy after the call, as b, where the result goes, can be the
        // same slot as a.
        const Slot source = a;
        switch (in.byte() % 8) {
            case 0: {
                const dim_t flat[4] = {elementsOf(a.dims), 1, 1, 1};
                expectCode("ql_flat", counted(ql_flat(&out, a.handle)), QL_SUCCESS);
                return keep("ql_flat", out, flat, source.type, b);
            }
            case 1: {
                // Along a dimension past the last one that is not 1, the
                // input itself.
                const unsigned dim = in.byte() % 5;
                expectCode("ql_flip", counted(ql_flip(&out, a.handle, dim)), QL_SUCCESS);
                return keep("ql_flip", out, d, source.type, b);
            }
            case 2: {
                // One type, both not empty, equal extents but along dim.
                if (!b.handle) return;
                const int dim = int(in.byte() % 6) - 1;
                ql_err want = QL_SUCCESS;
                // The type and the dimension are checked before emptiness, and the other extents
                // last. The loop compares just the dimensions that are not joined.
                if (dim < 0 || dim > 3 || a.type != b.type)
                    want = QL_ERR_INVALID_ARGUMENT;
                else if (elementsOf(a.dims) == 0 || elementsOf(b.dims) == 0)
                    want = QL_ERR_INVALID_SIZE;
                for (int i = 0; i < 4 && want == QL_SUCCESS; i++)
                    if (i != dim && a.dims[i] != b.dims[i]) want = QL_ERR_INVALID_SIZE;
                if (want == QL_SUCCESS) {
                    // 4 x 3 and 2 x 3 joined along dimension 0 give 6 x 3. A result above the byte
                    // bound is not made.
                    d[dim] = a.dims[dim] + b.dims[dim];
                    if (classify(d, elementSize(a.type)) != Shape::Fits) return;
                }
                expectCode("ql_join", counted(ql_join(&out, dim, a.handle, b.handle)), want);
                if (want == QL_SUCCESS) keep("ql_join", out, d, source.type, b);
                return;
            }
            case 3: {
                // Two to four inputs, each the same handle. The array of handles has four places,
                // of which the first n are used.
                const unsigned n = 2 + in.byte() % 3;
                const int dim = in.byte() % 4;
                ql_array inputs[4] = {a.handle, a.handle, a.handle, a.handle};
                const bool empty = elementsOf(a.dims) == 0;
                // An empty array skips the size tests, since its call is going to be refused and
                // allocates nothing. d is then unchanged and not used.
                if (!empty && (__builtin_mul_overflow(d[dim], dim_t(n), &d[dim]) ||
                               classify(d, elementSize(a.type)) != Shape::Fits))
                    return;
                const ql_err got = counted(ql_join_many(&out, dim, n, inputs));
                if (empty) return expectCode("ql_join_many", got, QL_ERR_INVALID_SIZE);
                expectCode("ql_join_many", got, QL_SUCCESS);
                return keep("ql_join_many", out, d, source.type, b);
            }
            case 4: {
                unsigned times[4];
                for (int i = 0; i < 4; i++) {
                    // One to three repeats along each dimension. 2 x 3 with repeats 3, 1, 2, 1
                    // gives 6 x 3 x 2.
                    times[i] = 1 + in.byte() % 3;
                    if (__builtin_mul_overflow(d[i], dim_t(times[i]), &d[i])) return;
                }
                const bool empty = elementsOf(a.dims) == 0;
                if (!empty && classify(d, elementSize(a.type)) != Shape::Fits) return;
                const ql_err got =
                    counted(ql_tile(&out, a.handle, times[0], times[1], times[2], times[3]));
                if (empty) return expectCode("ql_tile", got, QL_ERR_INVALID_SIZE);
                expectCode("ql_tile", got, QL_SUCCESS);
                return keep("ql_tile", out, d, source.type, b);
            }
            case 5: {
                unsigned order[4] = {0, 1, 2, 3};
                // Shuffles from the end, swapping each place with one at or before it, so each of
                // the 24 orders can come up.
                for (int i = 3; i > 0; i--) std::swap(order[i], order[in.byte() % (i + 1)]);
                const bool repeat = in.byte() % 8 == 0;
                // One draw in eight names a dimension twice, which is no permutation and has to be
                // refused.
                if (repeat) order[1] = order[0];
                const ql_err got =
                    counted(ql_reorder(&out, a.handle, order[0], order[1], order[2], order[3]));
                if (elementsOf(a.dims) == 0)
                    return expectCode("ql_reorder", got, QL_ERR_INVALID_SIZE);
                if (repeat) return expectCode("ql_reorder", got, QL_ERR_INVALID_SIZE);
                expectCode("ql_reorder", got, QL_SUCCESS);
                // Output dimension i takes the extent of input dimension order[i]: 4 x 5 x 6 with
                // the order 2, 0, 1, 3 gives 6 x 4 x 5. The result's extents are filled in after
                // the refusals are dealt with.
                for (int i = 0; i < 4; i++) d[i] = a.dims[order[i]];
                return keep("ql_reorder", out, d, source.type, b);
            }
            case 6: {
                // Shifts wrap around, so amounts far beyond an extent are valid and leave the
                // shape alone. INT_MIN has no positive counterpart in an int, which makes it the
                // hardest amount to reduce.
                static const int kAmounts[8] = {0, 1, -1, 2, 7, -13, INT_MAX, INT_MIN};
                int amount[4];
                for (int i = 0; i < 4; i++) amount[i] = kAmounts[in.byte() % 8];
                const ql_err got =
                    counted(ql_shift(&out, a.handle, amount[0], amount[1], amount[2], amount[3]));
                if (elementsOf(a.dims) == 0)
                    return expectCode("ql_shift", got, QL_ERR_INVALID_SIZE);
                expectCode("ql_shift", got, QL_SUCCESS);
                return keep("ql_shift", out, d, source.type, b);
            }
            default: {
                const bool conjugate = in.byte() % 2;
                if (in.byte() % 2) {
                    const ql_err got = counted(ql_transpose_inplace(a.handle, conjugate));
                    // In place the first two extents must be equal, as the matrix keeps its shape;
                    // higher dimensions are free to hold a batch.
                    expectCode("ql_transpose_inplace", got,
                               a.dims[0] == a.dims[1] ? QL_SUCCESS : QL_ERR_INVALID_SIZE);
                    return;
                }
                std::swap(d[0], d[1]);
                const ql_err got = counted(ql_transpose(&out, a.handle, conjugate));
                expectCode("ql_transpose", got, QL_SUCCESS);
                return keep("ql_transpose", out, d, source.type, b);
            }
        }
    }

    // Selection and replacement under a condition made from a (a != a:
    // true only at NaN elements).
    void select(Input &in, Slot &a, Slot &b) {
        if (!a.handle || !b.handle) return;
        ql_array cond = nullptr;
        // The condition has a's shape and is b8. If the library does not compare a's type, the
        // step ends, with nothing to release.
        if (!succeededOr("ql_neq", counted(ql_neq(&cond, a.handle, a.handle, false)), typeRefusal))
            return;
        ql_array out = nullptr;
        // Equal type and equal extents. It decides how strictly the calls of two operands below
        // are judged.
        bool same = a.type == b.type;
        for (int i = 0; i < 4; i++) same = same && a.dims[i] == b.dims[i];
        // The replacement value is 0, 1 or 2, which every element type can hold.
        const double scalar = in.byte() % 3;
        const Slot source = a;
        switch (in.byte() % 5) {
            case 0: {
                const ql_err got = counted(ql_select(&out, cond, a.handle, b.handle));
                if (!same) {
                    // Extents of 1 repeat; the model follows equal extents.
                    if (got == QL_SUCCESS)
                        keep("ql_select", out, nullptr, -1, b);
                    else if (!refusal(got))
                        mismatch("ql_select", "gave " + std::to_string(got));
                    break;
                }
                if (succeededOr("ql_select", got, typeRefusal))
                    keep("ql_select", out, source.dims, source.type, b);
                break;
            }
            case 1:
            case 2: {
                // The scalar stands on the side of the true elements or on the other one, and the
                // two entry points take their arguments in a different order.
                const bool left = in.byte() % 2;
                const char *name = left ? "ql_select_scalar_l" : "ql_select_scalar_r";
                const ql_err got = counted(left ? ql_select_scalar_l(&out, cond, scalar, a.handle)
                                                : ql_select_scalar_r(&out, cond, a.handle, scalar));
                if (succeededOr(name, got, typeRefusal)) keep(name, out, source.dims, -1, b);
                break;
            }
            case 3: {
                // Changes a in place and gives no new array, so the slot's model needs no update.
                // When the operands differ, success and refusal are both accepted.
                const ql_err got = counted(ql_replace(a.handle, cond, b.handle));
                if (same)
                    succeededOr("ql_replace", got, typeRefusal);
                else if (got != QL_SUCCESS && !refusal(got))
                    mismatch("ql_replace", "gave " + std::to_string(got));
                break;
            }
            default:
                succeededOr("ql_replace_scalar", counted(ql_replace_scalar(a.handle, cond, scalar)),
                            typeRefusal);
                break;
        }
        // Each case above leaves the switch with a break and not a return, so the condition is
        // released on all of them.
        expectCode("ql_release_array", counted(ql_release_array(cond)), QL_SUCCESS);
    }

    // Diagonals, triangles and differences.
    void derived(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        ql_array out = nullptr;
        dim_t d[4];
        std::memcpy(d, a.dims, sizeof(d));
        const Slot source = a;
        // The diagonal's number, from -2 to 2: negative ones lie below the main diagonal and
        // positive ones above it. k is its distance from the main one.
        const int num = int(in.byte() % 5) - 2;
        const dim_t k = num < 0 ? -num : num;
        switch (in.byte() % 4) {
            case 0: {
                // Each column of a matrix on the diagonal of a square; an
                // input of three or four dimensions is refused.
                if (elementsOf(a.dims) == 0) return;
                if (a.dims[2] != 1 || a.dims[3] != 1)
                    return expectCode("ql_diag_create",
                                      counted(ql_diag_create(&out, a.handle, num)),
                                      QL_ERR_INVALID_SIZE);
                // A diagonal k places off needs k more rows and columns: columns of 3 elements
                // with num = -1 give 4 x 4 squares, one for each column of a.
                const dim_t side = a.dims[0] + k;
                const dim_t want[4] = {side, side, a.dims[1], 1};
                if (classify(want, elementSize(a.type)) != Shape::Fits) return;
                const ql_err got = counted(ql_diag_create(&out, a.handle, num));
                if (succeededOr("ql_diag_create", got, typeRefusal))
                    keep("ql_diag_create", out, want, source.type, b);
                return;
            }
            case 1: {
                // The diagonal starts k rows down or k columns to the right and ends at the nearer
                // border. A 4 x 6 matrix gives 4 elements for num = 2 and 2 for num = -2.
                const dim_t rows = num < 0 ? a.dims[0] - k : a.dims[0];
                const dim_t cols = num > 0 ? a.dims[1] - k : a.dims[1];
                const dim_t length = rows < cols ? rows : cols;
                // Of an array of at least two dimensions, a diagonal that
                // meets its matrices.
                const ql_err got = counted(ql_diag_extract(&out, a.handle, num));
                const dim_t n = elementsOf(a.dims);
                // A column or a single element has no matrix to take a diagonal from. This is
                // refused before the diagonal's position is looked at, with a different code.
                if (n <= 1 || (a.dims[1] == 1 && a.dims[2] == 1 && a.dims[3] == 1))
                    return expectCode("ql_diag_extract", got, QL_ERR_INVALID_SIZE);
                if (length <= 0) return expectCode("ql_diag_extract", got, QL_ERR_INVALID_ARGUMENT);
                const dim_t want[4] = {length, 1, a.dims[2], a.dims[3]};
                if (succeededOr("ql_diag_extract", got, typeRefusal))
                    keep("ql_diag_extract", out, want, source.type, b);
                return;
            }
            case 2: {
                // unit asks for ones on the diagonal. Neither flag changes the extents or the
                // type.
                const bool unit = in.byte() % 2, lower = in.byte() % 2;
                const char *name = lower ? "ql_lower" : "ql_upper";
                const ql_err got = counted(lower ? ql_lower(&out, a.handle, unit)
                                                 : ql_upper(&out, a.handle, unit));
                if (succeededOr(name, got, typeRefusal)) keep(name, out, d, source.type, b);
                return;
            }
            default: {
                const int dim = int(in.byte() % 6) - 1;
                const bool second = in.byte() % 2;
                const char *name = second ? "ql_diff2" : "ql_diff1";
                const ql_err got =
                    counted(second ? ql_diff2(&out, a.handle, dim) : ql_diff1(&out, a.handle, dim));
                if (dim < 0 || dim > 3) return expectCode(name, got, QL_ERR_INVALID_ARGUMENT);
                // A first difference is one element shorter than its input and a second one two: 5
                // elements give 4 or 3. So the dimension must be longer than the order, or nothing
                // would be left.
                const dim_t order = second ? 2 : 1;
                if (d[dim] <= order) return expectCode(name, got, QL_ERR_INVALID_SIZE);
                // An empty array can still be long enough along dim, as 0 x 5 is along dimension
                // 1. The model leaves open whether it is refused or gives an empty result.
                if (elementsOf(a.dims) == 0) {
                    if (got == QL_SUCCESS)
                        keep(name, out, nullptr, -1, b);
                    else if (!refusal(got))
                        mismatch(name, "gave " + std::to_string(got));
                    return;
                }
                d[dim] -= order;
                if (succeededOr(name, got, typeRefusal)) keep(name, out, d, source.type, b);
                return;
            }
        }
    }

    // The generators: the extents follow the creation rule, the element
    // types the family's own list.
    void generate(Input &in, Slot &s) {
        // Makes an array by one of eight generators. The shape is judged by creationCode(), as for
        // createArray(), while the types each generator accepts are not followed in detail.
        dim_t given[5], d[4];
        const unsigned ndims = shape(in, given, d);
        const int type = elementType(in);
        const uint8_t which = in.byte() % 8;
        // The complex constant takes c32 and c64, the integer ones make s64
        // and u64.
        const int madeType = which == 6 ? s64 : which == 7 ? u64 : type;
        ql_err want = QL_SUCCESS;
        // An unknown type is replaced by type 0 for this check, so that the size is still judged.
        // The type's own refusal is expected further down.
        if (!creationCode(ndims, d, validType(madeType) ? madeType : 0, want)) return;
        ql_array out = nullptr;
        static const char *kNames[8] = {
            "ql_identity",         "ql_range",         "ql_iota",          "ql_randu", "ql_randn",
            "ql_constant_complex", "ql_constant_long", "ql_constant_ulong"};
        const ql_dtype t = static_cast<ql_dtype>(type);
        // With ones as tiles the result of ql_iota has the shape that was given, so the one model
        // of the extents serves all eight generators.
        dim_t tiles[4] = {1, 1, 1, 1};
        ql_err got = QL_SUCCESS;
        switch (which) {
            case 0:
                got = ql_identity(&out, ndims, given, t);
                break;
            case 1:
                got = ql_range(&out, ndims, given, int(in.byte() % 6) - 1, t);
                break;
            case 2: {
                // The result is the shape tiled: kept to the shape itself.
                got = ql_iota(&out, ndims, given, 4, tiles, t);
                break;
            }
            case 3:
                got = ql_randu(&out, ndims, given, t);
                break;
            case 4:
                got = ql_randn(&out, ndims, given, t);
                break;
            case 5:
                got = ql_constant_complex(&out, 1.5, -2, ndims, given, t);
                break;
            case 6:
                // Values next to the lower end of s64 here and to the upper end of u64 below. The
                // arithmetic cannot overflow, since a byte is added to the minimum or taken from
                // the maximum.
                got = ql_constant_long(&out, LLONG_MIN + in.byte(), ndims, given);
                break;
            default:
                got = ql_constant_ulong(&out, ULLONG_MAX - in.byte(), ndims, given);
                break;
        }
        counted(got);
        // The generators do not agree on whether shape or type is checked first, so a refusal of
        // either kind is accepted for a bad shape. Success is not.
        if (want != QL_SUCCESS) {
            // The shape is refused; the type may be refused first.
            if (got != want && !typeRefusal(got))
                mismatch(kNames[which], "gave " + std::to_string(got) + ", the model says " +
                                            std::to_string(want));
            return;
        }
        // The two integer constants take no type argument, so the drawn type, even an invalid one,
        // has no influence and they must succeed.
        if (which >= 6) {
            expectCode(kNames[which], got, QL_SUCCESS);
            return keep(kNames[which], out, d, madeType, s);
        }
        if (!validType(type)) return expectCode(kNames[which], got, QL_ERR_UNSUPPORTED_TYPE);
        if (which == 1 && got == QL_ERR_INVALID_ARGUMENT) return;  // seq_dim outside 0 to 3
        if (succeededOr(kNames[which], got, typeRefusal)) keep(kNames[which], out, d, type, s);
    }

    // Sets the seed and reads it back. It also runs with the seed already in force, so reading
    // back is tested even after the limit is reached.
    void seed(Input &in) {
        unsigned long long before = 0, after = 0;
        expectCode("ql_get_seed", counted(ql_get_seed(&before)), QL_SUCCESS);
        // After two new seeds an input sets the seed in force, which must
        // change nothing, so that no input outlasts the run's time limit.
        const unsigned long long drawn = in.byte() * 0x9e3779b97f4a7c15ULL;
        const unsigned long long seed = newSeeds < kNewSeeds ? drawn : before;
        // Counted just when the value really changes; drawing the seed that is already set costs
        // nothing of the allowance.
        if (seed != before) newSeeds++;
        expectCode("ql_set_seed", counted(ql_set_seed(seed)), QL_SUCCESS);
        expectCode("ql_get_seed", counted(ql_get_seed(&after)), QL_SUCCESS);
        if (after != seed) mismatch("ql_get_seed", std::to_string(after));
    }

    // Means, variances, deviations, covariance, correlation and medians of
    // floating arrays; the model follows the extents of a success.
    void statistics(Input &in, Slot &a, Slot &b) {
        if (!a.handle || !isFloating(a.type)) return;
        const dim_t dim = dim_t(in.byte() % 4);
        dim_t d[4];
        Shape kind;
        // One reduction shape is used to limit all of these functions, including those that give a
        // single number, so a call is made for arrays whose reduced shape fits the bound.
        if (!reducedDims(a, int(dim), d, kind) || kind != Shape::Fits) return;
        const bool biased = in.byte() % 2;
        ql_array out = nullptr;
        double real = 0, imag = 0;
        // b serves as the weights or as the second operand, whichever the function wants. Its
        // shape and type are not matched to a, so many such calls are refused, which is accepted.
        const ql_array w = b.handle;
        const uint8_t which = in.byte() % 14;
        static const char *kNames[14] = {"ql_mean",
                                         "ql_mean_weighted",
                                         "ql_var",
                                         "ql_var_weighted",
                                         "ql_stdev",
                                         "ql_median",
                                         "ql_cov",
                                         "ql_mean_all",
                                         "ql_mean_all_weighted",
                                         "ql_var_all",
                                         "ql_var_all_weighted",
                                         "ql_stdev_all",
                                         "ql_corrcoef",
                                         "ql_median_all"};
        if ((which == 1 || which == 3 || which == 6 || which == 8 || which == 10 || which == 12) &&
            !w)
            return;
        ql_err got = QL_SUCCESS;
        switch (which) {
            case 0:
                got = ql_mean(&out, a.handle, dim);
                break;
            case 1:
                got = ql_mean_weighted(&out, a.handle, w, dim);
                break;
            case 2:
                got = ql_var(&out, a.handle, biased, dim);
                break;
            case 3:
                got = ql_var_weighted(&out, a.handle, w, dim);
                break;
            case 4:
                got = ql_stdev(&out, a.handle, dim);
                break;
            case 5:
                got = ql_median(&out, a.handle, dim);
                break;
            case 6:
                got = ql_cov(&out, a.handle, w, biased);
                break;
            case 7:
                got = ql_mean_all(&real, &imag, a.handle);
                break;
            case 8:
                got = ql_mean_all_weighted(&real, &imag, a.handle, w);
                break;
            case 9:
                got = ql_var_all(&real, &imag, a.handle, biased);
                break;
            case 10:
                got = ql_var_all_weighted(&real, &imag, a.handle, w);
                break;
            case 11:
                got = ql_stdev_all(&real, &imag, a.handle);
                break;
            case 12:
                got = ql_corrcoef(&real, &imag, a.handle, w);
                break;
            default:
                got = ql_median_all(&real, &imag, a.handle);
                break;
        }
        counted(got);
        // From 7 on the functions return numbers and no array, so nothing is left to keep. The
        // numbers are not compared.
        if (!succeededOr(kNames[which], got, refusal) || which >= 7) return;
        // The covariance has extents of its own, not those of the reduction along dim, so the
        // library's answer is taken over.
        if (which == 6) return keep("ql_cov", out, nullptr, -1, b);
        keep(kNames[which], out, d, -1, b);
    }

    // Views by sequences, gathers by index arrays and writes into regions;
    // a sequence reaches past an extent now and then.
    static ql_seq sequence(Input &in) {
        static const double kBegin[8] = {0, 1, 2, -1, -2, 5, 0, 1};
        // Steps beyond any extent select one element.
        static const double kStep[8] = {1, 1, 2, -1, 0, 3, 1e300, -1e300};
        const ql_seq span = {1, 1, 0};
        // A quarter of the draws select the whole dimension. The others combine a start, an end
        // and a step from the tables, with the same table used for start and end, and negative
        // values count from the end.
        if (in.byte() % 4 == 0) return span;
        const double begin = kBegin[in.byte() % 8], end = kBegin[in.byte() % 8];
        return ql_make_seq(begin, end, kStep[in.byte() % 8]);
    }

    // Reads a through sequences or index arrays, or writes b into a region of it. Which selections
    // fit is decided by the library; the model bounds the size of what comes out and checks a's
    // shape after an assignment.
    void indexing(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        ql_array out = nullptr;
        const unsigned ndims = 1 + in.byte() % 4;
        ql_seq seqs[4];
        // One sequence is drawn for each of the ndims dimensions before the operation is known, so
        // the lookup also consumes these bytes without using them.
        for (unsigned i = 0; i < ndims; i++) seqs[i] = sequence(in);
        const dim_t n = elementsOf(a.dims);
        switch (in.byte() % 5) {
            case 0: {
                const ql_err got = counted(ql_index(&out, a.handle, ndims, seqs));
                if (!succeededOr("ql_index", got, refusal)) return;
                dim_t d[4];
                expectCode("ql_index", counted(ql_get_dims(&d[0], &d[1], &d[2], &d[3], out)),
                           QL_SUCCESS);
                // A sequence visits each position of its dimension at most once, so a view cannot
                // have more elements than the array it looks at.
                if (elementsOf(d) > n) mismatch("ql_index", "more elements than the input");
                return keep("ql_index", out, nullptr, a.type, b);
            }
            case 1: {
                if (!b.handle) return;
                const unsigned dim = in.byte() % 4;
                dim_t d[4];
                std::memcpy(d, a.dims, sizeof(d));
                // Each position selects one slice: 4 x 5 with 7 positions along dimension 1 gives
                // 4 x 7. Repeated positions make the result larger than the input, which is why
                // its size is checked first.
                d[dim] = elementsOf(b.dims);
                if (classify(d, elementSize(a.type)) != Shape::Fits &&
                    classify(d, elementSize(a.type)) != Shape::Zero)
                    return;
                const ql_err got = counted(ql_lookup(&out, a.handle, b.handle, dim));
                // The positions must form a vector of a real, non-boolean type.
                if (!succeededOr("ql_lookup", got, refusal)) return;
                const Slot source = a;
                return keep("ql_lookup", out, d, source.type, b);
            }
            case 2: {
                if (!b.handle) return;
                // The result is a whole array of a's shape with the region replaced, so its
                // extents are a's however small the region is.
                const ql_err got = counted(ql_assign_seq(&out, a.handle, ndims, seqs, b.handle));
                if (succeededOr("ql_assign_seq", got, refusal))
                    keep("ql_assign_seq", out, a.dims, a.type, b);
                return;
            }
            default: {
                // The set of indexers is made by the library and has to be released on each way
                // out, including the one that leaves the call out.
                ql_index_t *indexers = nullptr;
                expectCode("ql_create_indexers", counted(ql_create_indexers(&indexers)),
                           QL_SUCCESS);
                // The most elements the result can hold: an index array
                // gives as many as it has along its dimension, a sequence at
                // most the extent it walks.
                dim_t most[4];
                std::memcpy(most, a.dims, sizeof(most));
                for (unsigned i = 0; i < ndims; i++) {
                    // 0 is an index array if slot b holds one, 1 a sequence passed as a struct,
                    // and 2 a sequence passed as three numbers. A 0 without an array in b falls to
                    // the last form.
                    const uint8_t kind = in.byte() % 3;
                    if (kind == 0 && b.handle) most[i] = elementsOf(b.dims);
                    if (kind == 0 && b.handle)
                        expectCode("ql_set_array_indexer",
                                   counted(ql_set_array_indexer(indexers, b.handle, i)),
                                   QL_SUCCESS);
                    else if (kind == 1)
                        expectCode("ql_set_seq_indexer",
                                   counted(ql_set_seq_indexer(indexers, &seqs[i], i, false)),
                                   QL_SUCCESS);
                    else
                        expectCode(
                            "ql_set_seq_param_indexer",
                            counted(ql_set_seq_param_indexer(indexers, seqs[i].begin, seqs[i].end,
                                                             seqs[i].step, i, false)),
                            QL_SUCCESS);
                }
                // An assignment needs b as its right side; without one the step becomes a gather.
                // The bound on the result applies to the gather, as an assignment keeps a's
                // extents.
                const bool assign = in.byte() % 2 && b.handle;
                // A gather by several long index arrays can make a result far
                // larger than the input (gigabytes, or more than any device
                // holds), which the model keeps off as it does other large
                // results: the call is left out.
                if (!assign && classify(most, elementSize(a.type)) != Shape::Fits &&
                    classify(most, elementSize(a.type)) != Shape::Zero) {
                    expectCode("ql_release_indexers", counted(ql_release_indexers(indexers)),
                               QL_SUCCESS);
                    return;
                }
                const ql_err got =
                    counted(assign ? ql_assign_gen(&out, a.handle, ndims, indexers, b.handle)
                                   : ql_index_gen(&out, a.handle, ndims, indexers));
                expectCode("ql_release_indexers", counted(ql_release_indexers(indexers)),
                           QL_SUCCESS);
                const char *name = assign ? "ql_assign_gen" : "ql_index_gen";
                if (!succeededOr(name, got, refusal)) return;
                if (assign) return keep(name, out, a.dims, a.type, b);
                return keep(name, out, nullptr, a.type, b);
            }
        }
    }

    // Host, pinned and device memory; an array over a device allocation;
    // the user lock of a buffer; the allocation step.
    void memory(Input &in, Slot &s) {
        // 64, 128, 192 or 256 bytes, used by the host and pinned cases. The device case has a
        // fixed size that matches its array.
        const dim_t bytes = dim_t(1 + in.byte() % 4) * 64;
        void *ptr = nullptr;
        switch (in.byte() % 5) {
            case 0:
                expectCode("ql_alloc_host", counted(ql_alloc_host(&ptr, bytes)), QL_SUCCESS);
                expectCode("ql_free_host", counted(ql_free_host(ptr)), QL_SUCCESS);
                break;
            case 1:
                expectCode("ql_alloc_pinned", counted(ql_alloc_pinned(&ptr, bytes)), QL_SUCCESS);
                expectCode("ql_free_pinned", counted(ql_free_pinned(ptr)), QL_SUCCESS);
                break;
            case 2: {
                // The array takes the allocation over; it returns to the
                // cache once the array is gone and ql_free_device was called
                // (at the end of the input).
                const dim_t dims[1] = {16};
                // 64 bytes are exactly the sixteen f32 elements of the array that is laid over
                // them.
                expectCode("ql_alloc_device", counted(ql_alloc_device(&ptr, 64)), QL_SUCCESS);
                ql_array out = nullptr;
                expectCode("ql_device_array", counted(ql_device_array(&out, ptr, 1, dims, f32)),
                           QL_SUCCESS);
                // Recorded for the destructor, which frees device pointers after the slots are
                // released, so the array has gone by then.
                devicePointers.push_back(ptr);
                const dim_t want[4] = {16, 1, 1, 1};
                keep("ql_device_array", out, want, f32, s);
                // Its elements are written before anything reads them.
                const std::vector<unsigned char> data = hostData(16, f32);
                // out is still valid after keep(): the slot now owns the handle, and this local
                // copy merely names it.
                expectCode("ql_write_array",
                           counted(ql_write_array(out, data.data(), data.size(), qlHost)),
                           QL_SUCCESS);
                break;
            }
            case 3:
                if (!s.handle) return;
                if (in.byte() % 2) {
                    expectCode("ql_lock_device_ptr", counted(ql_lock_device_ptr(s.handle)),
                               QL_SUCCESS);
                    // The lock through the device pointer is the same user lock as in lock(), so
                    // the same flag makes release() clear it.
                    s.locked = true;
                } else {
                    expectCode("ql_unlock_device_ptr", counted(ql_unlock_device_ptr(s.handle)),
                               QL_SUCCESS);
                }
                break;
            default: {
                size_t step = 0, now = 0;
                expectCode("ql_get_mem_step_size", counted(ql_get_mem_step_size(&step)),
                           QL_SUCCESS);
                // Powers of two from 16 to 524288 bytes. The old step is restored below, so one
                // input does not change how the next one allocates.
                const size_t other = size_t(1) << (4 + in.byte() % 16);
                expectCode("ql_set_mem_step_size", counted(ql_set_mem_step_size(other)),
                           QL_SUCCESS);
                expectCode("ql_get_mem_step_size", counted(ql_get_mem_step_size(&now)), QL_SUCCESS);
                if (now != other) mismatch("ql_get_mem_step_size", std::to_string(now));
                expectCode("ql_set_mem_step_size", counted(ql_set_mem_step_size(step)), QL_SUCCESS);
                // Both a title and a null title have to be accepted, and -1 in the place of a
                // device number.
                expectCode("ql_print_mem_info",
                           counted(ql_print_mem_info(in.byte() % 2 ? "fuzz" : nullptr, -1)),
                           QL_SUCCESS);
                break;
            }
        }
    }

    // Devices and backends: a device outside the machine is refused; the
    // active device is set back.
    void devices(Input &in, Slot &s) {
        int count = 0, device = -1;
        expectCode("ql_get_device_count", counted(ql_get_device_count(&count)), QL_SUCCESS);
        expectCode("ql_get_device", counted(ql_get_device(&device)), QL_SUCCESS);
        // The active device must be one of those counted; the calls below rely on device being a
        // number they can return to.
        if (count < 1 || device < 0 || device >= count)
            mismatch("ql_get_device", std::to_string(device) + " of " + std::to_string(count));
        // -1 to 2: one below the range, and up to three numbers of which a machine with fewer
        // devices must refuse some. The code of that refusal is not predicted.
        const int other = int(in.byte() % 4) - 1;
        const bool inside = other >= 0 && other < count;
        const ql_err set = counted(ql_set_device(other));
        if (inside) {
            expectCode("ql_set_device", set, QL_SUCCESS);
        } else if (set == QL_SUCCESS) {
            mismatch("ql_set_device", "took device " + std::to_string(other));
        }
        bool dbl = false;
        const ql_err support = counted(ql_get_dbl_support(&dbl, other));
        if (inside) expectCode("ql_get_dbl_support", support, QL_SUCCESS);
        const ql_err synced = counted(ql_sync(other));
        // For ql_sync -1 is accepted too, where the other two calls do not have to take it.
        if (inside || other == -1) expectCode("ql_sync", synced, QL_SUCCESS);
        // The active device is restored before the slot is queried, so the steps after this one
        // run on the device their arrays were made on.
        expectCode("ql_set_device", counted(ql_set_device(device)), QL_SUCCESS);

        ql_backend active = QL_BACKEND_DEFAULT;
        expectCode("ql_get_active_backend", counted(ql_get_active_backend(&active)), QL_SUCCESS);
        int available = 0;
        unsigned backends = 0;
        expectCode("ql_get_available_backends", counted(ql_get_available_backends(&available)),
                   QL_SUCCESS);
        expectCode("ql_get_backend_count", counted(ql_get_backend_count(&backends)), QL_SUCCESS);
        // A library of one backend offers exactly that one: the set of available backends equals
        // the active one's own value, and the number is 1.
        if (available != int(active) || backends != 1)
            mismatch("ql_get_available_backends", std::to_string(available));
        static const ql_backend kBackends[4] = {QL_BACKEND_DEFAULT, QL_BACKEND_CPU, QL_BACKEND_CUDA,
                                                QL_BACKEND_OPENCL};
        const ql_backend asked = kBackends[in.byte() % 4];
        const ql_err chosen = counted(ql_set_backend(asked));
        // Asking for the active backend has to succeed, and another named one must be refused. For
        // the default backend, when it is not the active one, either answer is accepted.
        if (asked == active)
            expectCode("ql_set_backend", chosen, QL_SUCCESS);
        else if (asked != QL_BACKEND_DEFAULT && chosen == QL_SUCCESS)
            mismatch("ql_set_backend", "took another backend");
        if (s.handle) {
            // An array must report the backend it runs on and a device within the machine, not
            // necessarily the active device.
            ql_backend of = QL_BACKEND_DEFAULT;
            expectCode("ql_get_backend_id", counted(ql_get_backend_id(&of, s.handle)), QL_SUCCESS);
            if (of != active) mismatch("ql_get_backend_id", std::to_string(of));
            int on = -1;
            expectCode("ql_get_device_id", counted(ql_get_device_id(&on, s.handle)), QL_SUCCESS);
            if (on < 0 || on >= count) mismatch("ql_get_device_id", std::to_string(on));
        }
        char name[64], platform[10], toolkit[64], compute[10];
        expectCode("ql_device_info", counted(ql_device_info(name, platform, toolkit, compute)),
                   QL_SUCCESS);
        if (in.byte() % 2) {
            expectCode("ql_info", counted(ql_info()), QL_SUCCESS);
        } else {
            // The text is allocated for the caller and freed here. The other branch prints the
            // same kind of information to standard output, which goes nowhere in this process.
            char *text = nullptr;
            expectCode("ql_info_string", counted(ql_info_string(&text, in.byte() % 2)), QL_SUCCESS);
            if (!text || !text[0]) mismatch("ql_info_string", "no text");
            ql_free_host(text);
        }
    }

    // Error texts, the version, the sample operation, enumerations out of
    // range.
    void misc(Input &in, Slot &a, Slot &b) {
        // Codes with and without a meaning. Each number, known or not, has to give a text that is
        // not empty.
        static const int kCodes[8] = {0, 101, 203, 208, 402, 999, -1, 123456};
        const char *text = ql_err_to_string(static_cast<ql_err>(kCodes[in.byte() % 8]));
        // The text functions return no code that counted() could wrap, so the counter is raised by
        // hand.
        ++callCount;
        if (!text || !text[0]) mismatch("ql_err_to_string", "no text");
        int major = -1, minor = -1, patch = -1;
        expectCode("ql_get_version", counted(ql_get_version(&major, &minor, &patch)), QL_SUCCESS);
        const char *revision = ql_get_revision();
        ++callCount;
        if (!revision || !revision[0]) mismatch("ql_get_revision", "no text");
        bool images = false;
        expectCode("ql_is_image_io_available", counted(ql_is_image_io_available(&images)),
                   QL_SUCCESS);
        // Runs before the slot is looked at, as it brings its own arrays; an empty slot a ends the
        // step afterwards.
        enumerationsOutOfRange(in);
        if (!a.handle) return;
        ql_array out = nullptr;
        const ql_err got = counted(ql_example_function(&out, a.handle, QL_SOMEENUM_ALL));
        const Slot source = a;
        if (succeededOr("ql_example_function", got, refusal))
            keep("ql_example_function", out, source.dims, source.type, b);
    }

    // Printing, array files and images, in a directory of this process's
    // own (scratch()).
    void files(Input &in, Slot &a, Slot &b) {
        if (!a.handle) return;
        // One file collects the saved arrays over many inputs. The images have one file per
        // format, overwritten by each save.
        const std::string path = scratch() + "/arrays";
        const std::string image = scratch() + (in.byte() % 2 ? "/image.png" : "/image.tif");
        ql_array out = nullptr;
        switch (in.byte() % 6) {
            case 0: {
                // Texts of small arrays: a large one only takes time.
                if (elementsOf(a.dims) > 4096) return;
                char *text = nullptr;
                expectCode(
                    "ql_array_to_string",
                    counted(ql_array_to_string(&text, "a", a.handle, in.byte() % 6, in.byte() % 2)),
                    QL_SUCCESS);
                ql_free_host(text);
                expectCode("ql_print_array", counted(ql_print_array(a.handle)), QL_SUCCESS);
                expectCode("ql_print_array_gen", counted(ql_print_array_gen("a", a.handle, 2)),
                           QL_SUCCESS);
                return;
            }
            case 1: {
                // Appended under a key of its own; the file starts afresh
                // now and then, so it stays small.
                static unsigned keys = 0;
                const std::string key = "k" + std::to_string(keys++);
                const bool append = in.byte() % 4 != 0;
                // Removing the file and then saving without append gives a fresh file with this
                // array as its first entry.
                if (!append) std::remove(path.c_str());
                int index = -1, found = -1;
                const ql_err saved =
                    counted(ql_save_array(&index, key.c_str(), a.handle, path.c_str(), append));
                if (!succeededOr("ql_save_array", saved, refusal)) return;
                expectCode("ql_read_array_key_check",
                           counted(ql_read_array_key_check(&found, path.c_str(), key.c_str())),
                           QL_SUCCESS);
                // The position found by key must be the one the save reported, which ties the two
                // ways of reading below to the same entry.
                if (found != index) mismatch("ql_read_array_key_check", std::to_string(found));
                const Slot source = a;
                const bool byKey = in.byte() % 2;
                expectCode(byKey ? "ql_read_array_key" : "ql_read_array_index",
                           counted(byKey ? ql_read_array_key(&out, path.c_str(), key.c_str())
                                         : ql_read_array_index(&out, path.c_str(), index)),
                           QL_SUCCESS);
                return keep("ql_read_array_key", out, source.dims, source.type, b);
            }
            case 2: {
                // The buffer belongs to the library and is given back right after loading, before
                // the loaded image is judged, since the image does not depend on it.
                void *memory = nullptr;
                const ql_err saved = counted(ql_save_image_memory(&memory, a.handle, QL_FIF_PNG));
                if (!succeededOr("ql_save_image_memory", saved, refusal)) return;
                const ql_err loaded = counted(ql_load_image_memory(&out, memory));
                expectCode("ql_delete_image_memory", counted(ql_delete_image_memory(memory)),
                           QL_SUCCESS);
                expectCode("ql_load_image_memory", loaded, QL_SUCCESS);
                // The loaded image may differ in type and planes from what was saved, so the
                // library's own extents and type are taken.
                return keep("ql_load_image_memory", out, nullptr, -1, b);
            }
            case 3: {
                const ql_err saved = counted(ql_save_image(image.c_str(), a.handle));
                if (!succeededOr("ql_save_image", saved, refusal)) return;
                expectCode("ql_load_image",
                           counted(ql_load_image(&out, image.c_str(), in.byte() % 2)), QL_SUCCESS);
                // Works on a damaged copy, so the file and the array loaded from it are not
                // affected. It runs while out is still held outside any slot.
                loadCut(in, image);
                return keep("ql_load_image", out, nullptr, -1, b);
            }
            case 4: {
                // Float colour images (f32 of three or four planes) are written
                // natively but not read back natively (301) from a TIFF file; a
                // PNG file holds no f32 samples, and their save is refused (301).
                const bool floatColour = a.type == f32 && (a.dims[2] == 3 || a.dims[2] == 4) &&
                                         image.size() > 4 &&
                                         image.compare(image.size() - 4, 4, ".tif") == 0;
                const ql_err saved = counted(ql_save_image_native(image.c_str(), a.handle));
                if (!succeededOr("ql_save_image_native", saved, refusal)) return;
                expectCode("ql_load_image_native",
                           counted(ql_load_image_native(&out, image.c_str())),
                           floatColour ? QL_ERR_NOT_SUPPORTED : QL_SUCCESS);
                // The refused load has made no array, so there is nothing to keep.
                if (floatColour) return;
                return keep("ql_load_image_native", out, nullptr, -1, b);
            }
            default: {
                // No step writes a file of this name, so both loaders must fail on it. The code
                // they fail with is not predicted.
                const std::string missing = scratch() + "/missing";
                if (counted(ql_load_image(&out, missing.c_str(), false)) == QL_SUCCESS ||
                    counted(ql_read_array_index(&out, missing.c_str(), 0)) == QL_SUCCESS)
                    mismatch("ql_load_image", "read a file that is not there");
                return;
            }
        }
    }

    // The image file at path cut short at a point the input chooses: the
    // loaders refuse it (103) before it is decoded; only a cut in the
    // padding that ends the pixels can leave an image to load.
    static void loadCut(Input &in, const std::string &path) {
        FILE *file = std::fopen(path.c_str(), "rb");
        if (!file) mismatch("ql_save_image", "wrote no file");
        // Room for 65536 bytes, then shrunk to what was read. A longer file is represented by its
        // beginning.
        std::vector<unsigned char> bytes(1 << 16);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
        // The byte is a fraction of 256, so the cut is below the full length: 1024 bytes with byte
        // 128 are cut to 512. Byte 0 leaves an empty file, which must be refused as well.
        const size_t cut = bytes.size() * in.byte() / 256;
        // The last four characters are the extension, so the copy keeps the format its name
        // announces.
        const std::string damaged = scratch() + "/cut" + path.substr(path.size() - 4);
        file = std::fopen(damaged.c_str(), "wb");
        if (!file || std::fwrite(bytes.data(), 1, cut, file) != cut) std::abort();
        std::fclose(file);
        ql_array out = nullptr;
        const ql_err got = counted(ql_load_image(&out, damaged.c_str(), in.byte() % 2));
        if (got == QL_SUCCESS) {
            ql_release_array(out);
            // Up to four missing bytes are tolerated at the end of the file. If more is missing
            // and the image still loads, that is a mismatch.
            if (cut + 4 < bytes.size()) mismatch("ql_load_image", "loaded a file cut short");
        } else {
            expectCode("ql_load_image", got, QL_ERR_RUNTIME);
        }
        std::remove(damaged.c_str());
    }

    // This build has no graphics: every window call is refused and writes
    // nothing.
    void graphics(Input &in, Slot &a) {
        // x may be null when the slot is empty. That must not matter, because the missing graphics
        // are reported before any argument is looked at.
        const ql_array x = a.handle;
        const ql_cell cell = {-1, -1, nullptr, QL_COLORMAP_DEFAULT};
        const ql_window w = in.byte();
        // Known values in both outputs: the window 7 and closed as true must still be there after
        // all calls.
        ql_window made = 7;
        bool closed = true;
        struct Call {
            const char *name;
            ql_err got;
        };
        // A braced list is evaluated from first to last, so the calls are made in this order, all
        // of them before the first code is checked.
        const Call calls[] = {
            {"ql_create_window", ql_create_window(&made, 8, 8, "fuzz")},
            {"ql_destroy_window", ql_destroy_window(w)},
            {"ql_set_position", ql_set_position(w, 1, 2)},
            {"ql_set_title", ql_set_title(w, "fuzz")},
            {"ql_set_size", ql_set_size(w, 8, 8)},
            {"ql_set_visibility", ql_set_visibility(w, true)},
            {"ql_grid", ql_grid(w, 2, 2)},
            {"ql_show", ql_show(w)},
            {"ql_is_window_closed", ql_is_window_closed(&closed, w)},
            {"ql_draw_image", ql_draw_image(w, x, &cell)},
            {"ql_draw_hist", ql_draw_hist(w, x, 0, 1, &cell)},
            {"ql_draw_plot", ql_draw_plot(w, x, x, &cell)},
            {"ql_draw_scatter", ql_draw_scatter(w, x, x, QL_MARKER_POINT, &cell)},
            {"ql_draw_plot3", ql_draw_plot3(w, x, &cell)},
            {"ql_draw_scatter3", ql_draw_scatter3(w, x, QL_MARKER_CIRCLE, &cell)},
            {"ql_draw_surface", ql_draw_surface(w, x, x, x, &cell)},
        };
        for (const Call &c : calls) expectCode(c.name, counted(c.got), QL_ERR_NO_GRAPHICS);
        if (made != 7 || !closed) mismatch("ql_create_window", "wrote an out-argument");
    }

    // Compares what the library says about a slot with the model. It finds damage that an earlier
    // step did to an array it was not supposed to change.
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

// Device memory as the library reports it: what is allocated in all, and how much of that is
// locked, which means in use by arrays or pointers.
struct Usage {
    size_t allocBytes = 0, allocBuffers = 0, lockBytes = 0, lockBuffers = 0;
};

// The query is a checked and counted call like the others, so a failure to read the figures ends
// the run instead of giving zeros.
Usage usage() {
    Usage u;
    expectCode(
        "ql_device_mem_info",
        counted(ql_device_mem_info(&u.allocBytes, &u.allocBuffers, &u.lockBytes, &u.lockBuffers)),
        QL_SUCCESS);
    return u;
}

// Read once, after the library has started and its cache was emptied. Each input is compared with
// this same reading, so memory lost by one input cannot hide in a new baseline.
Usage baseline;

// Registered for a normal exit. A run that ends in abort does not reach it, as abort skips such
// handlers.
void printCalls() {
    std::fprintf(stderr, "fuzz: %llu calls of the function interface\n", callCount);
}

// The files of the file steps go with the process.
void removeScratch() {
    // rmdir removes an empty directory alone, so each file a step leaves behind has to be in the
    // list below; the damaged copies are removed by loadCut() itself. A file that was never made
    // is no problem.
    if (scratchDir.empty()) return;
    for (const char *file : {"/arrays", "/image.png", "/image.tif"})
        std::remove((scratchDir + file).c_str());
    rmdir(scratchDir.c_str());
}

}  // namespace

// The OpenCL library keeps its built-in devices, contexts and queues (and
// PoCL what it made for them) until the process ends, on purpose: they are
// never released, so the leak check at exit is told about them. The same
// holds for the FFT plans the OpenCL library keeps in its plan table: they
// are not destroyed at exit (the OpenCL runtime may already be gone), and
// what clFFT allocated for them is only reachable from its own tables. Leaks
// within an input are still reported.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:opencl::DeviceManager::DeviceManager\n"
           "leak:libpocl.so\n"
           "leak:libclFFT.so\n";
}

// The CUDA stand-in runs the threads of a block on fibers. With the check of
// stack use after return (on by default in clang 15), each fiber that starts
// gets a fake stack of its own for its frames, mapped and unmapped again: a
// sum of 13^4 elements then takes 20 s instead of 2. The check is left off.
//
// clFFT frees the action of a plan it destroys through a base class without
// a virtual destructor, which the sized-delete check reports when the
// OpenCL library's plan table lets an old plan go; the check is left off for
// that target (the sanitizer stage of the test suites keeps it on).
//
// The leak check stops every thread through a tracer, which now and then
// crashes among PoCL's worker threads ("Tracer caught signal 11", and the
// run fails after it passed): the OpenCL target runs without it, at exit
// too, not only after each input (libFuzzer's -detect_leaks).
extern "C" const char *__asan_default_options() {
#ifdef QL_FUZZ_OPENCL
    return "detect_stack_use_after_return=0:new_delete_type_mismatch=0:detect_leaks=0";
#else
    return "detect_stack_use_after_return=0";
#endif
}

// Called by libFuzzer once before the first input. Reads the prefix for kept inputs, silences
// standard output, starts the library and takes the memory baseline; any failure aborts, since no
// input could be judged.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    const std::string flag = "-artifact_prefix=";
    // The arguments are read and left in place, because libFuzzer handles the same flag itself. If
    // it is given more than once, the last one counts.
    for (int i = 1; i < *argc; i++)
        if (std::strncmp((*argv)[i], flag.c_str(), flag.size()) == 0)
            artifactPrefix = (*argv)[i] + flag.size();
    // Printed arrays and information texts go nowhere; libFuzzer reports on
    // stderr.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    if (ql_init() != QL_SUCCESS) {
        std::fprintf(stderr, "fuzz: the library did not initialise\n");
        std::abort();
    }
    // What the start of the library left in the cache is released first, so the baseline matches
    // the state after the same call at the end of each input.
    ql_device_gc();
    baseline = usage();
    std::atexit(printCalls);
    // Handlers run in reverse order of registration, so the files go first and the call count is
    // printed last.
    std::atexit(removeScratch);
    return 0;
}

// Runs one input: up to 64 steps on a fresh Session, then the check that the device memory is back
// at the baseline. State that outlives an input is limited to the library's own, the scratch files
// and the counters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Set before the first step, so a mismatch in any of them can print and keep the bytes. They
    // are borrowed from libFuzzer for the length of this call.
    currentInput = data;
    currentSize = size;
    {
        Input in(data, size);
        // The braces around it matter: the Session's destructor has to release all arrays and
        // pointers before the cache is emptied and measured below.
        Session session;
        // Ends at 64 steps or when the bytes run out, whichever comes first. The limit bounds the
        // time of long inputs, and an empty input runs no step at all.
        for (int steps = 0; steps < 64 && !in.empty(); steps++) session.step(in);
    }
    // Everything was given back: no buffer stays in use, and once the cache
    // is emptied none is held.
    expectCode("ql_device_gc", counted(ql_device_gc()), QL_SUCCESS);
    // Locked memory must match in bytes and in buffers, held memory in bytes. A difference in the
    // first means a handle or pointer was not given back, in the second that the library itself
    // kept memory.
    const Usage now = usage();
    if (now.lockBytes != baseline.lockBytes || now.lockBuffers != baseline.lockBuffers ||
        now.allocBytes != baseline.allocBytes)
        mismatch("after the input", "buffers in use: " + std::to_string(now.lockBuffers) + " (" +
                                        std::to_string(now.lockBytes) + " bytes), held: " +
                                        std::to_string(now.allocBytes) + " bytes");
    return 0;
}
