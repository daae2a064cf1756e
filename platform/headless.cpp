// Headless runs: the virtual clock (see headless.h), the screenshot writer
// and the capture writer of the mixed sound.
#include "platform/headless.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <atomic>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "platform/sys_plat.h"

// The virtual time in milliseconds; it starts at 0 and only HeadlessClockAdvance moves it.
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
    // The pixels are packed at three bytes each, so the PNG row stride passed below is width * 3
    // whatever the source pitch.
    std::vector<uint8_t> rgb((size_t)width * (size_t)height * 3);
    uint8_t *out = rgb.data();
    for (int y = 0; y < height; y++) {
        const uint8_t *row = pixels + (size_t)y * (size_t)pitch;
        for (int x = 0; x < width; x++, out += 3) {
            if (bytesPerPixel == 1) {
                // A palette entry is three consecutive bytes, so index 5 reads bytes 15 to 17.
                if (palette)
                    memcpy(out, palette + row[x] * 3, 3);
                else
                    memset(out, 0, 3);
            } else {
                unsigned p = ((const uint16_t *)row)[x];
                unsigned r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
                // Widening copies the top bits into the low bits so full scale stays full scale:
                // red 31 gives 248 | 7 = 255, green 63 gives 252 | 3 = 255, and 0 stays 0.
                out[0] = (uint8_t)(r << 3 | r >> 2);
                out[1] = (uint8_t)(g << 2 | g >> 4);
                out[2] = (uint8_t)(b << 3 | b >> 2);
            }
        }
    }
    png_image image;
    // The simplified libpng API needs the struct zeroed and its version set before the write.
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

// ---- the capture writer ----

static int headlessCaptureFd = -1;
// These are atomic because HeadlessCaptureWrite updates them and HeadlessCaptureFinish and
// HeadlessCaptureClose read them, and those calls need not run on one thread.
static std::atomic<uint64_t> headlessCaptureBytes;
static std::atomic<int> headlessCaptureFailed;
static char headlessCapturePath[4096];

// Writes little-endian, the byte order of every WAV header field.
static void HeadlessPut16(uint8_t *p, unsigned v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

static void HeadlessPut32(uint8_t *p, uint32_t v)
{
    HeadlessPut16(p, v & 0xFFFF);
    HeadlessPut16(p + 2, v >> 16);
}

// With at >= 0 it uses pwrite, which leaves the file offset alone, so patching the header does not
// move where appended data goes. Any zero or failed write returns 0, and part of the data may
// already be written.
static int HeadlessWriteAll(int fd, const uint8_t *data, size_t length, off_t at)
{
    while (length > 0) {
        ssize_t n = at >= 0 ? pwrite(fd, data, length, at) : write(fd, data, length);
        if (n <= 0)
            return 0;
        data += n;
        length -= (size_t)n;
        if (at >= 0)
            at += n;
    }
    return 1;
}

int HeadlessCaptureOpen(const char *path, int frequency, int bits, int channels)
{
    if (headlessCaptureFd >= 0)
        HeadlessCaptureClose();
    snprintf(headlessCapturePath, sizeof(headlessCapturePath), "%s", path);
    headlessCaptureFd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (headlessCaptureFd < 0) {
        LogPrintf(LOG_ERROR, "HeadlessCaptureOpen: Unable to write %s - %s\n", path, strerror(errno));
        return 0;
    }
    // This is the bytes per sample frame: 16 bits in stereo gives 4, so 44100 Hz gives a byte rate
    // of 176400.
    int align = channels * bits / 8;
    uint8_t header[44];
    memcpy(header, "RIFF", 4);
    // The RIFF and data sizes start as if the data were empty (36 and 0), and
    // HeadlessCaptureFinish patches them.
    HeadlessPut32(header + 4, 36);
    memcpy(header + 8, "WAVEfmt ", 8);
    HeadlessPut32(header + 16, 16);
    HeadlessPut16(header + 20, 1);
    HeadlessPut16(header + 22, (unsigned)channels);
    HeadlessPut32(header + 24, (uint32_t)frequency);
    HeadlessPut32(header + 28, (uint32_t)(frequency * align));
    HeadlessPut16(header + 32, (unsigned)align);
    HeadlessPut16(header + 34, (unsigned)bits);
    memcpy(header + 36, "data", 4);
    HeadlessPut32(header + 40, 0);
    headlessCaptureBytes = 0;
    // If the header write fails, the file stays open and the call still returns 1; the failure is
    // only recorded for HeadlessCaptureClose to log.
    headlessCaptureFailed = !HeadlessWriteAll(headlessCaptureFd, header, sizeof(header), -1);
    return 1;
}

int HeadlessCaptureActive()
{
    return headlessCaptureFd >= 0;
}

void HeadlessCaptureWrite(const uint8_t *data, int length)
{
    if (headlessCaptureFd < 0 || length <= 0)
        return;
    if (!HeadlessWriteAll(headlessCaptureFd, data, (size_t)length, -1))
        headlessCaptureFailed = 1;
    // The count grows even when the write failed, so the header sizes follow the bytes attempted.
    headlessCaptureBytes += (uint64_t)length;
}

void HeadlessCaptureFinish()
{
    int fd = headlessCaptureFd;
    if (fd < 0)
        return;
    // A WAV file counts its bytes in 32 bits: a longer capture says so at most.
    uint64_t bytes = headlessCaptureBytes.load();
    // Example: 1000 data bytes put 1036 at offset 4 and 1000 at offset 40; the clamp keeps data +
    // 36 from wrapping past 32 bits.
    uint32_t data = bytes > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : (uint32_t)bytes;
    uint8_t size[4];
    HeadlessPut32(size, data + 36);
    // Offsets 4 and 40 are the RIFF size and data size fields laid out by HeadlessCaptureOpen.
    if (!HeadlessWriteAll(fd, size, 4, 4))
        headlessCaptureFailed = 1;
    HeadlessPut32(size, data);
    if (!HeadlessWriteAll(fd, size, 4, 40))
        headlessCaptureFailed = 1;
}

void HeadlessCaptureClose()
{
    if (headlessCaptureFd < 0)
        return;
    HeadlessCaptureFinish();
    if (close(headlessCaptureFd) != 0)
        headlessCaptureFailed = 1;
    // The descriptor is reset before logging, so HeadlessCaptureActive reads false and a second
    // close returns at once.
    headlessCaptureFd = -1;
    if (headlessCaptureFailed)
        LogPrintf(LOG_ERROR, "HeadlessCaptureClose: Unable to write %s\n", headlessCapturePath);
}
