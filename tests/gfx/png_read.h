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
