// Image files written byte by byte for the image tests, in forms that
// FreeImage's savers do not make: TIFFs of any sample count, depth, sample
// format, extra-sample kind and planar configuration, and PNGs of any depth
// and colour type with gAMA and tRNS chunks. Deflating and the PNG CRCs go
// through FreeImage's zlib calls.
#pragma once

#include "file_test_util.hpp"

#include <FreeImage.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace imagebytes {

using filetest::Bytes;

inline void putLittle(Bytes &bytes, std::uint64_t value, unsigned width) {
    for (unsigned i = 0; i < width; i++)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

inline void putBig(Bytes &bytes, std::uint64_t value, unsigned width) {
    for (unsigned i = width; i-- > 0;)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A little-endian TIFF. samples holds the image's sample bytes: pixel after
// pixel (contiguous) or plane after plane (separate), rows top first. They
// are stored in one strip per plane, or in square tiles of tileSize pixels
// (a multiple of 16; padded with zeros), each deflated with horizontal
// differencing first when deflate is set (integer samples only).
// extraSamples < 0 leaves the tag out.
struct TiffSpec {
    unsigned width, height, bits, samplesPerPixel;
    unsigned sampleFormat = 1;  // 1 unsigned integers, 3 floats
    unsigned photometric = 1;   // 1 grey, 0 at its least
    int extraSamples = -1;      // 0 unspecified, 1 associated alpha, 2 unassociated alpha
    bool separatePlanes = false;
    Bytes samples = {};
    unsigned tileSize = 0;
    bool deflate = false;
};

// The samples of each strip or tile of t, as stored before any coding.
inline std::vector<Bytes> tiffPieces(const TiffSpec &t) {
    const unsigned planes = t.separatePlanes ? t.samplesPerPixel : 1;
    const unsigned perPixel = t.separatePlanes ? 1 : t.samplesPerPixel;
    const size_t pixelBytes = perPixel * t.bits / 8;
    const size_t planeBytes = t.samples.size() / planes;
    std::vector<Bytes> pieces;
    for (unsigned p = 0; p < planes; p++) {
        const unsigned char *plane = t.samples.data() + p * planeBytes;
        if (t.tileSize == 0) {
            pieces.emplace_back(plane, plane + planeBytes);
            continue;
        }
        for (unsigned ty = 0; ty < t.height; ty += t.tileSize)
            for (unsigned tx = 0; tx < t.width; tx += t.tileSize) {
                Bytes tile(size_t(t.tileSize) * t.tileSize * pixelBytes, 0);
                for (unsigned y = ty; y < t.height && y < ty + t.tileSize; y++)
                    for (unsigned x = tx; x < t.width && x < tx + t.tileSize; x++)
                        std::copy_n(
                            plane + (size_t(y) * t.width + x) * pixelBytes, pixelBytes,
                            tile.data() + (size_t(y - ty) * t.tileSize + (x - tx)) * pixelBytes);
                pieces.push_back(tile);
            }
    }
    return pieces;
}

// Horizontal differencing of the integer samples of a piece of rows of
// rowPixels pixels of perPixel samples: each sample less the one a pixel
// before it, modulo its width.
inline void differenced(Bytes &piece, unsigned rowPixels, unsigned perPixel, unsigned bits) {
    const unsigned bytes = bits / 8;
    const size_t rowSamples = size_t(rowPixels) * perPixel;
    const auto get = [&](size_t i) {
        std::uint64_t v = 0;
        for (unsigned b = 0; b < bytes; b++) v |= std::uint64_t(piece[i * bytes + b]) << (8 * b);
        return v;
    };
    for (size_t row = 0; row * rowSamples * bytes < piece.size(); row++)
        for (size_t i = rowSamples; i-- > perPixel;) {
            const size_t at = row * rowSamples + i;
            const std::uint64_t v = get(at) - get(at - perPixel);
            for (unsigned b = 0; b < bytes; b++)
                piece[at * bytes + b] = static_cast<unsigned char>(v >> (8 * b));
        }
}

inline Bytes tiffFile(const TiffSpec &t) {
    const unsigned planes = t.separatePlanes ? t.samplesPerPixel : 1;
    std::vector<Bytes> pieces = tiffPieces(t);
    for (Bytes &piece : pieces) {
        if (!t.deflate) continue;
        differenced(piece, t.tileSize ? t.tileSize : t.width,
                    t.separatePlanes ? 1 : t.samplesPerPixel, t.bits);
        Bytes packed(piece.size() + piece.size() / 1000 + 64);
        packed.resize(FreeImage_ZLibCompress(packed.data(), static_cast<DWORD>(packed.size()),
                                             piece.data(), static_cast<DWORD>(piece.size())));
        piece = packed;
    }
    std::vector<std::uint64_t> counts;
    for (const Bytes &piece : pieces) counts.push_back(piece.size());

    // Each tag: its field type (3 SHORT, 4 LONG) and values, in the order of
    // the tags.
    std::vector<std::pair<unsigned, std::pair<unsigned, std::vector<std::uint64_t>>>> tags;
    const auto add = [&](unsigned tag, unsigned type, std::vector<std::uint64_t> values) {
        tags.push_back({tag, {type, std::move(values)}});
    };
    const unsigned offsetsTag = t.tileSize ? 324 : 273;
    add(256, 4, {t.width});
    add(257, 4, {t.height});
    add(258, 3, std::vector<std::uint64_t>(t.samplesPerPixel, t.bits));
    add(259, 3, {t.deflate ? 8u : 1u});
    add(262, 3, {t.photometric});
    if (!t.tileSize) add(273, 4, std::vector<std::uint64_t>(pieces.size(), 0));  // filled in below
    add(277, 3, {t.samplesPerPixel});
    if (!t.tileSize) add(278, 4, {t.height});
    if (!t.tileSize) add(279, 4, counts);
    add(284, 3, {planes == 1 ? 1u : 2u});
    if (t.deflate) add(317, 3, {2});
    if (t.tileSize) {
        add(322, 4, {t.tileSize});
        add(323, 4, {t.tileSize});
        add(324, 4, std::vector<std::uint64_t>(pieces.size(), 0));
        add(325, 4, counts);
    }
    if (t.extraSamples >= 0)
        add(338, 3,
            std::vector<std::uint64_t>(t.samplesPerPixel - 1,
                                       static_cast<std::uint64_t>(t.extraSamples)));
    add(339, 3, std::vector<std::uint64_t>(t.samplesPerPixel, t.sampleFormat));

    // The header, the directory, the values that do not fit in an entry,
    // then the strips or tiles.
    const std::uint64_t directoryEnd = 8 + 2 + 12 * tags.size() + 4;
    std::uint64_t at = directoryEnd;
    for (const auto &tag : tags) {
        const std::uint64_t bytes = tag.second.second.size() * (tag.second.first == 3 ? 2 : 4);
        if (bytes > 4) at += bytes;
    }
    for (auto &tag : tags)
        if (tag.first == offsetsTag)
            for (size_t i = 0; i < pieces.size(); at += pieces[i].size(), i++)
                tag.second.second[i] = at;

    Bytes file = {'I', 'I', 42, 0, 8, 0, 0, 0};
    Bytes values;
    putLittle(file, tags.size(), 2);
    for (const auto &[tag, field] : tags) {
        const unsigned width = field.first == 3 ? 2 : 4;
        putLittle(file, tag, 2);
        putLittle(file, field.first, 2);
        putLittle(file, field.second.size(), 4);
        Bytes packed;
        for (std::uint64_t v : field.second) putLittle(packed, v, width);
        if (packed.size() <= 4) {
            packed.resize(4, 0);
            file.insert(file.end(), packed.begin(), packed.end());
        } else {
            putLittle(file, directoryEnd + values.size(), 4);
            values.insert(values.end(), packed.begin(), packed.end());
        }
    }
    putLittle(file, 0, 4);
    file.insert(file.end(), values.begin(), values.end());
    for (const Bytes &piece : pieces) file.insert(file.end(), piece.begin(), piece.end());
    return file;
}

// Sets the value of tag, a field of one LONG value in the first directory of
// the little-endian TIFF file (as tiffFile writes the tile extents).
inline void setTiffLong(Bytes &file, unsigned tag, std::uint32_t value) {
    const auto get = [&](size_t at, unsigned width) {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < width; i++) v |= std::uint64_t(file[at + i]) << (8 * i);
        return static_cast<size_t>(v);
    };
    const size_t dir = get(4, 4);
    for (size_t i = 0, n = get(dir, 2); i < n; i++) {
        const size_t entry = dir + 2 + 12 * i;
        if (get(entry, 2) != tag) continue;
        for (unsigned b = 0; b < 4; b++)
            file[entry + 8 + b] = static_cast<unsigned char>(value >> (8 * b));
        return;
    }
    ADD_FAILURE() << "no tag " << tag;
}

// A PNG of one image data chunk. rows holds each row's packed samples (no
// filter byte), top row first. gamma is the gAMA chunk's value (100000 times
// the gamma; 0 leaves the chunk out); transparency the tRNS chunk's bytes
// (empty leaves it out).
struct PngSpec {
    unsigned width, height, depth, colourType;
    std::vector<Bytes> rows;
    unsigned gamma = 0;
    Bytes transparency = {};
};

inline void putPngChunk(Bytes &file, const char type[4], const Bytes &data) {
    putBig(file, data.size(), 4);
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    file.insert(file.end(), typed.begin(), typed.end());
    putBig(file, FreeImage_ZLibCRC32(0, typed.data(), static_cast<DWORD>(typed.size())), 4);
}

inline Bytes pngFile(const PngSpec &p) {
    Bytes raw;
    for (const Bytes &row : p.rows) {
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    Bytes packed(raw.size() + raw.size() / 1000 + 64);
    packed.resize(FreeImage_ZLibCompress(packed.data(), static_cast<DWORD>(packed.size()),
                                         raw.data(), static_cast<DWORD>(raw.size())));
    Bytes header;
    putBig(header, p.width, 4);
    putBig(header, p.height, 4);
    for (unsigned field : {p.depth, p.colourType, 0u, 0u, 0u})
        header.push_back(static_cast<unsigned char>(field));
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    putPngChunk(file, "IHDR", header);
    if (p.gamma != 0) {
        Bytes gamma;
        putBig(gamma, p.gamma, 4);
        putPngChunk(file, "gAMA", gamma);
    }
    if (!p.transparency.empty()) putPngChunk(file, "tRNS", p.transparency);
    putPngChunk(file, "IDAT", packed);
    putPngChunk(file, "IEND", {});
    return file;
}

}  // namespace imagebytes
