/* Image files and memory images.

   An image is an array of dimensions [height, width, channels]: row 0 is the
   top row of the picture, column 0 its left edge, and the channels are red,
   green, blue and alpha in that order (a grey image has one channel, so its
   dimensions are [height, width]).

   The loaders read BMP, JPEG, PNG and TIFF images. ql_load_image and
   ql_load_image_memory give f32 arrays of the stored sample values, unscaled
   (8-bit samples 0 to 255, 16-bit samples 0 to 65535, the samples of a 2-bit
   grey PNG 0 to 3; the gamma a PNG's gAMA chunk records is not applied);
   signed 16-bit samples are read as unsigned with their bits kept (-1 gives
   65535). An RGBA image whose alpha is 255 everywhere loads with its alpha
   plane, as [height, width, 4]. A grey TIFF with an alpha plane (two samples
   a pixel, of 8 or 16 bits or f32, whatever kind of alpha it records, stored
   pixel by pixel or plane by plane) loads as [height, width, 4] too: its grey
   in the red, green and blue planes, its alpha in the fourth; its grey load
   is its grey plane. Those of other samples are refused with 301: 32-bit
   integers with "FreeImage Error: Unknown image type", other depths with
   "FreeImage Error: Bits per channel not supported". An orientation that a
   file records (a TIFF orientation tag, an EXIF block) is not applied: rows
   and columns load as stored. BMPs load with the Windows info headers of
   every version (40, 52, 56, 108 or 124 bytes) and with RLE8 codes that end a
   line right before the end of the image. A 16-bit BMP of 5-5-5 or 5-6-5
   pixels loads as 8-bit RGB, each field v of n bits widened to v * 255 /
   (2^n - 1) truncated (a 5-bit 16 gives 131). A 32-bit BMP of bit fields
   reads each channel through its mask, whatever byte order or widths the
   masks give (10-10-10-2 included), widened the same way. The fourth byte of
   a 32-bit BMP's pixels is alpha only where the file says so: its header has
   a non-zero alpha mask, or has no masks at all and some pixel's fourth byte
   is not 0; else the image loads as RGB (colour masks without an alpha mask,
   under any header, say the fourth byte is unused). Float colour images (three or four f32
   samples a pixel, as ql_save_image_native writes f32 arrays of 3 or 4
   channels) are refused by ql_load_image and ql_load_image_native with 301
   "FreeImage Error: Unknown image type"; ql_load_image_memory loads them.
   Palette, 1-bit and 4-bit images (a grey PNG with a tRNS chunk too) are
   refused with 301 "FreeImage Error: Bits per channel not supported". A CMYK
   JPEG or TIFF loads as the RGB image its decoder converts it to. The grey of
   a colour pixel is
   0.2989 R + 0.5870 G + 0.1140 B (alpha takes no part), except that the grey
   load of a JPEG of three components is its decoder's own grey, a luma
   rounded to whole levels that can differ from that weighting (most where a
   sample clips at 255); a CMYK JPEG's grey is that weighting of the colours
   it loads as.

   ql_save_image and ql_save_image_memory take arrays of every real element
   type (a complex one is refused with 204) and write 8 bits per channel: an
   array whose largest value is at most 1 is multiplied by 255 first, and
   ql_save_image divides one whose largest value lies in [256, 65536) by 257
   (either by an f32 constant, so that an integer array scaled becomes f32);
   each value is then truncated toward zero and its low 8 bits are stored,
   in its own element type: integers of every width keep their low 8 bits
   (16777217 gives 1), and f64 values are not rounded to f32 first
   (2.9999999999 gives 2).
   The native forms keep the samples as they are: loading gives u8, u16, u32,
   s32 or f32 arrays by the file's sample type, and saving writes u8, u16 or
   f32 arrays at their own sample width (other element types are refused
   with 204). A four-channel image keeps its alpha plane in PNG, BMP and
   TIFF, also where it is 255 or 0 everywhere (a BMP of four channels is
   written with the 124-byte header and an alpha mask).

   The savers take the format of an existing regular file from its content and
   otherwise that of the file name's extension, whose letters are compared in
   ASCII in any locale (x.TIF is a TIFF also where the locale's tolower keeps
   'I'). What is at the path but not a regular file (a named pipe, a device)
   is not read: it is written in place, in the format of its name, and a named
   pipe once a reader has opened it. They accept 1, 3 or 4 channels and one
   image (an array whose dimension 3 is above 1 is refused with 203). A format
   that cannot hold the array's sample type or channel count is refused with
   301 before anything is written, naming what it holds: BMP holds u8 samples
   only, PNG u8 and u16, TIFF u8, u16 and f32; JPEG holds no alpha plane, WebP
   no grey image and GIF no colour image. ql_save_image_memory makes BMP,
   JPEG, PNG and TIFF images, the formats ql_load_image_memory reads, and
   refuses other formats with 301. Codes: 202 for a null file name or pointer,
   203 for a channel count other than 1, 3 or 4, an image without pixels or
   several images, 204 for an element type a saver does not take, 301 for an
   unknown format or sample layout, 103 when decoding, encoding or writing
   fails. A save writes a new file beside the old one and puts it in the old
   one's place only once it is complete, so a save that fails (no space left,
   a file size limit) leaves the old image as it was; its error text names the
   file and the system's reason. A save killed in the moment between the two
   may leave the new file beside the old one (NAME.tmp-ql<n>, a long name
   shortened); the next save of the file removes it. Every name that can be
   saved can be saved over, and a symbolic link keeps pointing at the file it
   names, which the save replaces or makes. A load that fails names the file and gives,
   after "FreeImage Error: Error reading image or file does not exist", the
   one case that holds: the system's reason when the file cannot be opened
   (any path gives a code, however long), else "error reading image:" and what
   keeps the file from being read. */
