#include "kernel/compute_store.hpp"

#include "platform.hpp"
#include "program.hpp"
#include "program_store.hpp"

#include <boost/compute/context.hpp>
#include <boost/compute/program.hpp>
#include <boost/compute/utility/program_cache.hpp>
#include <boost/compute/version.hpp>

#include <cstdint>
#include <cstring>
#include <future>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace opencl {
namespace kernel {

namespace bc = boost::compute;

namespace {

// Boost.Compute's program cache: (key, options) -> program, least recently
// used first out.
using CacheKey = std::pair<std::string, std::string>;
using Lru = bc::detail::lru_cache<CacheKey, bc::program>;

// The program cache keeps its entries private and has no way to list them.
// Explicit instantiations may name private members, which gives the two
// member pointers that reach the entries (read only, between calls).
template <typename Tag, typename Tag::type Member>
struct Expose {
    friend typename Tag::type memberOf(Tag) { return Member; }
};
struct CacheOfPrograms {
    using type = Lru bc::program_cache::*;
    friend type memberOf(CacheOfPrograms);
};
struct EntriesOfLru {
    using type = Lru::map_type Lru::*;
    friend type memberOf(EntriesOfLru);
};
template struct Expose<CacheOfPrograms, &bc::program_cache::m_cache>;
template struct Expose<EntriesOfLru, &Lru::m_map>;

// One kept program: its cache key and options, and the digest its binary is
// stored under.
struct Entry {
    std::string key, options;
    store::Digest binary;
};

// Entries listed for one call site are capped; the newest are kept.
constexpr size_t kMaxEntries = 64;

void putBytes(std::vector<unsigned char> &out, const void *data, size_t size) {
    const unsigned char *p = static_cast<const unsigned char *>(data);
    out.insert(out.end(), p, p + size);
}

void putText(std::vector<unsigned char> &out, const std::string &text) {
    const uint64_t size = text.size();
    putBytes(out, &size, sizeof size);
    putBytes(out, text.data(), text.size());
}

std::vector<unsigned char> serialize(const std::vector<Entry> &entries) {
    std::vector<unsigned char> out;
    for (const Entry &e : entries) {
        putText(out, e.key);
        putText(out, e.options);
        putBytes(out, &e.binary.high, sizeof e.binary.high);
        putBytes(out, &e.binary.low, sizeof e.binary.low);
    }
    return out;
}

// Reads what serialize wrote; a list that does not parse is dropped whole.
std::vector<Entry> parse(const std::vector<unsigned char> &bytes) {
    std::vector<Entry> entries;
    size_t at = 0;
    auto take = [&](void *to, size_t size) {
        if (bytes.size() - at < size) return false;
        std::memcpy(to, bytes.data() + at, size);
        at += size;
        return true;
    };
    auto takeText = [&](std::string &text) {
        uint64_t size = 0;
        if (!take(&size, sizeof size) || bytes.size() - at < size) return false;
        text.assign(reinterpret_cast<const char *>(bytes.data() + at), size_t(size));
        at += size_t(size);
        return true;
    };
    while (at < bytes.size()) {
        Entry e;
        if (!takeText(e.key) || !takeText(e.options) ||
            !take(&e.binary.high, sizeof e.binary.high) ||
            !take(&e.binary.low, sizeof e.binary.low))
            return {};
        entries.push_back(std::move(e));
    }
    return entries;
}

store::Digest listKey(const cl::Device &device, const char *site) {
    std::vector<std::string> parts = deviceIdentity(device);
    parts.push_back("boost.compute programs");
    parts.push_back(std::to_string(BOOST_COMPUTE_VERSION_MAJOR) + "." +
                    std::to_string(BOOST_COMPUTE_VERSION_MINOR) + "." +
                    std::to_string(BOOST_COMPUTE_VERSION_PATCH));
    parts.push_back(site);
    return store::digestOf(parts);
}

// What this thread has restored and seen, per context: Boost.Compute's
// program caches are per context and thread.
struct SeenPrograms {
    std::set<std::pair<cl_context, std::string>> restoredSites;
    std::set<std::tuple<cl_context, std::string, std::string>> known;
};
thread_local SeenPrograms seen;

}  // namespace

void restoreComputePrograms(const char *site) {
    const std::string dir = store::directory();
    if (dir.empty()) return;
    const cl_context ctx = activeContext()();
    if (!seen.restoredSites.emplace(ctx, site).second) return;
    try {
        const cl::Device &device = deviceAt(-1);
        const std::vector<Entry> entries = parse(store::load(dir, listKey(device, site)));
        if (entries.empty()) return;
        const bc::context context(ctx, true);
        const auto cache = bc::program_cache::get_global_cache(context);
        // Loading a binary costs the OpenCL implementation a few milliseconds
        // per program: the programs of a site are loaded side by side, and
        // put into this thread's cache here.
        std::vector<std::pair<const Entry *, std::future<bc::program>>> loads;
        for (const Entry &e : entries) {
            if (cache->get(e.key, e.options)) {
                seen.known.emplace(ctx, e.key, e.options);
                continue;
            }
            loads.emplace_back(&e, std::async(std::launch::async, [&dir, &context, &e] {
                const std::vector<unsigned char> binary = store::load(dir, e.binary);
                if (binary.empty()) return bc::program();
                bc::program prog = bc::program::create_with_binary(binary, context);
                prog.build(e.options);
                return prog;
            }));
        }
        for (auto &load : loads) {
            try {
                const bc::program prog = load.second.get();
                if (prog.get() == nullptr) continue;
                cache->insert(load.first->key, load.first->options, prog);
                seen.known.emplace(ctx, load.first->key, load.first->options);
            } catch (...) {
                // Refused: Boost.Compute builds this one from source.
            }
        }
    } catch (...) {
        // The store only saves time; any failure leaves the builds to
        // Boost.Compute.
    }
}

void keepComputePrograms(const char *site) {
    const std::string dir = store::directory();
    if (dir.empty()) return;
    try {
        const cl_context ctx = activeContext()();
        const bc::context context(ctx, true);
        const auto cache = bc::program_cache::get_global_cache(context);
        const Lru &lru = (*cache).*memberOf(CacheOfPrograms{});
        const Lru::map_type &programs = lru.*memberOf(EntriesOfLru{});
        std::vector<Entry> fresh;
        const cl::Device *device = nullptr;
        for (const auto &item : programs) {
            const CacheKey &key = item.first;
            if (!seen.known.emplace(ctx, key.first, key.second).second) continue;
            const bc::program &prog = item.second.first;
            const std::string source = prog.source();
            if (source.empty()) continue;
            const std::vector<unsigned char> binary = prog.binary();
            if (binary.empty()) continue;
            if (!device) device = &deviceAt(-1);
            std::vector<std::string> parts = deviceIdentity(*device);
            parts.push_back(key.second);
            parts.push_back(source);
            const store::Digest digest = store::digestOf(parts);
            store::save(dir, digest, binary);
            fresh.push_back(Entry{key.first, key.second, digest});
        }
        if (fresh.empty()) return;
        // Merged with what another process may have listed meanwhile.
        const store::Digest listed = listKey(*device, site);
        std::vector<Entry> entries = parse(store::load(dir, listed));
        for (Entry &e : fresh) {
            for (auto it = entries.begin(); it != entries.end(); ++it) {
                if (it->key == e.key && it->options == e.options) {
                    entries.erase(it);
                    break;
                }
            }
            entries.push_back(std::move(e));
        }
        if (entries.size() > kMaxEntries)
            entries.erase(entries.begin(), entries.end() - kMaxEntries);
        store::save(dir, listed, serialize(entries));
    } catch (...) {
        // Not kept: the next process builds these programs again.
    }
}

}  // namespace kernel
}  // namespace opencl
