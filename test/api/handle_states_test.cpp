// Handles that are no live array or feature list: released, released twice,
// released after the copy that shared their data, released views, values no
// call of the library made (a pointer value, a heap block and a stack block
// that read as a live array or list) and a live handle of the other kind.
// Every call refuses each of them with 208 before it reads or frees the
// memory behind it, and what was live stays as it was. The AddressSanitizer
// stage of CI runs this suite on both libraries.
#include "api_test_util.hpp"
#include "../api/c/vision/features.hpp"

#include <ql/index.h>
#include <ql/vision.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace apitest {
namespace {

// What a call or a handle value stands for.
enum class Kind { array, features };

// A block of memory no call of the library made, holding a copy of the
// first bytes of the object behind a live handle, so that it reads as that
// handle's object.
class CopiedBlock {
    std::vector<unsigned char> bytes_;

  public:
    CopiedBlock(const void *live, size_t size) : bytes_(size) {
        std::memcpy(bytes_.data(), live, size);
    }
    void *get() { return bytes_.data(); }
};

using FeatureGetter = ql_err (*)(ql_array *, const ql_features);
const struct {
    const char *name;
    FeatureGetter get;
} kFeatureGetters[] = {
    {"features_xpos", ql_get_features_xpos},
    {"features_ypos", ql_get_features_ypos},
    {"features_score", ql_get_features_score},
    {"features_orientation", ql_get_features_orientation},
    {"features_size", ql_get_features_size},
};

struct Call {
    std::string name;
    Kind kind;
    std::function<ql_err(void *)> call;
};

// A call of an entry point that answers into its first argument and takes
// the handle second.
template <typename R>
std::function<ql_err(void *)> answering(ql_err (*entry)(R *, void *)) {
    return [entry](void *h) {
        R out{};
        return entry(&out, h);
    };
}

// The calls of each kind, each on one handle value.
std::vector<Call> callsOnOneHandle() {
    std::vector<Call> calls = {
        {"get_dims", Kind::array,
         [](void *h) {
             dim_t d[4] = {};
             return ql_get_dims(&d[0], &d[1], &d[2], &d[3], h);
         }},
        {"get_strides", Kind::array,
         [](void *h) {
             dim_t s[4] = {};
             return ql_get_strides(&s[0], &s[1], &s[2], &s[3], h);
         }},
        {"get_elements", Kind::array, answering(ql_get_elements)},
        {"get_numdims", Kind::array, answering(ql_get_numdims)},
        {"get_type", Kind::array, answering(ql_get_type)},
        {"get_backend_id", Kind::array, answering(ql_get_backend_id)},
        {"get_device_id", Kind::array, answering(ql_get_device_id)},
        {"is_empty", Kind::array, answering(ql_is_empty)},
        {"is_scalar", Kind::array, answering(ql_is_scalar)},
        {"is_row", Kind::array, answering(ql_is_row)},
        {"is_column", Kind::array, answering(ql_is_column)},
        {"is_vector", Kind::array, answering(ql_is_vector)},
        {"is_complex", Kind::array, answering(ql_is_complex)},
        {"is_real", Kind::array, answering(ql_is_real)},
        {"is_double", Kind::array, answering(ql_is_double)},
        {"is_single", Kind::array, answering(ql_is_single)},
        {"is_realfloating", Kind::array, answering(ql_is_realfloating)},
        {"is_floating", Kind::array, answering(ql_is_floating)},
        {"is_integer", Kind::array, answering(ql_is_integer)},
        {"is_bool", Kind::array, answering(ql_is_bool)},
        {"is_owner", Kind::array, answering(ql_is_owner)},
        {"get_raw_ptr", Kind::array, answering(ql_get_raw_ptr)},
        {"get_data_ref_count", Kind::array, answering(ql_get_data_ref_count)},
        {"retain_array", Kind::array, answering(ql_retain_array)},
        {"copy_array", Kind::array, answering(ql_copy_array)},
        {"eval", Kind::array, [](void *h) { return ql_eval(h); }},
        {"get_data_ptr", Kind::array,
         [](void *h) {
             float data[16] = {};
             return ql_get_data_ptr(data, h);
         }},
        {"write_array", Kind::array,
         [](void *h) {
             const float data[16] = {};
             return ql_write_array(h, data, sizeof(data), qlHost);
         }},
        {"sum_all", Kind::array,
         [](void *h) {
             double re = 0, im = 0;
             return ql_sum_all(&re, &im, h);
         }},
        {"example_function", Kind::array,
         [](void *h) {
             ql_array out = nullptr;
             return ql_example_function(&out, h, QL_SOMEENUM_ALL);
         }},
        {"release_array", Kind::array, [](void *h) { return ql_release_array(h); }},
        {"get_features_num", Kind::features, answering(ql_get_features_num)},
        {"retain_features", Kind::features, answering(ql_retain_features)},
        {"release_features", Kind::features, [](void *h) { return ql_release_features(h); }},
    };
    for (const auto &g : kFeatureGetters)
        calls.push_back({g.name, Kind::features, answering(g.get)});
    return calls;
}

// The reason of the last refusal (the line after the two that locate it)
// begins with cause; the sentence of an array on another device, which
// names no fault of a dead handle, is not there.
void expectCauseFirst(const std::string &cause) {
    const std::string text = lastError();
    const size_t file = text.find("In file ");
    ASSERT_NE(std::string::npos, file) << text;
    const size_t reason = text.find('\n', file) + 1;
    EXPECT_EQ(cause, text.substr(reason, cause.size())) << text;
    EXPECT_EQ(std::string::npos, text.find("not created on current device")) << text;
}

TEST(HandleStates, EveryCallRefusesAHandleThatIsNoLiveOne) {
    const std::vector<float> values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const Handle live = hostArray(values, {4, 4});
    const Handle parent = hostArray(values, {4, 4});
    ql_features liveList = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_create_features(&liveList, 4)) << lastError();

