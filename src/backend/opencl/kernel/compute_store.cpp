#include "kernel/compute_store.hpp"
#include "kernel/forgotten_contexts.hpp"

#include "exit_steps.hpp"
#include "platform.hpp"
#include "pocl_cache.hpp"
#include "program.hpp"
#include "program_store.hpp"

#include <core/thread_state.hpp>

#include <boost/compute/context.hpp>
#include <boost/compute/program.hpp>
#include <boost/compute/utility/program_cache.hpp>
#include <boost/compute/version.hpp>
#include <boost/weak_ptr.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <future>
#include <iterator>
#include <map>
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
struct OrderOfLru {
    using type = Lru::list_type Lru::*;
    friend type memberOf(OrderOfLru);
};
template struct Expose<CacheOfPrograms, &bc::program_cache::m_cache>;
template struct Expose<EntriesOfLru, &Lru::m_map>;
template struct Expose<OrderOfLru, &Lru::m_list>;

// Marks the start of a call in the cache's use order: the programs a call
// finds or builds move in front of it, so they are the entries before it
// afterwards. Its key is no program's.
const CacheKey &markKey() {
    static const CacheKey key{"ql call mark", ""};
    return key;
}

Lru &lruOf(bc::program_cache &cache) { return cache.*memberOf(CacheOfPrograms{}); }

void removeMark(Lru &lru) {
    Lru::map_type &programs = lru.*memberOf(EntriesOfLru{});
    const auto it = programs.find(markKey());
    if (it == programs.end()) return;
    (lru.*memberOf(OrderOfLru{})).erase(it->second.second);
    programs.erase(it);
}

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

// The list of a site, or of one variant of a site's call when variant is not
// empty.
store::Digest listKey(const cl::Device &device, const char *site, const std::string &variant) {
    std::vector<std::string> parts = binaryIdentity(device);
    parts.push_back("boost.compute programs");
    parts.push_back(std::to_string(BOOST_COMPUTE_VERSION_MAJOR) + "." +
                    std::to_string(BOOST_COMPUTE_VERSION_MINOR) + "." +
                    std::to_string(BOOST_COMPUTE_VERSION_PATCH));
    parts.push_back(site);
    if (!variant.empty()) parts.push_back("variant " + variant);
    return store::digestOf(parts);
}

using ProgramId = std::tuple<cl_context, std::string, std::string>;

// What this thread has restored and seen, per context: Boost.Compute's
// program caches are per context and thread.
struct SeenPrograms {
    // Lists already restored (site, or site and variant).
    std::set<std::pair<cl_context, std::string>> restoredLists;
    // Variant lists that were found and restored.
    std::set<std::pair<cl_context, std::string>> restoredVariants;
    // Variant lists known to name exactly what their call uses.
    std::set<std::pair<cl_context, std::string>> settledVariants;
    // Calls (site and variant) that ran once: their programs are cached.
    std::set<std::pair<cl_context, std::string>> calledOnce;
    // Whether a mark stands in the cache for the running call.
    bool marked = false;
    std::set<ProgramId> known;
    // The digest each restored or kept program is stored under.
    std::map<ProgramId, store::Digest> digests;
    // What each settled variant's call used.
    std::map<std::pair<cl_context, std::string>, std::vector<Entry>> variantUses;
    // The open group: how deep groups are nested, whether the outer one
    // records what its calls use (its first time in this process), its
    // name and context, whether every call so far named what it used (and
    // whether the running call still has to), and those programs.
    int groupDepth = 0;
    bool recording = false;
    std::string groupName;
    cl_context groupContext = nullptr;
    bool groupComplete = false;
    bool callPending = false;
    std::vector<Entry> groupUses;
    std::set<std::pair<cl_context, std::string>> settledGroups;
    // A reference on each context this thread's calls ran in, so that its
    // programs in Boost.Compute's cache of this thread can be let go when
    // the context is forgotten, whichever thread forgets it.
    std::map<cl_context, bc::context> contexts;
};
SeenPrograms &seen() { return common::ThreadState<SeenPrograms>::get(); }

template <typename Table, typename ContextOf>
void eraseContext(Table &table, cl_context ctx, ContextOf contextOf) {
    for (auto it = table.begin(); it != table.end();)
        it = contextOf(*it) == ctx ? table.erase(it) : std::next(it);
}

