// A plugin whose static objects compute with the library, for the tests of
// calls made while the dynamic loader runs a shared object's constructors
// (dlopen) or destructors (dlclose): the loader holds its lock meanwhile.
// A global array is given a computed value as the plugin loads, when
// QL_PLUGIN_LOAD_SIZE names its length; a static object sums another
// expression as the plugin unloads, once the host has asked for it
// (plugin_sum_at_unload). Each writes its outcome, the code and text of a
// refusal or the value computed, where the host reads it. plugin_compute
// runs either computation outside the static objects, so that the host can
// make the library's kernels for a size before the plugin's static objects
// need them; plugin_enqueue queues work at a length and does not wait for it.
// The build makes one plugin per library, linked to it.
#include <quelor.h>

#include <cstdio>
#include <cstdlib>

extern "C" {

struct PluginOutcome {
    int code;         // -1: not run; 0: computed; else the code of the refusal
    double value;     // the value computed
    char text[1024];  // the refusal's text
};

}  // extern "C"

namespace {

// 1 + 2 sin(0.5) over the length: the value of the plugin's global array.
ql::array loadValue(int length) { return ql::sin(ql::constant(0.5, length)) * 2 + 1; }

// The sum of that value, as the plugin loads.
double atLoad(int length) { return ql::sum<double>(loadValue(length)); }

// The sum of 3 cos(0.25) - 1 in double precision over the length, as the
// plugin unloads.
double atUnload(int length) {
    return ql::sum<double>(ql::cos(ql::constant(0.25, length, f64)) * 3 - 1);
}

template <typename Computation>
void run(Computation &&computation, PluginOutcome &outcome) {
    try {
        outcome.value = computation();
        outcome.code = 0;
    } catch (const ql::exception &e) {
        outcome.code = e.err();
        std::snprintf(outcome.text, sizeof outcome.text, "%s", e.what());
    }
}

PluginOutcome loadOutcome{-1, 0, ""};

ql::array computedAtLoad() {
    const char *length = std::getenv("QL_PLUGIN_LOAD_SIZE");
    ql::array value;
    if (length == nullptr) return value;
    run(
        [&] {
            value = loadValue(std::atoi(length));
            return ql::sum<double>(value);
        },
        loadOutcome);
    return value;
}

ql::array computed = computedAtLoad();

// Work queued by plugin_enqueue, not waited for.
ql::array queued;

struct SumAtUnload {
    PluginOutcome *outcome = nullptr;
    int length = 0;
    ~SumAtUnload() {
        if (outcome != nullptr) run([this] { return atUnload(length); }, *outcome);
    }
} sumAtUnload;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const PluginOutcome *plugin_load_outcome() {
    return &loadOutcome;
}

__attribute__((visibility("default"))) void plugin_sum_at_unload(PluginOutcome *outcome,
                                                                 int length) {
    sumAtUnload.outcome = outcome;
    sumAtUnload.length = length;
}

// Queues 5 cos(0.5) + 3 over the length, and returns without waiting for it.
__attribute__((visibility("default"))) int plugin_enqueue(int length) {
    try {
        queued = ql::cos(ql::constant(0.5, length)) * 5 + 3;
        queued.eval();
        return 0;
    } catch (const ql::exception &e) {
        return e.err();
    }
}

// which: 0 the computation at load, 1 the one at unload.
__attribute__((visibility("default"))) void plugin_compute(int which, int length,
                                                           PluginOutcome *outcome) {
    run([=] { return which == 0 ? atLoad(length) : atUnload(length); }, *outcome);
}

}  // extern "C"
