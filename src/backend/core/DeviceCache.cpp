#include "DeviceCache.hpp"

#include "err_common.hpp"

#include <atomic>
#include <new>
#include <typeinfo>

namespace common {

namespace {

std::atomic<CacheHook> cacheHook{nullptr};

}  // namespace

void setCacheHook(CacheHook hook) { cacheHook.store(hook); }

void cacheEvent(const char *cacheName, CacheEvent event) {
    const CacheHook hook = cacheHook.load();
    if (hook) hook(cacheName, event);
}

void rethrowCopy(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const QlError &e) {
        // The message is copied into a new string: a copy of the exception
        // object would share the original's.
        if (typeid(e) != typeid(QlError)) throw;
        throw QlError(e.functionName(), e.fileName(), e.line(), std::string(e.what()),
                      e.errorCode());
    } catch (const std::bad_alloc &) {
        throw std::bad_alloc();
    }
}

}  // namespace common