// Forgets this thread's records of ctx and lets its programs of ctx in
// Boost.Compute's cache go: a context's handle may be given to a new context
// once the old one is released.
void forgetSeenContext(cl_context ctx) {
    const auto first = [](const auto &entry) { return entry.first; };
    const auto firstOfKey = [](const auto &entry) { return entry.first.first; };
    const auto idContext = [](const ProgramId &id) { return std::get<0>(id); };
    const auto idKeyContext = [](const auto &entry) { return std::get<0>(entry.first); };
    eraseContext(seen().restoredLists, ctx, first);
    eraseContext(seen().restoredVariants, ctx, first);
    eraseContext(seen().settledVariants, ctx, first);
    eraseContext(seen().calledOnce, ctx, first);
    eraseContext(seen().settledGroups, ctx, first);
    eraseContext(seen().known, ctx, idContext);
    eraseContext(seen().digests, ctx, idKeyContext);
    eraseContext(seen().variantUses, ctx, firstOfKey);
    if (seen().groupContext == ctx) seen().groupComplete = false;
    const auto held = seen().contexts.find(ctx);
    if (held == seen().contexts.end()) return;
    try {
        bc::program_cache::get_global_cache(held->second)->clear();
    } catch (...) {
        // Left to Boost.Compute's cache, which keeps the caches of eight
        // contexts per thread.
    }
    seen().contexts.erase(held);
}

// Holds a reference on the active context for this thread's records.
void holdActiveContext() {
    const cl_context ctx = activeContext()();
    if (seen().contexts.count(ctx) == 0) seen().contexts.emplace(ctx, bc::context(ctx, true));
}

// Forgets the records of contexts forgotten since this thread last looked.
thread_local std::uint64_t forgottenSeen = 0;
void forgetGoneContexts() {
    if (forgottenContextCount.load(std::memory_order_acquire) == forgottenSeen) return;
    for (cl_context ctx : forgottenContextsSince(forgottenSeen)) forgetSeenContext(ctx);
}

// Adds what a call of the open group used to the group's list.
void noteGroupUse(cl_context ctx, const std::vector<Entry> &used) {
    if (!seen().recording) return;
    seen().callPending = false;
    if (ctx != seen().groupContext) {
        seen().groupComplete = false;
        return;
    }
    for (const Entry &e : used) {
        bool listed = false;
        for (const Entry &g : seen().groupUses)
            listed = listed || (g.key == e.key && g.options == e.options);
        if (!listed) seen().groupUses.push_back(e);
    }
}

// A call of the open group that cannot tell what it used.
void noteUnknownUse() {
    if (!seen().recording) return;
    seen().groupComplete = false;
}

std::string variantName(const char *site, const std::string &variant) {
    return std::string(site) + '\n' + variant;
}

// Puts the listed programs into the cache, loaded side by side; false when
// the list is empty or missing.
bool restoreList(const std::string &dir, cl_context ctx, const store::Digest &list) {
    const std::vector<Entry> entries = parse(store::load(dir, list));
    if (entries.empty()) return false;
    const bc::context context(ctx, true);
    const auto cache = bc::program_cache::get_global_cache(context);
    {
        // Loading a binary costs the OpenCL implementation a few milliseconds
        // per program: the programs of a site are loaded side by side, and
        // put into this thread's cache here.
        std::vector<std::pair<const Entry *, std::future<bc::program>>> loads;
        for (const Entry &e : entries) {
            if (cache->get(e.key, e.options)) {
                seen().known.emplace(ctx, e.key, e.options);
                continue;
            }
            loads.emplace_back(&e, std::async(std::launch::async, [&dir, &context, &e] {
                const std::vector<unsigned char> binary = store::load(dir, e.binary);
                if (binary.empty()) return bc::program();
                bc::program prog = bc::program::create_with_binary(binary, context);
                const DeviceBuildCall building;
                prog.build(e.options);
                return prog;
            }));
        }
        for (auto &load : loads) {
            try {
                const bc::program prog = load.second.get();
                if (prog.get() == nullptr) continue;
                cache->insert(load.first->key, load.first->options, prog);
                const ProgramId id{ctx, load.first->key, load.first->options};
                seen().known.insert(id);
                seen().digests[id] = load.first->binary;
            } catch (...) {
                // Refused: Boost.Compute builds this one from source.
            }
        }
    }
    return true;
}

}  // namespace

void forgetComputeContext(cl_context ctx) {
    forgetSeenContext(ctx);
    forgetGoneContexts();
}

store::Lock lockComputeCall(const char *site, const std::string &variant) {
    forgetGoneContexts();
    // With the store off too: the lock keeps processes from building one
    // program in the OpenCL implementation's cache at once.
    std::pair<cl_context, std::string> call;
    try {
        holdActiveContext();
        call = {activeContext()(), variantName(site, variant)};
    } catch (...) {
        return store::Lock();
    }
    if (seen().calledOnce.count(call) != 0) return store::Lock();
    // A first call builds: refused, and tried again next time, while the
    // compiler's disk is full.
    requireRoomToCompile();
    seen().calledOnce.insert(call);
    // One lock for every such call on a device: the device library builds a
    // program where its algorithm needs it, and other call sites share it.
    // Calls on another implementation (a simulator run with the store off)
    // keep to a lock of their own.
    return deviceLibraryBuildLock("boost.compute builds");
}

