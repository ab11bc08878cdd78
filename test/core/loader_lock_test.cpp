// Whether the calling thread holds the dynamic loader's lock. The tests of
// plugins (test/api/plugin_test.cpp) see it held while dlopen and dlclose run
// a plugin's static objects; here it is not held outside them, nor while
// dl_iterate_phdr calls back (which holds the loader's other lock, the one
// that the load lock is found beside), nor on another thread while this one
// holds that other lock.
#include <core/loader_lock.hpp>

#include <gtest/gtest.h>

#include <thread>

#include <link.h>

namespace {

struct Seen {
    bool inside = true;
    bool otherThread = true;
};

int look(dl_phdr_info *, size_t, void *data) {
    Seen &seen = *static_cast<Seen *>(data);
    seen.inside = common::threadHoldsLoaderLock();
    std::thread other([&] { seen.otherThread = common::threadHoldsLoaderLock(); });
    other.join();
    return 1;
}

TEST(LoaderLock, NotHeldOutsideALoadNorInsideAWalkOfTheLoadedObjects) {
    EXPECT_FALSE(common::threadHoldsLoaderLock());
    Seen seen;
    dl_iterate_phdr(look, &seen);
    EXPECT_FALSE(seen.inside);
    EXPECT_FALSE(seen.otherThread);
    EXPECT_FALSE(common::threadHoldsLoaderLock());
}

}  // namespace
