#include "loader_lock.hpp"

#include <cstddef>
#include <cstdint>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <pthread.h>
#include <unistd.h>

namespace common {
namespace {

// The GNU C library's loader keeps its locks, recursive mutexes, in its
// object _rtld_global: the lock that dlopen and dlclose hold (the load lock)
// lies just before the lock that dl_iterate_phdr holds while it calls back
// (the write lock), as both are declared. Neither is exported on its own, so
// the write lock is found as the one mutex of that object that this thread
// holds inside a callback of dl_iterate_phdr and not outside it, and the load
// lock is the recursive mutex before it. A mutex's owner is the thread id of
// the thread that holds it (the layout of pthread_mutex_t is the C library's
// public one).

struct LoaderObject {
    const unsigned char *begin = nullptr;
    std::size_t size = 0;
};

LoaderObject loaderObject() noexcept {
    LoaderObject object;
    void *address = dlsym(RTLD_DEFAULT, "_rtld_global");
    if (address == nullptr) return object;
    Dl_info info{};
    ElfW(Sym) *symbol = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void **>(&symbol), RTLD_DL_SYMENT) == 0 ||
        symbol == nullptr)
        return object;
    object.begin = static_cast<const unsigned char *>(address);
    object.size = symbol->st_size;
    return object;
}

bool isRecursive(const pthread_mutex_t &mutex) {
    return (__atomic_load_n(&mutex.__data.__kind, __ATOMIC_RELAXED) & 3) ==
           PTHREAD_MUTEX_RECURSIVE_NP;
}

bool heldBy(const pthread_mutex_t &mutex, pid_t thread) {
    return __atomic_load_n(&mutex.__data.__owner, __ATOMIC_RELAXED) == thread && isRecursive(mutex);
}

// The recursive mutexes of object that thread holds (the first few).
struct Held {
    const pthread_mutex_t *mutexes[8] = {};
    std::size_t count = 0;
    bool has(const pthread_mutex_t *mutex) const {
        for (std::size_t i = 0; i < count; i++)
            if (mutexes[i] == mutex) return true;
        return false;
    }
};

Held held(const LoaderObject &object, pid_t thread) {
    Held found;
    const std::size_t step = alignof(pthread_mutex_t);
    for (std::size_t at = 0; at + sizeof(pthread_mutex_t) <= object.size; at += step) {
        const auto *mutex = reinterpret_cast<const pthread_mutex_t *>(object.begin + at);
        if (heldBy(*mutex, thread) && found.count < 8) found.mutexes[found.count++] = mutex;
    }
    return found;
}

struct Search {
    LoaderObject object;
    pid_t thread = 0;
    Held inside;
};

int heldInside(dl_phdr_info *, std::size_t, void *data) {
    Search &search = *static_cast<Search *>(data);
    search.inside = held(search.object, search.thread);
    return 1;  // the first object is enough
}

// The load lock, or null if it cannot be found.
const pthread_mutex_t *findLoadLock() noexcept {
    Search search;
    search.object = loaderObject();
    if (search.object.begin == nullptr) return nullptr;
    search.thread = static_cast<pid_t>(gettid());
    const Held outside = held(search.object, search.thread);
    dl_iterate_phdr(heldInside, &search);
    const pthread_mutex_t *write = nullptr;
    for (std::size_t i = 0; i < search.inside.count; i++) {
        if (outside.has(search.inside.mutexes[i])) continue;
        if (write != nullptr) return nullptr;  // more than one: not the layout above
        write = search.inside.mutexes[i];
    }
    if (write == nullptr) return nullptr;
    const auto *at = reinterpret_cast<const unsigned char *>(write);
    if (at < search.object.begin + sizeof(pthread_mutex_t)) return nullptr;
    const pthread_mutex_t *load = write - 1;
    return isRecursive(*load) ? load : nullptr;
}

// Found as the library loads: its constructors run before any of its calls,
// on one thread, under the loader's lock where dlopen loads it (the lock is
// then held both outside and inside the callback, and only the write lock
// differs).
const pthread_mutex_t *const loadLock = findLoadLock();

}  // namespace

bool threadHoldsLoaderLock() noexcept {
    if (loadLock == nullptr) return false;
    static thread_local const pid_t self = static_cast<pid_t>(gettid());
    return __atomic_load_n(&loadLock->__data.__owner, __ATOMIC_RELAXED) == self;
}

}  // namespace common