    // Every handle of the states is made before any is released, so that no
    // released address serves a later one.
    ql_array plain = nullptr, twice = nullptr, original = nullptr, shared = nullptr, view = nullptr;
    ql_features list = nullptr, listTwice = nullptr;
    const dim_t dims[2] = {4, 4};
    const ql_seq rows[2] = {{1, 2, 1}, {0, 3, 1}};
    ASSERT_EQ(QL_SUCCESS, ql_create_array(&plain, values.data(), 2, dims, f32));
    ASSERT_EQ(QL_SUCCESS, ql_create_array(&twice, values.data(), 2, dims, f32));
    ASSERT_EQ(QL_SUCCESS, ql_create_array(&original, values.data(), 2, dims, f32));
    ASSERT_EQ(QL_SUCCESS, ql_retain_array(&shared, original));
    ASSERT_EQ(QL_SUCCESS, ql_index(&view, parent, 2, rows));
    ASSERT_EQ(QL_SUCCESS, ql_create_features(&list, 4));
    ASSERT_EQ(QL_SUCCESS, ql_create_features(&listTwice, 4));

    ASSERT_EQ(QL_SUCCESS, ql_release_array(plain));
    ASSERT_EQ(QL_SUCCESS, ql_release_array(twice));
    EXPECT_EQ(QL_ERR_WRONG_DEVICE, ql_release_array(twice));
    ASSERT_EQ(QL_SUCCESS, ql_release_array(shared));
    ASSERT_EQ(QL_SUCCESS, ql_release_array(original));
    ASSERT_EQ(QL_SUCCESS, ql_release_array(view));
    ASSERT_EQ(QL_SUCCESS, ql_release_features(list));
    ASSERT_EQ(QL_SUCCESS, ql_release_features(listTwice));
    EXPECT_EQ(QL_ERR_WRONG_DEVICE, ql_release_features(listTwice));

    // Blocks that read as the live array (an f32 array on the active device)
    // and the live list (its five live arrays).
    CopiedBlock heapArray(live.get(), sizeof(detail::Array<float>));
    alignas(alignof(detail::Array<float>)) unsigned char stackArray[sizeof(detail::Array<float>)];
    std::memcpy(stackArray, live.get(), sizeof(stackArray));
    CopiedBlock heapList(liveList, sizeof(FeatureRecord));
    void *const unknown = reinterpret_cast<void *>(uintptr_t(0x5a5a5a5a5a50));

