// Reads a kernel's launch bound from the table of patch areas that the
// compiler writes for bounded kernels, and its static shared variables from
// its module's symbol table: the descriptors that CUDAHOST_SHARED leaves
// among the local statics of the kernel function, which it places in the
// block's arena, and the thread-local statics of plain __shared__
// declarations.
#include "kernel_image.hpp"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "cudahost/qualifiers.hpp"

// The dynamic linker's lookup of a module's thread-local block.
extern "C" void *__tls_get_addr(void *index);

namespace cudahost {
namespace {

// A patch area that starts further than this in front of a kernel is not taken for that kernel's,
// so a longer run counts as no bound.
constexpr unsigned maxBound = 1024;
constexpr unsigned char nop = 0x90;

// The mutex guards both members. Images sit in a std::map because its elements stay in place when
// others are inserted: kernelImage hands out references that launches go on using after the lock
// is released.
struct Registry {
    std::mutex mutex;
    std::vector<std::pair<const char *const *, const char *const *>> patchTables;
    std::map<const void *, KernelImage> images;
};

// Created on first use and never deleted, so it is still there for code that runs during exit.
Registry &registry() {
    static Registry *r = new Registry;  // modules register from their constructors
    return *r;
}

// The bound is the length of the patch area just in front of the kernel: a
// run of no-operation bytes that ends where the kernel begins.
unsigned boundOf(const Registry &r, const void *kernel) {
    const char *entry = static_cast<const char *>(kernel);
    const char *area = nullptr;
    // Keeps the closest area start below the entry. With areas at 0x1000 and 0x1100 and a kernel
    // at 0x1180, 0x1100 wins and the bound is 0x80 = 128.
    for (const auto &table : r.patchTables)
        for (const char *const *p = table.first; p < table.second; ++p)
            if (*p < entry && entry - *p <= long(maxBound) && (!area || *p > area)) area = *p;
    if (!area) return 0;
    // Any other byte in between means the area belongs to a function further in front, so this
    // kernel has no bound.
    for (const char *c = area; c < entry; ++c)
        if (static_cast<unsigned char>(*c) != nop) return 0;
    return unsigned(entry - area);
}

// The caller sets `address`; findModule fills in the rest when a loaded module covers it.
struct Module {
    std::string path;
    // What is added to an address in the module's symbol table to get the address in memory.
    uintptr_t bias = 0;
    // Zero when the module has no thread-local segment.
    size_t tlsModule = 0;
    const void *address = nullptr;
    bool found = false;
};

// Callback of dl_iterate_phdr: a non-zero result ends the walk, so it returns 1 once a loaded
// segment holds the address and 0 to go on to the next module.
int findModule(dl_phdr_info *info, size_t, void *data) {
    auto *m = static_cast<Module *>(data);
    uintptr_t at = reinterpret_cast<uintptr_t>(m->address);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
        if (at < begin || at >= begin + ph.p_memsz) continue;
        // The main program is listed with an empty name, so its file is reached through /proc.
        m->path = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : "/proc/self/exe";
        m->bias = info->dlpi_addr;
        m->tlsModule = info->dlpi_tls_modid;
        m->found = true;
        return 1;
    }
    return 0;
}

// A read-only mapping of a module file.
class MappedFile {
  public:
    explicit MappedFile(const std::string &path) {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st;
        // The minimum size lets readShared look at the ELF header without a further bounds check.
        if (fstat(fd, &st) == 0 && size_t(st.st_size) >= sizeof(Elf64_Ehdr)) {
            void *p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED)
                data_ = static_cast<const unsigned char *>(p), size_ = size_t(st.st_size);
        }
        // The mapping stays valid after the descriptor is closed.
        close(fd);
    }
    ~MappedFile() {
        if (data_) munmap(const_cast<unsigned char *>(data_), size_);
    }
    // The destructor unmaps the file, so a copy would unmap it twice.
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    // Subtracts instead of adding, so large values from the file cannot wrap. With a size of 100,
    // offset 90 and 20 bytes give 20 <= 10, which is false.
    bool holds(size_t offset, size_t bytes) const {
        return offset <= size_ && bytes <= size_ - offset;
    }
    const unsigned char *at(size_t offset) const { return data_ + offset; }
    bool valid() const { return data_ != nullptr; }

  private:
    const unsigned char *data_ = nullptr;
    size_t size_ = 0;
};

// The local statics of a function are mangled as _ZZ<its encoding>E<name>.
std::string staticsPrefix(const std::string &function) {
    // "_Z1kPi" gives "_ZZ1kPiE"; an unmangled C name such as "step" gets its length in front,
    // "_ZZ4stepE".
    if (function.compare(0, 2, "_Z") == 0) return "_ZZ" + function.substr(2) + "E";
    return "_ZZ" + std::to_string(function.size()) + function + "E";
}

// Gives a descriptor of the kernel its offset in the block's arena; one
// that is placed already keeps its offset.
void place(SharedSlot &slot, KernelImage &image) {
    // The mark tells a descriptor from another static of the same size. The alignment must be a
    // power of two for the mask below, and no larger than the arena's own, or an aligned offset
    // would not give an aligned address.
    if (slot.mark != SharedSlot::signature || slot.align == 0 ||
        (slot.align & (slot.align - 1)) != 0 || slot.align > arenaAlignment)
        return;
    if (slot.offset != SharedSlot::unplaced) {
        // The arena must still reach the end of a variable whose offset was set before.
        image.arenaBytes = std::max(image.arenaBytes, slot.offset + slot.bytes);
        return;
    }
    // Rounds up to the alignment: with 10 bytes in use and an alignment of 16, the offset is (10 +
    // 15) & ~15 = 16, and 4 bytes more make the arena 20 bytes long.
    size_t at = (image.arenaBytes + slot.align - 1) & ~(slot.align - 1);
    slot.offset = at;
    image.arenaBytes = at + slot.bytes;
}

