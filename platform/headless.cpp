// Headless runs: the virtual clock (see headless.h) and the screenshot writer.
#include "platform/headless.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "core/log.h"
#include "platform/sys_plat.h"

static int64_t headlessNowMs;

int HeadlessActive()
{
    return sysPlatOptions.headless;
}

int64_t HeadlessClockNow()
{
    return headlessNowMs;
}

void HeadlessClockAdvance(int ms)
{
    headlessNowMs += ms;
}

int HeadlessScreenshotWrite(const char *path, const uint8_t *pixels, int width, int height,
                            int pitch, int bytesPerPixel, const uint8_t *palette)
{
    std::vector<uint8_t> rgb((size_t)width * (size_t)height * 3);
    uint8_t *out = rgb.data();
    for (int y = 0; y < height; y++) {
        const uint8_t *row = pixels + (size_t)y * (size_t)pitch;
        for (int x = 0; x < width; x++, out += 3) {
            if (bytesPerPixel == 1) {
                if (palette)
                    memcpy(out, palette + row[x] * 3, 3);
                else
                    memset(out, 0, 3);
            } else {
                unsigned p = ((const uint16_t *)row)[x];
                unsigned r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
                out[0] = (uint8_t)(r << 3 | r >> 2);
                out[1] = (uint8_t)(g << 2 | g >> 4);
                out[2] = (uint8_t)(b << 3 | b >> 2);
            }
        }
    }
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)width;
    image.height = (png_uint_32)height;
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path, 0, rgb.data(), width * 3, nullptr)) {
        LogPrintf(LOG_ERROR, "HeadlessScreenshotWrite: Unable to write %s - %s\n", path,
                  image.message);
        png_image_free(&image);
        return 0;
    }
    return 1;
}
