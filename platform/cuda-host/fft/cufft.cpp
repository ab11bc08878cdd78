// The FFT library of the stand-in over FFTW3. A plan keeps its layout; the
// FFTW plans that carry it out are made on first execution, one per
// direction, placement (in place or not) and alignment, and run on the
// execution's own pointers. Transforms of at least kMeasuredPoints points
// are planned with FFTW_MEASURE, which times candidate algorithms for at
// most kPlanningSeconds on scratch arrays of the same layout (measuring
// overwrites its arrays); the
// resulting wisdom is kept in a file of the machine's program store, so
// that each shape is measured once per machine and later processes plan it
// at once. Smaller transforms, where a measurement costs more than it
// saves, are planned with FFTW_ESTIMATE. QL_CUDAHOST_FFT_PLANNING set to
// "estimate" or "measure" chooses one way for every size;
// QL_CUDAHOST_FFT_WISDOM names the store's folder ("0": no store). An
// execution is stream work of the plan's stream, checked and ordered like a
// kernel launch.
#include <cufft.h>

#include <cudahost/cufft_control.hpp>
#include <cudahost/launch.hpp>

#include <fftw3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>

namespace {

// The FFTW planner is not safe for concurrent use; executions are.
std::mutex &plannerMutex() {
    static std::mutex m;
    return m;
}

struct Layout {
    int rank = 1;
    int n[3] = {1, 1, 1};
    int inembed[3] = {1, 1, 1};
    int istride = 1, idist = 1;
    int onembed[3] = {1, 1, 1};
    int ostride = 1, odist = 1;
    int batch = 1;
    cufftType type = CUFFT_C2C;
};

bool isDouble(cufftType t) { return t == CUFFT_Z2Z || t == CUFFT_D2Z || t == CUFFT_Z2D; }
bool realInput(cufftType t) { return t == CUFFT_R2C || t == CUFFT_D2Z; }
bool realOutput(cufftType t) { return t == CUFFT_C2R || t == CUFFT_Z2D; }

// The logical extents of one side: the real transform's complex side holds
// n[last] / 2 + 1 values along the fastest dimension.
void sideExtents(const Layout &l, bool complexHalf, int out[3]) {
    for (int i = 0; i < l.rank; i++) out[i] = l.n[i];
    if (complexHalf) out[l.rank - 1] = l.n[l.rank - 1] / 2 + 1;
}

// The bytes a side's layout reaches from its first element.
size_t reachBytes(const Layout &l, const int *embed, int stride, int dist, bool complexHalf,
                  size_t elementBytes) {
    int ext[3];
    sideExtents(l, complexHalf, ext);
    long long pitch = 1, last = 0;
    for (int i = l.rank - 1; i >= 0; i--) {
        last += (long long)(ext[i] - 1) * pitch;
        pitch *= embed[i];
    }
    last = last * stride + (long long)(l.batch - 1) * dist;
    return size_t(last + 1) * elementBytes;
}

// The FFTW plans of one cuFFT plan, shared with the work it has queued, so
// that a plan destroyed before its work runs still has them.
struct Executors {
    std::mutex m;
    std::map<std::tuple<bool, int, bool>, void *> plans;  // (in place, sign, aligned)
    bool isDouble = false;
    ~Executors() {
        std::lock_guard<std::mutex> lock(plannerMutex());
        for (auto &p : plans) {
            if (isDouble)
                fftw_destroy_plan(static_cast<fftw_plan>(p.second));
            else
                fftwf_destroy_plan(static_cast<fftwf_plan>(p.second));
        }
    }
};

struct Plan {
    int device = 0;
    cudaStream_t stream = nullptr;
    Layout layout;
    std::shared_ptr<Executors> executors;
};

struct Library {
    std::mutex m;
    std::map<cufftHandle, Plan> plans;
    cufftHandle next = 1;
    long made = 0;
    cufftResult failWith = CUFFT_SUCCESS;
    int failSkip = 0;
};

Library &library() {
    static Library *lib = new Library;  // outlives work queued at exit
    return *lib;
}

// The smallest transform (points of one transform, the batch aside) that is
// measured.
constexpr long long kMeasuredPoints = 1 << 16;

// The time a measured plan may take, in seconds: the planner then takes the
// best plan it has timed so far. Unbounded, a transform of 2^20 real points
// took about 140 s to plan on a loaded machine (see the README).
constexpr double kPlanningSeconds = 0.2;

std::string environment(const char *name) {
    const char *v = std::getenv(name);
    return v ? v : "";
}

bool measured(const Layout &l) {
    const std::string set = environment("QL_CUDAHOST_FFT_PLANNING");
    if (set == "estimate") return false;
    if (set == "measure") return true;
    long long points = 1;
    for (int i = 0; i < l.rank; i++) points *= l.n[i];
    return points >= kMeasuredPoints;
}

// The folder of the wisdom files, empty for none.
std::string wisdomFolder() {
    const std::string set = environment("QL_CUDAHOST_FFT_WISDOM");
    if (set == "0") return "";
    if (!set.empty()) return set;
    const std::string xdg = environment("XDG_CACHE_HOME");
    if (!xdg.empty() && xdg[0] == '/') return xdg + "/quelor/cuda-host-fft";
    const std::string home = environment("HOME");
    if (!home.empty() && home[0] == '/') return home + "/.cache/quelor/cuda-host-fft";
    return "";
}

bool makeFolders(const std::string &path) {
    for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (at == std::string::npos) return true;
    }
}