void restoreComputePrograms(const char *site, const std::string &variant) {
    const std::string dir = store::directory();
    if (dir.empty()) return;
    try {
        const cl_context ctx = activeContext()();
        const cl::Device &device = deviceAt(-1);
        const auto cache = bc::program_cache::get_global_cache(bc::context(ctx, true));
        Lru &lru = lruOf(*cache);
        if (seen().marked) {  // left by a call that failed
            removeMark(lru);
            seen().marked = false;
        }
        // A variant's own list names only what its call needs: the first
        // call of a shape seen before loads those few programs, not every
        // program the site ever made. Without one, the site's list.
        const std::pair<cl_context, std::string> name{ctx, variantName(site, variant)};
        bool restored = false;
        if (!variant.empty()) {
            if (seen().restoredLists.insert(name).second &&
                restoreList(dir, ctx, listKey(device, site, variant)))
                seen().restoredVariants.insert(name);
            restored = seen().restoredVariants.count(name) || seen().settledVariants.count(name);
        }
        if (!restored && seen().restoredLists.emplace(ctx, site).second)
            restoreList(dir, ctx, listKey(device, site, ""));
    } catch (...) {
        // The store only saves time; any failure leaves the builds to
        // Boost.Compute.
    }
}

namespace {

// Boost.Compute's caches of programs are objects of each thread, destroyed
// when the thread ends: for the thread that calls exit, as exit begins. They
// release their programs into the OpenCL runtime then, which waits for ever
// on the locks of a build the thread is inside when exit came from that
// build (the compiler's fatal-error path). Made after those caches, and so
// destroyed before them, this keeps their programs in that case: the
// process is ending and the system takes them back.
struct ComputeCachesAtExitInsideBuild {
    std::vector<boost::weak_ptr<bc::program_cache>> caches;
    ~ComputeCachesAtExitInsideBuild() {
        if (!exitingInsideCall()) return;
        for (const auto &cache : caches)
            if (const auto held = cache.lock()) new boost::shared_ptr<bc::program_cache>(held);
    }
};

}  // namespace

void keepComputeCacheAtExitInsideBuild() {
    try {
        // Boost.Compute makes this thread's caches on its first call here.
        const auto cache =
            bc::program_cache::get_global_cache(bc::context(activeContext()(), true));
        thread_local ComputeCachesAtExitInsideBuild keeper;
        auto &caches = keeper.caches;
        caches.erase(std::remove_if(caches.begin(), caches.end(),
                                    [](const auto &known) { return known.expired(); }),
                     caches.end());
        for (const auto &known : caches)
            if (known.lock() == cache) return;
        caches.push_back(cache);
    } catch (...) {
        // Without an active context there is no cache to keep.
    }
}

void markComputeCall(const char *site, const std::string &variant) {
    // A call of the group whose last call never said what it used.
    if (seen().callPending) noteUnknownUse();
    if (variant.empty() || store::directory().empty()) {
        noteUnknownUse();
        return;
    }
    try {
        const cl_context ctx = activeContext()();
        const std::pair<cl_context, std::string> name{ctx, variantName(site, variant)};
        if (seen().settledVariants.count(name)) {
            const auto uses = seen().variantUses.find(name);
            if (uses != seen().variantUses.end())
                noteGroupUse(ctx, uses->second);
            else
                noteUnknownUse();
            return;
        }
        const auto cache = bc::program_cache::get_global_cache(bc::context(ctx, true));
        // The programs the call finds or builds move in front of the mark,
        // and are listed for the variant afterwards.
        Lru &lru = lruOf(*cache);
        removeMark(lru);
        lru.insert(markKey(), bc::program());
        seen().marked = true;
        seen().callPending = seen().recording;
    } catch (...) {
        // Not marked: the variant gets no list of its own.
        noteUnknownUse();
    }
}