// Finds the kernel's module, then its symbol by address, then the statics whose names start with
// the kernel's prefix. Each early return leaves the image without shared variables, which is also
// the result for a module stripped of its symbol table.
void readShared(const void *kernel, KernelImage &image) {
    Module m;
    m.address = kernel;
    dl_iterate_phdr(findModule, &m);
    if (!m.found) return;
    MappedFile file(m.path);
    if (!file.valid()) return;
    const auto *eh = reinterpret_cast<const Elf64_Ehdr *>(file.at(0));
    if (std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_ident[EI_CLASS] != ELFCLASS64 ||
        eh->e_shentsize != sizeof(Elf64_Shdr) ||
        !file.holds(eh->e_shoff, size_t(eh->e_shnum) * sizeof(Elf64_Shdr)))
        return;
    const auto *sh = reinterpret_cast<const Elf64_Shdr *>(file.at(eh->e_shoff));
    for (unsigned i = 0; i < eh->e_shnum; ++i) {
        // For a symbol table, sh_link is the index of the section that holds its names.
        if (sh[i].sh_type != SHT_SYMTAB || sh[i].sh_link >= eh->e_shnum) continue;
        const Elf64_Shdr &names = sh[sh[i].sh_link];
        if (!file.holds(sh[i].sh_offset, sh[i].sh_size) ||
            !file.holds(names.sh_offset, names.sh_size))
            return;
        const auto *syms = reinterpret_cast<const Elf64_Sym *>(file.at(sh[i].sh_offset));
        size_t count = sh[i].sh_size / sizeof(Elf64_Sym);
        auto nameOf = [&](const Elf64_Sym &s) -> std::string {
            if (s.st_name >= names.sh_size) return "";
            const char *text = reinterpret_cast<const char *>(file.at(names.sh_offset + s.st_name));
            // The length is capped at the end of the name section, in case the last name has no
            // terminator.
            return std::string(text, strnlen(text, names.sh_size - s.st_name));
        };
        // Symbols hold addresses from before loading, so the bias is taken off the kernel's
        // address to compare them.
        uintptr_t at = reinterpret_cast<uintptr_t>(kernel) - m.bias;
        std::string function;
        for (size_t k = 0; k < count && function.empty(); ++k)
            if (ELF64_ST_TYPE(syms[k].st_info) == STT_FUNC && syms[k].st_value == at)
                function = nameOf(syms[k]);
        if (function.empty()) return;
        std::string prefix = staticsPrefix(function);
        for (size_t k = 0; k < count; ++k) {
            unsigned type = ELF64_ST_TYPE(syms[k].st_info);
            if ((type != STT_TLS && type != STT_OBJECT) || syms[k].st_size == 0) continue;
            if (nameOf(syms[k]).compare(0, prefix.size(), prefix) != 0) continue;
            if (type == STT_TLS) {
                // Without a module id, threadCopy could not find the variable.
                if (!m.tlsModule) continue;
                // The value of a thread-local symbol is its offset in the module's thread-local
                // block, not an address.
                image.shared.push_back(
                    SharedVariable{m.tlsModule, syms[k].st_value, syms[k].st_size});
                image.staticSharedBytes += syms[k].st_size;
            } else if (syms[k].st_size == sizeof(SharedSlot) && syms[k].st_shndx != SHN_UNDEF) {
                // The slot is reached in the loaded module, not in the read-only file mapping,
                // because place writes the offset into it.
                place(*reinterpret_cast<SharedSlot *>(m.bias + syms[k].st_value), image);
            }
        }
        // Added after the loop, when the arena has its final size, padding included.
        image.staticSharedBytes += image.arenaBytes;
        return;
    }
}

}  // namespace

// A table has to be registered before the first kernelImage call for its kernels, since the bound
// found then is kept. An empty table is refused, and a repeated one succeeds without being stored
// again.
bool registerPatchAreas(const char *const *begin, const char *const *end) {
    if (!begin || end <= begin) return false;
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const auto &t : r.patchTables)
        if (t.first == begin) return true;
    r.patchTables.emplace_back(begin, end);
    return true;
}

// The lock is held through the whole read, so two threads cannot place the same slots at once. An
// image that came out empty is kept like any other and is not read again.
const KernelImage &kernelImage(const void *kernel) {
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.images.find(kernel);
    if (it != r.images.end()) return it->second;
    KernelImage image;
    image.bound = boundOf(r, kernel);
    readShared(kernel, image);
    return r.images.emplace(kernel, std::move(image)).first->second;
}

void *threadCopy(const SharedVariable &v) {
    // Two words, module id and offset, in the layout that __tls_get_addr expects. The result is
    // the calling thread's copy, so each host thread has to ask for its own.
    struct {
        unsigned long module, offset;
    } index{v.module, v.offset};
    return __tls_get_addr(&index);
}

}  // namespace cudahost
