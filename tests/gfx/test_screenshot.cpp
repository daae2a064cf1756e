// Screenshots: the PNG writer's conversion of both screen formats, and the
// display keeping the last presented frame for --screenshot.
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "png_read.h"
#include "video_fixture.h"

namespace {

TEST_F(VideoTest, ScreenshotWidensFiveSixFiveAndUsesThePalette)
{
    std::string path = (dir_ / "wide.png").string();
    const uint16_t wide[2 * 2] = {0x07E0, 0xF800, 0x001F, 0x8410};
    ASSERT_EQ(HeadlessScreenshotWrite(path.c_str(), (const uint8_t *)wide, 2, 2, 4, 2, nullptr), 1);
    PngPicture picture = PngRead(path);
    ASSERT_EQ(picture.width, 2);
    ASSERT_EQ(picture.height, 2);
    EXPECT_EQ(picture.At(0, 0), 0x00FF00u);
    EXPECT_EQ(picture.At(1, 0), 0xFF0000u);
    EXPECT_EQ(picture.At(0, 1), 0x0000FFu);
    EXPECT_EQ(picture.At(1, 1), 0x848284u);

    // Indexes through the palette; rows may be longer than the picture.
    uint8_t palette[768] = {};
    palette[3 * 3] = 0x12, palette[3 * 3 + 1] = 0x34, palette[3 * 3 + 2] = 0x56;
    palette[7 * 3] = 0xFF;
    const uint8_t indexed[2 * 3] = {3, 7, 99, 7, 3, 99};
    ASSERT_EQ(HeadlessScreenshotWrite(path.c_str(), indexed, 2, 2, 3, 1, palette), 1);
    picture = PngRead(path);
    EXPECT_EQ(picture.At(0, 0), 0x123456u);
    EXPECT_EQ(picture.At(1, 0), 0xFF0000u);
    EXPECT_EQ(picture.At(0, 1), 0xFF0000u);
    // Without a palette every index is black.
    ASSERT_EQ(HeadlessScreenshotWrite(path.c_str(), indexed, 2, 2, 3, 1, nullptr), 1);
    EXPECT_TRUE(PngRead(path).All(0));

    EXPECT_EQ(HeadlessScreenshotWrite("/nonexistent/dir/shot.png", indexed, 2, 2, 3, 1, nullptr), 0);
    EXPECT_NE(ErrorLog().find("HeadlessScreenshotWrite: Unable to write /nonexistent/dir/shot.png"),
              std::string::npos);
}

// 5-6-5 widened per channel by repeating the high bits.
uint32_t Widen(uint32_t p)
{
    uint32_t r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

TEST_F(VideoTest, ScreenshotHoldsTheLastPresentedFrame)
{
    std::string path = (dir_ / "last.png").string();
    sysPlatOptions.screenshot = path.c_str();
    for (int depth : {1, 2}) {
        VideoSurface *primary = Screen(depth, 8, 4);
        uint32_t a = Color(Index('A')), b = Color(Index('B'));
        VideoDrawRect(primary, 0, 0, 3, 3, a, a, 1);
        VideoFlip();
        VideoDrawRect(primary, 4, 0, 7, 3, b, b, 1);   // drawn, never presented
        VideoPlatUnInit();
        PngPicture picture = PngRead(path);
        ASSERT_EQ(picture.width, 8);
        ASSERT_EQ(picture.height, 4);
        uint32_t shown = depth == 1 ? a : Widen(VideoColorToPixel(a));
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 8; x++)
                EXPECT_EQ(picture.At(x, y), x < 4 ? shown : 0u) << depth << ": " << x << "," << y;
        VideoUnInit();
        VideoInit();
    }

    // Nothing presented: no file, and the reason on the error channel.
    std::filesystem::remove(path);
    Screen(2, 8, 4);
    VideoPlatUnInit();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_NE(ErrorLog().find("VideoPlatUnInit: No frame was presented - no screenshot"),
              std::string::npos);
}

}  // namespace