namespace {

// Writes entries as the list under listed unless it holds them already.
void saveChangedList(const std::string &dir, const store::Digest &listed,
                     const std::vector<Entry> &entries) {
    const std::vector<Entry> before = parse(store::load(dir, listed));
    bool same = before.size() == entries.size();
    for (size_t i = 0; same && i < entries.size(); ++i)
        same = before[i].key == entries[i].key && before[i].options == entries[i].options &&
               before[i].binary.high == entries[i].binary.high &&
               before[i].binary.low == entries[i].binary.low;
    if (!same) store::save(dir, listed, serialize(entries));
}

// Lists for the variant the programs the call used: those in front of the
// mark (every program when the call pushed the mark out).
void keepVariant(const std::string &dir, cl_context ctx, const cl::Device &device, Lru &lru,
                 const char *site, const std::string &variant) {
    const std::string name = variantName(site, variant);
    const Lru::list_type &order = lru.*memberOf(OrderOfLru{});
    std::vector<Entry> used;
    for (const CacheKey &key : order) {
        if (key == markKey()) break;
        const auto found = seen().digests.find(ProgramId{ctx, key.first, key.second});
        // A program that could not be kept is not listed: the call then
        // builds it, as it would without the store.
        if (found == seen().digests.end()) continue;
        used.push_back(Entry{key.first, key.second, found->second});
    }
    removeMark(lru);
    seen().marked = false;
    seen().settledVariants.emplace(ctx, name);
    if (used.size() > kMaxEntries) used.resize(kMaxEntries);
    seen().variantUses[{ctx, name}] = used;
    noteGroupUse(ctx, used);
    saveChangedList(dir, listKey(device, site, variant), used);
}

}  // namespace

void keepComputePrograms(const char *site, const std::string &variant) {
    const std::string dir = store::directory();
    if (dir.empty()) return;
    try {
        const cl_context ctx = activeContext()();
        const bc::context context(ctx, true);
        const auto cache = bc::program_cache::get_global_cache(context);
        Lru &lru = lruOf(*cache);
        const Lru::map_type &programs = lru.*memberOf(EntriesOfLru{});
        std::vector<Entry> fresh;
        const cl::Device &device = deviceAt(-1);
        for (const auto &item : programs) {
            const CacheKey &key = item.first;
            if (key == markKey()) continue;
            const ProgramId id{ctx, key.first, key.second};
            if (!seen().known.insert(id).second) continue;
            const bc::program &prog = item.second.first;
            const std::string source = prog.source();
            if (source.empty()) continue;
            const std::vector<unsigned char> binary = prog.binary();
            if (binary.empty()) continue;
            std::vector<std::string> parts = binaryIdentity(device);
            parts.push_back(key.second);
            parts.push_back(source);
            const store::Digest digest = store::digestOf(parts);
            store::save(dir, digest, binary);
            seen().digests[id] = digest;
            fresh.push_back(Entry{key.first, key.second, digest});
        }
        if (!variant.empty() && seen().marked) keepVariant(dir, ctx, device, lru, site, variant);
        if (fresh.empty()) return;
        // Merged with what another process may have listed meanwhile.
        const store::Digest listed = listKey(device, site, "");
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

namespace {

store::Digest groupKey(const cl::Device &device, const std::string &name) {
    std::vector<std::string> parts = binaryIdentity(device);
    parts.push_back("boost.compute program group");
    parts.push_back(std::to_string(BOOST_COMPUTE_VERSION_MAJOR) + "." +
                    std::to_string(BOOST_COMPUTE_VERSION_MINOR) + "." +
                    std::to_string(BOOST_COMPUTE_VERSION_PATCH));
    parts.push_back(name);
    return store::digestOf(parts);
}

}  // namespace

ComputeGroup::ComputeGroup(const std::string &name) : exceptions_(std::uncaught_exceptions()) {
    if (seen().groupDepth++ > 0) return;
    outer_ = true;
    const std::string dir = store::directory();
    if (dir.empty()) return;
    try {
        const cl_context ctx = activeContext()();
        if (seen().settledGroups.count({ctx, name})) return;
        if (seen().restoredLists.emplace(ctx, "group\n" + name).second)
            restoreList(dir, ctx, groupKey(deviceAt(-1), name));
        seen().recording = true;
        seen().groupName = name;
        seen().groupContext = ctx;
        seen().groupComplete = true;
        seen().callPending = false;
        seen().groupUses.clear();
    } catch (...) {
        // The calls restore their own lists.
    }
}

ComputeGroup::~ComputeGroup() {
    --seen().groupDepth;
    if (!outer_ || !seen().recording) return;
    seen().recording = false;
    if (seen().callPending || !seen().groupComplete || std::uncaught_exceptions() > exceptions_) {
        seen().callPending = false;
        return;
    }
    try {
        const std::string dir = store::directory();
        if (dir.empty()) return;
        seen().settledGroups.emplace(seen().groupContext, seen().groupName);
        std::vector<Entry> &uses = seen().groupUses;
        if (uses.size() > kMaxEntries) uses.resize(kMaxEntries);
        saveChangedList(dir, groupKey(deviceAt(-1), seen().groupName), uses);
    } catch (...) {
        // Not kept: the group's calls restore their own lists next time.
    }
}

}  // namespace kernel
}  // namespace opencl
