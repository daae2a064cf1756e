// Small picture files made byte by byte for the reader tests: PCX (8-bit,
// monochrome, 16-colour planar), BMP (24-bit, RLE8) and JPEG (through
// libjpeg's own compressor, colour or greyscale).
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

using Bytes = std::vector<uint8_t>;

inline void PutLE16(Bytes &b, size_t at, int v)
{
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}

inline void PutLE32(Bytes &b, size_t at, int v)
{
    PutLE16(b, at, v & 0xFFFF);
    PutLE16(b, at + 2, (v >> 16) & 0xFFFF);
}

inline std::string AsString(const Bytes &b)
{
    return std::string(b.begin(), b.end());
}

// PCX run-length coding of one scanline: runs of up to 63 equal bytes, and
// single bytes below 192 as they are.
inline void PcxEncodeLine(Bytes &out, const Bytes &line)
{
    for (size_t i = 0; i < line.size();) {
        size_t n = 1;
        while (i + n < line.size() && line[i + n] == line[i] && n < 63)
            n++;
        if (n == 1 && line[i] < 192) {
            out.push_back(line[i]);
        } else {
            out.push_back((uint8_t)(0xC0 | n));
            out.push_back(line[i]);
        }
        i += n;
    }
}

// A PCX file: header, the coded scanlines (each bytesPerLine x planes
// bytes), and for 8 bits the separator and the 768-byte palette.
inline Bytes PcxFile(int bits, int planes, int width, int height, int bytesPerLine,
                     const std::vector<Bytes> &lines, const Bytes &palette = {},
                     const Bytes &palette16 = {})
{
    Bytes b(128, 0);
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = (uint8_t)bits;
    PutLE16(b, 4, 0);
    PutLE16(b, 6, 0);
    PutLE16(b, 8, width - 1);
    PutLE16(b, 10, height - 1);
    for (size_t i = 0; i < palette16.size() && i < 48; i++)
        b[16 + i] = palette16[i];
    b[65] = (uint8_t)planes;
    PutLE16(b, 66, bytesPerLine);
    for (const Bytes &line : lines)
        PcxEncodeLine(b, line);
    if (bits == 8) {
        b.push_back(12);
        Bytes p = palette;
        p.resize(768, 0);
        b.insert(b.end(), p.begin(), p.end());
    }
    return b;
}

// The headers of a BMP file with an info header of 40 bytes.
inline Bytes BmpHeaders(int width, int height, int bits, int compression, int colorsUsed)
{
    Bytes b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLE32(b, 10, 54 + colorsUsed * 4);
    PutLE32(b, 14, 40);
    PutLE32(b, 18, width);
    PutLE32(b, 22, height);
    PutLE16(b, 26, 1);
    PutLE16(b, 28, bits);
    PutLE32(b, 30, compression);
    PutLE32(b, 46, colorsUsed);
    return b;
}

// A 24-bit BMP of 0xRRGGBB colours given top row first (stored bottom-up,
// rows padded to 4 bytes).
inline Bytes Bmp24(const std::vector<std::vector<uint32_t>> &rows)
{
    int width = (int)rows[0].size(), height = (int)rows.size();
    Bytes b = BmpHeaders(width, height, 24, 0, 0);
    for (int y = height - 1; y >= 0; y--) {
        size_t start = b.size();
        for (uint32_t c : rows[y]) {
            b.push_back((uint8_t)c);
            b.push_back((uint8_t)(c >> 8));
            b.push_back((uint8_t)(c >> 16));
        }
        while ((b.size() - start) % 4)
            b.push_back(0);
    }
    PutLE32(b, 2, (int)b.size());
    return b;
}

// An RLE8 BMP: the palette as 0xRRGGBB, then the coded bytes as given.
inline Bytes BmpRle8(int width, int height, const std::vector<uint32_t> &palette, const Bytes &code)
{
    Bytes b = BmpHeaders(width, height, 8, 1, (int)palette.size());
    for (uint32_t c : palette) {
        b.push_back((uint8_t)c);
        b.push_back((uint8_t)(c >> 8));
        b.push_back((uint8_t)(c >> 16));
        b.push_back(0);
    }
    b.insert(b.end(), code.begin(), code.end());
    PutLE32(b, 2, (int)b.size());
    return b;
}

// A JPEG of the given size and components (3: RGB, 1: grey) whose rows
// fill(y, row) writes, at the given quality.
inline Bytes JpegEncode(int width, int height, int components, int quality,
                        const std::function<void(int, JSAMPLE *)> &fill)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = (JDIMENSION)width;
    cinfo.image_height = (JDIMENSION)height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row((size_t)width * components);
    while (cinfo.next_scanline < cinfo.image_height) {
        fill((int)cinfo.next_scanline, row.data());
        JSAMPROW r[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes b(out, out + size);
    free(out);
    return b;
}

// A JPEG of one colour (greyscale: its red byte as the grey), best quality.
inline Bytes JpegFile(int width, int height, uint32_t color, bool grey)
{
    return JpegEncode(width, height, grey ? 1 : 3, 100, [&](int, JSAMPLE *row) {
        for (int x = 0; x < width; x++) {
            if (grey) {
                row[x] = (JSAMPLE)(color >> 16);
            } else {
                row[x * 3] = (JSAMPLE)(color >> 16);
                row[x * 3 + 1] = (JSAMPLE)(color >> 8);
                row[x * 3 + 2] = (JSAMPLE)color;
            }
        }
    });
}
