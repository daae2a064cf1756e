// Reads a PNG file back as 8-bit RGB pixels, for checking screenshots.
#pragma once
#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct PngPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;   // empty when the file could not be read

    uint32_t At(int x, int y) const
    {
        const uint8_t *p = &rgb[((size_t)y * width + x) * 3];
        return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    }
    // True when every pixel has the colour 0xRRGGBB.
    bool All(uint32_t color) const
    {
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                if (At(x, y) != color)
                    return false;
        return !rgb.empty();
    }
    // The rectangle x, y, width, height around the pixels of a colour in the
    // rows from fromY down; all -1 when there are none.
    std::vector<int> Box(uint32_t color, int fromY = 0) const
    {
        int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
        for (int y = fromY; y < height; y++)
            for (int x = 0; x < width; x++)
                if (At(x, y) == color) {
                    x0 = x0 < 0 || x < x0 ? x : x0;
                    y0 = y0 < 0 ? y : y0;
                    x1 = x > x1 ? x : x1;
                    y1 = y;
                }
        return x0 < 0 ? std::vector<int>{-1, -1, -1, -1} : std::vector<int>{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
};

inline PngPicture PngRead(const std::string &path)
{
    PngPicture picture;
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return picture;
    }
    picture.width = (int)image.width;
    picture.height = (int)image.height;
    picture.rgb = std::move(rgb);
    return picture;
}