// Plans for data at FFTW's SIMD alignment may use its vector codelets;
// others are made for unaligned data. Each execution takes the plan of its
// pointers' kind, so every plan only ever sees data of the alignment it was
// made for.
unsigned flagsFor(bool aligned, bool measure) {
    const unsigned how = measure ? FFTW_MEASURE : FFTW_ESTIMATE;
    return aligned ? how : how | FFTW_UNALIGNED;
}

template <typename R>
struct Fftw;

// The calls of one precision of FFTW, which differ from the other's only in
// the prefix of their names.
#define CUDAHOST_FFTW_PRECISION(R, api)                                                           \
    template <>                                                                                   \
    struct Fftw<R> {                                                                              \
        using Complex = api##complex;                                                             \
        static bool aligned(void *p) { return api##alignment_of(static_cast<R *>(p)) == 0; }      \
        static const char *wisdomName() { return sizeof(R) == 4 ? "wisdom-f32" : "wisdom-f64"; }  \
        static void *allocate(size_t bytes) { return api##malloc(bytes); }                        \
        static void release(void *p) { api##free(p); }                                            \
        static void limitPlanning(double seconds) { api##set_timelimit(seconds); }                \
        static void importWisdom(const char *file) { api##import_wisdom_from_filename(file); }    \
        static bool exportWisdom(const char *file) {                                              \
            return api##export_wisdom_to_filename(file);                                          \
        }                                                                                         \
        static std::string wisdomText() {                                                         \
            char *text = api##export_wisdom_to_string();                                          \
            const std::string kept = text ? text : "";                                            \
            std::free(text);                                                                      \
            return kept;                                                                          \
        }                                                                                         \
        static void *c2c(const Layout &l, void *in, void *out, int sign, unsigned flags) {        \
            return api##plan_many_dft(l.rank, l.n, l.batch, (Complex *)in, l.inembed, l.istride,  \
                                      l.idist, (Complex *)out, l.onembed, l.ostride, l.odist,     \
                                      sign, flags);                                               \
        }                                                                                         \
        static void *r2c(const Layout &l, void *in, void *out, unsigned flags) {                  \
            return api##plan_many_dft_r2c(l.rank, l.n, l.batch, (R *)in, l.inembed, l.istride,    \
                                          l.idist, (Complex *)out, l.onembed, l.ostride, l.odist, \
                                          flags);                                                 \
        }                                                                                         \
        static void *c2r(const Layout &l, void *in, void *out, unsigned flags) {                  \
            return api##plan_many_dft_c2r(l.rank, l.n, l.batch, (Complex *)in, l.inembed,         \
                                          l.istride, l.idist, (R *)out, l.onembed, l.ostride,     \
                                          l.odist, flags);                                        \
        }                                                                                         \
        static void run(void *p, cufftType t, void *in, void *out) {                              \
            api##plan plan = static_cast<api##plan>(p);                                           \
            if (realInput(t))                                                                     \
                api##execute_dft_r2c(plan, (R *)in, (Complex *)out);                              \
            else if (realOutput(t))                                                               \
                api##execute_dft_c2r(plan, (Complex *)in, (R *)out);                              \
            else                                                                                  \
                api##execute_dft(plan, (Complex *)in, (Complex *)out);                            \
        }                                                                                         \
    };

CUDAHOST_FFTW_PRECISION(float, fftwf_)
CUDAHOST_FFTW_PRECISION(double, fftw_)
#undef CUDAHOST_FFTW_PRECISION

// One queued or immediate execution.
struct Work {
    Layout layout;
    std::shared_ptr<Executors> executors;
    void *in;
    void *out;
    int sign;
};

// The wisdom of one precision: its file, read into the planner once per
// process, and the text the file holds (used under the planner's lock).
template <typename R>
struct Wisdom {
    std::string file;
    std::string written;
};

template <typename R>
Wisdom<R> &wisdom() {
    static Wisdom<R> w = [] {
        Wisdom<R> made;
        const std::string folder = wisdomFolder();
        if (folder.empty()) return made;
        made.file = folder + "/" + Fftw<R>::wisdomName();
        Fftw<R>::importWisdom(made.file.c_str());
        made.written = Fftw<R>::wisdomText();
        return made;
    }();
    return w;
}

// Keeps the planner's wisdom when a plan added to it: written whole beside
// the file, then put in the file's place, so that a reader never sees half
// of it.
template <typename R>
void keepWisdom(Wisdom<R> &w) {
    if (w.file.empty()) return;
    std::string now = Fftw<R>::wisdomText();
    if (now == w.written || !makeFolders(w.file.substr(0, w.file.rfind('/')))) return;
    const std::string temp = w.file + ".tmp." + std::to_string(getpid());
    if (Fftw<R>::exportWisdom(temp.c_str()) && std::rename(temp.c_str(), w.file.c_str()) == 0) {
        w.written = std::move(now);
        return;
    }
    std::remove(temp.c_str());
}

template <typename R>
void *makePlan(const Layout &l, void *in, void *out, int sign, unsigned flags) {
    if (realInput(l.type)) return Fftw<R>::r2c(l, in, out, flags);
    if (realOutput(l.type)) return Fftw<R>::c2r(l, in, out, flags);
    return Fftw<R>::c2c(l, in, out, sign, flags);
}

// A measured plan, timed on scratch arrays of the layout's reach, at the
// alignment of the execution's own (one element past FFTW's for unaligned
// data) and in place when it is.
template <typename R>
void *measuredPlan(const Layout &l, bool inPlace, bool aligned, int sign) {
    const size_t real = sizeof(R);
    const size_t inBytes = reachBytes(l, l.inembed, l.istride, l.idist, realOutput(l.type),
                                      realInput(l.type) ? real : 2 * real);
    const size_t outBytes = reachBytes(l, l.onembed, l.ostride, l.odist, realInput(l.type),
                                       realOutput(l.type) ? real : 2 * real);
    const size_t shift = aligned ? 0 : real;
    const size_t inSpace = (inPlace ? std::max(inBytes, outBytes) : inBytes) + shift;
    char *inArea = static_cast<char *>(Fftw<R>::allocate(inSpace));
    char *outArea = inPlace ? nullptr : static_cast<char *>(Fftw<R>::allocate(outBytes + shift));
    void *plan = nullptr;
    if (inArea && (inPlace || outArea)) {
        void *in = inArea + shift;
        void *out = inPlace ? in : outArea + shift;
        Fftw<R>::limitPlanning(kPlanningSeconds);
        plan = makePlan<R>(l, in, out, sign, flagsFor(aligned, true));
    }
    if (inArea) Fftw<R>::release(inArea);
    if (outArea) Fftw<R>::release(outArea);
    return plan;
}

template <typename R>
void runWork(Work &w) {
    const Layout &l = w.layout;
    const bool inPlace = w.in == w.out;
    void *plan = nullptr;
    {
        std::lock_guard<std::mutex> lock(w.executors->m);
        const bool aligned = Fftw<R>::aligned(w.in) && Fftw<R>::aligned(w.out);
        const auto key = std::make_tuple(inPlace, w.sign, aligned);
        auto found = w.executors->plans.find(key);
        if (found != w.executors->plans.end()) {
            plan = found->second;
        } else {
            std::lock_guard<std::mutex> planner(plannerMutex());
            if (measured(l)) {
                Wisdom<R> &known = wisdom<R>();
                plan = measuredPlan<R>(l, inPlace, aligned, w.sign);
                if (plan) keepWisdom<R>(known);
            }
            if (!plan) plan = makePlan<R>(l, w.in, w.out, w.sign, flagsFor(aligned, false));
            if (plan) w.executors->plans[key] = plan;
        }
    }
    if (plan) Fftw<R>::run(plan, l.type, w.in, w.out);
}

void runBody(void *context) {
    Work &w = *static_cast<Work *>(context);
    if (isDouble(w.layout.type))
        runWork<double>(w);
    else
        runWork<float>(w);
}

bool validLayoutPart(int rank, const int *n) {
    for (int i = 0; i < rank; i++)
        if (n[i] < 1) return false;
    return true;
}

cufftResult execute(cufftHandle handle, cufftType type, void *in, void *out, int sign) {
    Library &lib = library();
    Plan plan;
    {
        std::lock_guard<std::mutex> lock(lib.m);
        auto found = lib.plans.find(handle);
        if (found == lib.plans.end()) return CUFFT_INVALID_PLAN;
        plan = found->second;
    }
    if (plan.layout.type != type) return CUFFT_INVALID_VALUE;
    if (!in || !out) return CUFFT_INVALID_VALUE;
    if (sign != CUFFT_FORWARD && sign != CUFFT_INVERSE) return CUFFT_INVALID_VALUE;
    const Layout &l = plan.layout;
    const size_t real = isDouble(type) ? sizeof(double) : sizeof(float);
    const size_t inBytes = reachBytes(l, l.inembed, l.istride, l.idist, realOutput(type),
                                      realInput(type) ? real : 2 * real);
    const size_t outBytes = reachBytes(l, l.onembed, l.ostride, l.odist, realInput(type),
                                       realOutput(type) ? real : 2 * real);
    // The first and last byte of each operand must be device memory, as
    // the device would fault on either.
    const cudahost::LaunchPointers pointers = {in, static_cast<char *>(in) + inBytes - 1, out,
                                               static_cast<char *>(out) + outBytes - 1};
    auto work = std::make_shared<Work>(Work{l, plan.executors, in, out, sign});
    const cudaError_t status =
        cudahost::launchGrid("cufftExec", plan.stream, runBody, std::move(work), pointers);
    return status == cudaSuccess ? CUFFT_SUCCESS : CUFFT_EXEC_FAILED;
}

}  // namespace

extern "C" {

cufftResult cufftPlanMany(cufftHandle *plan, int rank, int *n, int *inembed, int istride, int idist,
                          int *onembed, int ostride, int odist, cufftType type, int batch) {
    if (!plan || !n) return CUFFT_INVALID_VALUE;
    if (type != CUFFT_C2C && type != CUFFT_Z2Z && type != CUFFT_R2C && type != CUFFT_D2Z &&
        type != CUFFT_C2R && type != CUFFT_Z2D)
        return CUFFT_INVALID_TYPE;
    if (rank < 1 || rank > 3 || batch < 1 || !validLayoutPart(rank, n)) return CUFFT_INVALID_SIZE;
    Layout l;
    l.rank = rank;
    l.type = type;
    l.batch = batch;
    for (int i = 0; i < rank; i++) l.n[i] = n[i];
    // Without embeddings the layout is dense, whatever the strides say.
    int inDense[3], outDense[3];
    sideExtents(l, realOutput(type), inDense);
    sideExtents(l, realInput(type), outDense);
    auto denseDistance = [rank](const int *e) {
        long long d = 1;
        for (int i = 0; i < rank; i++) d *= e[i];
        return int(d);
    };
    if (inembed) {
        if (istride < 1 || idist < 0 || !validLayoutPart(rank, inembed)) return CUFFT_INVALID_VALUE;
        for (int i = 0; i < rank; i++) l.inembed[i] = inembed[i];
        l.istride = istride;
        l.idist = idist;
    } else {
        for (int i = 0; i < rank; i++) l.inembed[i] = inDense[i];
        l.istride = 1;
        l.idist = denseDistance(inDense);
    }
    if (onembed) {
        if (ostride < 1 || odist < 0 || !validLayoutPart(rank, onembed)) return CUFFT_INVALID_VALUE;
        for (int i = 0; i < rank; i++) l.onembed[i] = onembed[i];
        l.ostride = ostride;
        l.odist = odist;
    } else {
        for (int i = 0; i < rank; i++) l.onembed[i] = outDense[i];
        l.ostride = 1;
        l.odist = denseDistance(outDense);
    }
    int device = 0;
    if (cudaGetDevice(&device) != cudaSuccess) return CUFFT_SETUP_FAILED;
    // FFTW takes a plan's work space and copies from the host's heap when the
    // plan first runs, and ends the process when the heap refuses: room for
    // twice the transform's points is asked for here, where a refusal is a
    // status.
    {
        size_t points = size_t(batch);
        for (int i = 0; i < rank; i++) points *= size_t(n[i]);
        void *room = std::malloc(2 * points * (isDouble(type) ? 16 : 8));
        if (!room) return CUFFT_ALLOC_FAILED;
        std::free(room);
    }
    Library &lib = library();
    std::lock_guard<std::mutex> lock(lib.m);
    if (lib.failWith != CUFFT_SUCCESS) {
        if (lib.failSkip > 0) {
            --lib.failSkip;
        } else {
            const cufftResult r = lib.failWith;
            lib.failWith = CUFFT_SUCCESS;
            return r;
        }
    }
    Plan p;
    p.device = device;
    p.layout = l;
    p.executors = std::make_shared<Executors>();
    p.executors->isDouble = isDouble(type);
    const cufftHandle h = lib.next++;
    lib.plans.emplace(h, std::move(p));
    ++lib.made;
    *plan = h;
    return CUFFT_SUCCESS;
}

cufftResult cufftSetStream(cufftHandle plan, cudaStream_t stream) {
    Library &lib = library();
    std::lock_guard<std::mutex> lock(lib.m);
    auto found = lib.plans.find(plan);
    if (found == lib.plans.end()) return CUFFT_INVALID_PLAN;
    found->second.stream = stream;
    return CUFFT_SUCCESS;
}

cufftResult cufftDestroy(cufftHandle plan) {
    Library &lib = library();
    std::shared_ptr<Executors> keep;  // released outside the library's lock
    std::lock_guard<std::mutex> lock(lib.m);
    auto found = lib.plans.find(plan);
    if (found == lib.plans.end()) return CUFFT_INVALID_PLAN;
    keep = std::move(found->second.executors);
    lib.plans.erase(found);
    return CUFFT_SUCCESS;
}

cufftResult cufftExecC2C(cufftHandle plan, cufftComplex *idata, cufftComplex *odata,
                         int direction) {
    return execute(plan, CUFFT_C2C, idata, odata, direction);
}
cufftResult cufftExecZ2Z(cufftHandle plan, cufftDoubleComplex *idata, cufftDoubleComplex *odata,
                         int direction) {
    return execute(plan, CUFFT_Z2Z, idata, odata, direction);
}
cufftResult cufftExecR2C(cufftHandle plan, cufftReal *idata, cufftComplex *odata) {
    return execute(plan, CUFFT_R2C, idata, odata, CUFFT_FORWARD);
}
cufftResult cufftExecD2Z(cufftHandle plan, cufftDoubleReal *idata, cufftDoubleComplex *odata) {
    return execute(plan, CUFFT_D2Z, idata, odata, CUFFT_FORWARD);
}
cufftResult cufftExecC2R(cufftHandle plan, cufftComplex *idata, cufftReal *odata) {
    return execute(plan, CUFFT_C2R, idata, odata, CUFFT_INVERSE);
}
cufftResult cufftExecZ2D(cufftHandle plan, cufftDoubleComplex *idata, cufftDoubleReal *odata) {
    return execute(plan, CUFFT_Z2D, idata, odata, CUFFT_INVERSE);
}

}  // extern "C"

namespace cudahost {
namespace fft {

void failNextPlan(cufftResult result, int skip) {
    Library &lib = library();
    std::lock_guard<std::mutex> lock(lib.m);
    lib.failWith = result;
    lib.failSkip = skip;
}

long plansMade() {
    Library &lib = library();
    std::lock_guard<std::mutex> lock(lib.m);
    return lib.made;
}

long plansAlive() {
    Library &lib = library();
    std::lock_guard<std::mutex> lock(lib.m);
    return long(lib.plans.size());
}

}  // namespace fft
}  // namespace cudahost
