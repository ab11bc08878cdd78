// Image files written byte by byte for the image tests, in forms that
// FreeImage's savers do not make: TIFFs of any sample count, depth, sample
// format, extra-sample kind and planar configuration, and PNGs of any depth
// and colour type with gAMA and tRNS chunks. Deflating and the PNG CRCs go
// through FreeImage's zlib calls.
#pragma once

#include "file_test_util.hpp"

#include <FreeImage.h>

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

// An uncompressed little-endian TIFF of one strip per plane. samples holds
// the sample bytes as stored: pixel after pixel (contiguous) or plane after
// plane (separate), rows top first. extraSamples < 0 leaves the tag out.
struct TiffSpec {
    unsigned width, height, bits, samplesPerPixel;
    unsigned sampleFormat = 1;  // 1 unsigned integers, 3 floats
    unsigned photometric = 1;   // 1 grey, 0 at its least
    int extraSamples = -1;      // 0 unspecified, 1 associated alpha, 2 unassociated alpha
    bool separatePlanes = false;
    Bytes samples = {};
};

inline Bytes tiffFile(const TiffSpec &t) {
    const unsigned planes = t.separatePlanes ? t.samplesPerPixel : 1;
    const std::uint64_t planeBytes = t.samples.size() / planes;
    // Each tag: its field type (3 SHORT, 4 LONG) and values.
    std::vector<std::pair<unsigned, std::pair<unsigned, std::vector<std::uint64_t>>>> tags;
    const auto add = [&](unsigned tag, unsigned type, std::vector<std::uint64_t> values) {
        tags.push_back({tag, {type, std::move(values)}});
    };
    const std::vector<std::uint64_t> perSample(t.samplesPerPixel, t.bits);
    add(256, 4, {t.width});
    add(257, 4, {t.height});
    add(258, 3, perSample);
    add(259, 3, {1});
    add(262, 3, {t.photometric});
    add(273, 4, std::vector<std::uint64_t>(planes, 0));  // filled in below
    add(277, 3, {t.samplesPerPixel});
    add(278, 4, {t.height});
    add(279, 4, std::vector<std::uint64_t>(planes, planeBytes));
    add(284, 3, {t.separatePlanes ? 2u : 1u});
    if (t.extraSamples >= 0)
        add(338, 3,
            std::vector<std::uint64_t>(t.samplesPerPixel - 1,
                                       static_cast<std::uint64_t>(t.extraSamples)));
    add(339, 3, std::vector<std::uint64_t>(t.samplesPerPixel, t.sampleFormat));

    // The header, the directory, the values that do not fit in an entry,
    // then the strips.
    const std::uint64_t directoryEnd = 8 + 2 + 12 * tags.size() + 4;
    std::uint64_t outside = 0;
    for (const auto &tag : tags) {
        const std::uint64_t bytes = tag.second.second.size() * (tag.second.first == 3 ? 2 : 4);
        if (bytes > 4) outside += bytes;
    }
    const std::uint64_t stripsAt = directoryEnd + outside;
    for (unsigned p = 0; p < planes; p++) tags[5].second.second[p] = stripsAt + p * planeBytes;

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
    file.insert(file.end(), t.samples.begin(), t.samples.end());
    return file;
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