#ifndef QL_IMAGEIO_H
#define QL_IMAGEIO_H

#include <ql/defines.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

/* The encoded format of a memory image. */
typedef enum {
    QL_FIF_BMP = 0,
    QL_FIF_ICO = 1,
    QL_FIF_JPEG = 2,
    QL_FIF_JNG = 3,
    QL_FIF_KOALA = 4,
    QL_FIF_LBM = 5,
    QL_FIF_IFF = 5,
    QL_FIF_MNG = 6,
    QL_FIF_PBM = 7,
    QL_FIF_PBMRAW = 8,
    QL_FIF_PCD = 9,
    QL_FIF_PCX = 10,
    QL_FIF_PGM = 11,
    QL_FIF_PGMRAW = 12,
    QL_FIF_PNG = 13,
    QL_FIF_PPM = 14,
    QL_FIF_PPMRAW = 15,
    QL_FIF_RAS = 16,
    QL_FIF_TARGA = 17,
    QL_FIF_TIFF = 18,
    QL_FIF_WBMP = 19,
    QL_FIF_PSD = 20,
    QL_FIF_CUT = 21,
    QL_FIF_XBM = 22,
    QL_FIF_XPM = 23,
    QL_FIF_DDS = 24,
    QL_FIF_GIF = 25,
    QL_FIF_HDR = 26,
    QL_FIF_FAXG3 = 27,
    QL_FIF_SGI = 28,
    QL_FIF_EXR = 29,
    QL_FIF_J2K = 30,
    QL_FIF_JP2 = 31,
    QL_FIF_PFM = 32,
    QL_FIF_PICT = 33,
    QL_FIF_RAW = 34
} ql_image_format;

#ifdef __cplusplus
extern "C" {
#endif

/* The image file as a new f32 array: [height, width, 3] (or 4 with alpha)
   when isColor, otherwise one grey plane, 0.2989 R + 0.5870 G + 0.1140 B
   (a JPEG of three components: its decoder's grey). */
QL_API ql_err ql_load_image(ql_array *out, const char *filename, const bool isColor);

/* Writes in (8 bits per channel, any real element type) as an image file. */
QL_API ql_err ql_save_image(const char *filename, const ql_array in);

/* A memory image (as ql_save_image_memory makes) as a new f32 array with the
   image's own channels; 32-bit integer samples give their values, float
   samples (float colour ones too) their own. The memory image stays open. */
QL_API ql_err ql_load_image_memory(ql_array *out, const void *ptr);

/* in encoded in the given format (BMP, JPEG, PNG or TIFF) as a new memory
   image; release it with ql_delete_image_memory. */
QL_API ql_err ql_save_image_memory(void **ptr, const ql_array in, const ql_image_format format);

/* Closes a memory image made by ql_save_image_memory. */
QL_API ql_err ql_delete_image_memory(void *ptr);

/* The image file as a new array of its own sample type and channels
   (signed 16-bit samples as u16, their bits kept). */
QL_API ql_err ql_load_image_native(ql_array *out, const char *filename);

/* Writes a u8, u16 or f32 array as an image file of that sample type, in a
   format that holds it (others 204, a format that cannot hold it 301). */
QL_API ql_err ql_save_image_native(const char *filename, const ql_array in);

/* Whether image files can be read and written: always true here. */
QL_API ql_err ql_is_image_io_available(bool *out);

#ifdef __cplusplus
}
#endif

#endif