    const struct {
        const char *name;
        Kind kind;
        void *handle;
    } states[] = {
        {"released array", Kind::array, plain},
        {"array released twice", Kind::array, twice},
        {"array released after its retained copy", Kind::array, original},
        {"released view", Kind::array, view},
        {"unknown pointer value as array", Kind::array, unknown},
        {"heap block as array", Kind::array, heapArray.get()},
        {"stack block as array", Kind::array, stackArray},
        {"live feature list as array", Kind::array, liveList},
        {"released feature list", Kind::features, list},
        {"feature list released twice", Kind::features, listTwice},
        {"unknown pointer value as feature list", Kind::features, unknown},
        {"heap block as feature list", Kind::features, heapList.get()},
        {"live array as feature list", Kind::features, live.get()},
    };
    for (const auto &state : states) {
        const std::string named = state.kind == Kind::array
                                      ? "The handle is not a live array"
                                      : "The handle is not a live feature list";
        for (const Call &c : callsOnOneHandle()) {
            if (c.kind != state.kind) continue;
            SCOPED_TRACE(c.name + " of a " + state.name);
            EXPECT_EQ(QL_ERR_WRONG_DEVICE, c.call(state.handle));
            expectCauseFirst(named);
        }
    }

    // What was live is as it was: no call freed, shared or changed it.
    EXPECT_EQ(values, readBack<float>(live));
    EXPECT_EQ(1, refCount(live));
    EXPECT_EQ(values, readBack<float>(parent));
    EXPECT_EQ(1, refCount(parent));
    dim_t count = 0;
    EXPECT_EQ(QL_SUCCESS, ql_get_features_num(&count, liveList));
    EXPECT_EQ(4, count);
    for (const auto &g : kFeatureGetters) {
        SCOPED_TRACE(g.name);
        ql_array field = nullptr;
        ASSERT_EQ(QL_SUCCESS, g.get(&field, liveList));
        EXPECT_EQ(4, elementsOf(field));
    }
    EXPECT_EQ(QL_SUCCESS, ql_release_features(liveList));
}

// Each kind of handle, made and released with its own calls. A release
// frees the object's contents; the allocator would hand its address to the
// next object of the same size at once.
struct Maker {
    const char *name;
    std::function<void *()> make;
    std::function<ql_err(void *)> release;
};

const Maker kMakers[] = {
    {"4 x 4 array",
     [] {
         const std::vector<float> values(16, 2.0f);
         const dim_t dims[2] = {4, 4};
         ql_array arr = nullptr;
         EXPECT_EQ(QL_SUCCESS, ql_create_array(&arr, values.data(), 2, dims, f32));
         return static_cast<void *>(arr);
     },
     [](void *h) { return ql_release_array(h); }},
    {"feature list",
     [] {
         ql_features feat = nullptr;
         EXPECT_EQ(QL_SUCCESS, ql_create_features(&feat, 3));
         return static_cast<void *>(feat);
     },
     [](void *h) { return ql_release_features(h); }},
    {"indexer set",
     [] {
         ql_index_t *set = nullptr;
         EXPECT_EQ(QL_SUCCESS, ql_create_indexers(&set));
         return static_cast<void *>(set);
     },
     [](void *h) { return ql_release_indexers(static_cast<ql_index_t *>(h)); }},
};

TEST(HandleStates, AReleasedHandleStaysDeadWhileNewOnesAreMade) {
    for (const Maker &m : kMakers) {
        SCOPED_TRACE(m.name);
        void *const stale = m.make();
        ASSERT_EQ(QL_SUCCESS, m.release(stale));
        // Many objects made and released after it: none takes its address,
        // and the stale handle is refused all along, also by its release.
        for (int i = 0; i < 1000; i++) {
            void *const fresh = m.make();
            ASSERT_NE(stale, fresh) << "after " << i << " new objects";
            ASSERT_EQ(QL_SUCCESS, m.release(fresh));
        }
        void *const kept = m.make();
        EXPECT_NE(stale, kept);
        EXPECT_EQ(QL_ERR_WRONG_DEVICE, m.release(stale));
        // The live object made last is untouched by the stale release.
        EXPECT_EQ(QL_SUCCESS, m.release(kept)) << lastError();
    }
}

TEST(HandleStates, CallsOnAStaleArrayNeverReachTheNextArray) {
    const std::vector<float> first(16, 1.0f), second(16, 7.0f);
    ql_array a = nullptr;
    const dim_t dims[2] = {4, 4};
    ASSERT_EQ(QL_SUCCESS, ql_create_array(&a, first.data(), 2, dims, f32));
    ASSERT_EQ(QL_SUCCESS, ql_release_array(a));
    const Handle b = hostArray(second, {4, 4});

    float data[16] = {};
    EXPECT_EQ(QL_ERR_WRONG_DEVICE, ql_get_data_ptr(data, a));
    expectCauseFirst("The handle is not a live array");
    dim_t elements = -1;
    EXPECT_EQ(QL_ERR_WRONG_DEVICE, ql_get_elements(&elements, a));
    EXPECT_EQ(-1, elements);
    EXPECT_EQ(QL_ERR_WRONG_DEVICE, ql_release_array(a));
    EXPECT_EQ(second, readBack<float>(b));
    EXPECT_EQ(1, refCount(b));
}

TEST(HandleStates, AnIndexerSetIsReleasedOnce) {
    ql_index_t *set = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_create_indexers(&set));
    ASSERT_EQ(QL_SUCCESS, ql_release_indexers(set));
    EXPECT_EQ(QL_ERR_WRONG_DEVICE, ql_release_indexers(set));
    expectCauseFirst("The pointer is not a live indexer set");
    // A set that ql_create_indexers did not make is not freed.
    ql_index_t own[4];
    EXPECT_EQ(QL_ERR_WRONG_DEVICE, ql_release_indexers(own));
    EXPECT_EQ(QL_SUCCESS, ql_release_indexers(nullptr));
}

TEST(HandleStates, TheArraysAFeatureListLendsAreReleasedByTheList) {
    for (const auto &g : kFeatureGetters) {
        SCOPED_TRACE(g.name);
        ql_features list = nullptr;
        ASSERT_EQ(QL_SUCCESS, ql_create_features(&list, 4));
        ql_array lent = nullptr;
        ASSERT_EQ(QL_SUCCESS, g.get(&lent, list));
        EXPECT_EQ(QL_ERR_WRONG_DEVICE, ql_release_array(lent));
        expectCauseFirst("The array belongs to a feature list");
        // The lent array still serves every other call.
        EXPECT_EQ(4, elementsOf(lent));
        // A handle of the caller's own over the same data is the caller's to
        // release, and the list's stays.
        ql_array own = nullptr;
        ASSERT_EQ(QL_SUCCESS, ql_retain_array(&own, lent));
        EXPECT_EQ(QL_SUCCESS, ql_release_array(own));

        // An array made now is no victim of the list's release.
        const std::vector<float> values = {1, 2, 3};
        const Handle later = hostArray(values, {3});
        for (const auto &other : kFeatureGetters) {
            ql_array field = nullptr;
            ASSERT_EQ(QL_SUCCESS, other.get(&field, list)) << other.name;
            EXPECT_EQ(4, elementsOf(field)) << other.name;
        }
        ASSERT_EQ(QL_SUCCESS, ql_release_features(list)) << lastError();
        EXPECT_EQ(QL_ERR_WRONG_DEVICE, ql_release_array(lent));
        expectCauseFirst("The handle is not a live array");
        EXPECT_EQ(values, readBack<float>(later));
        EXPECT_EQ(1, refCount(later));
    }

    // The arrays of a retained copy of a list belong to the copy.
    ql_features list = nullptr, copy = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_create_features(&list, 2));
    ASSERT_EQ(QL_SUCCESS, ql_retain_features(&copy, list));
    ql_array x = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_get_features_xpos(&x, copy));
    EXPECT_EQ(QL_ERR_WRONG_DEVICE, ql_release_array(x));
    EXPECT_EQ(QL_SUCCESS, ql_release_features(list));
    EXPECT_EQ(2, elementsOf(x));
    EXPECT_EQ(QL_SUCCESS, ql_release_features(copy));
}

}  // namespace
}  // namespace apitest
