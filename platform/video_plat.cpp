// The SDL display layer: one window titled "Vorlo" (full screen as a
// desktop-sized full-screen window, never a mode change), a renderer with a
// logical size so the picture is scaled and letterboxed, and a streaming
// texture that receives the software primary at every flip: copied as RGB565
// for 16-bit screens, converted through the palette for 8-bit ones. It also
// keeps the last presented frame for --screenshot.
#include "platform/video_plat.h"

#include <SDL.h>

#include <cstring>
#include <memory>

#include "core/log.h"
#include "core/mem.h"
#include "core/system.h"
#include "gfx/video.h"
#include "platform/headless.h"
#include "platform/sys_plat.h"

namespace {

// Deleters for the unique_ptr holders below. A reset() or the holder's destruction at exit passes
// the handle to the matching SDL destroy call, so shutting down only needs the resets in
// VideoPlatUnInit.
struct SdlWindowClose {
    void operator()(SDL_Window *w) const { SDL_DestroyWindow(w); }
};
struct SdlRendererClose {
    void operator()(SDL_Renderer *r) const { SDL_DestroyRenderer(r); }
};
struct SdlTextureClose {
    void operator()(SDL_Texture *t) const { SDL_DestroyTexture(t); }
};

// A block of MemAlloc'd bytes, released with its owner.
struct VideoPlatBytes {
    uint8_t *data = nullptr;
    size_t size = 0;
    // Take releases any earlier block first, then allocates n zeroed bytes. It records n because
    // Release must hand the same length back to MemFree.
    void Take(size_t n)
    {
        Release();
        data = (uint8_t *)MemAlloc(n);
        size = n;
        memset(data, 0, n);
    }
    // data takes whatever MemFree returns, and size drops to 0, so a later Release hands over a
    // zero length.
    void Release()
    {
        data = (uint8_t *)MemFree(data, (long)size);
        size = 0;
    }
    // A static holder whose block was never released by VideoPlatUnInit gives it back at process
    // exit.
    ~VideoPlatBytes() { Release(); }
};

}  // namespace

// Texture, renderer and window are torn down in that order, each before the object it was created
// from.
static std::unique_ptr<SDL_Window, SdlWindowClose> videoPlatWindow;
static std::unique_ptr<SDL_Renderer, SdlRendererClose> videoPlatRenderer;
static std::unique_ptr<SDL_Texture, SdlTextureClose> videoPlatTexture;
// The one surface record VideoPlatSetPrimary hands out. Its vsData points into videoPlatPixels,
// and its vsPalette is kept by VideoPlatSetPrimary.
static VideoSurface videoPlatPrimary;
static VideoPlatBytes videoPlatPixels;       // the primary's pixels
// The layout matches one pixel of the RGB888 texture, so VideoPlatFlip stores entries unchanged.
static uint32_t videoPlatPaletteRGB[256];    // 8-bit screens: index -> 0x00RRGGBB
// Allocated only when --screenshot is given, with the primary's size, so the copy in VideoPlatFlip
// always fits.
static VideoPlatBytes videoPlatFrame;        // the last presented frame (--screenshot)
// 256 entries of three bytes each.
static uint8_t videoPlatFramePalette[768];
static int videoPlatFramePresented;
// VideoPlatInit clears this flag and VideoPlatUnInit sets it. A second shutdown therefore returns
// at once, as when VideoPlatFail shuts down and SysPlatUnInit calls VideoPlatUnInit again.
static int videoPlatUnInitDone = 1;   // nothing to shut down before VideoPlatInit
static int videoPlatActive;

// Every failure on the way to a working display or in presenting a frame is
// fatal: the display shuts down first, then the message, then the exit.
static void VideoPlatFail(const char *function, const char *call)
{
    // The SDL error text is copied before VideoPlatUnInit, whose SDL calls may replace it.
    char reason[256];
    snprintf(reason, sizeof(reason), "%s", SDL_GetError());
    VideoPlatUnInit();
    LogPrintf(LOG_ERROR, "%s: %s failed - %s.\n", function, call, reason);
    SystemExit(SYSTEM_EXIT_FATAL);
}

void VideoPlatInit()
{
    LogPrintf(LOG_BOOT, "VideoPlatInit: Initializing the display\n");
    memset(&videoPlatPrimary, 0, sizeof(videoPlatPrimary));
    memset(videoPlatPaletteRGB, 0, sizeof(videoPlatPaletteRGB));
    videoPlatFramePresented = 0;
    videoPlatUnInitDone = 0;
    videoPlatActive = 0;
}

static void VideoPlatScreenshot()
{
    const char *path = sysPlatOptions.screenshot;
    if (!path)
        return;
    if (!videoPlatFramePresented) {
        LogPrintf(LOG_ERROR, "VideoPlatUnInit: No frame was presented - no screenshot for %s\n",
                  path);
        return;
    }
    const VideoSurface &p = videoPlatPrimary;
    HeadlessScreenshotWrite(path, videoPlatFrame.data, p.vsWidth, p.vsHeight, p.vsPitch,
                            p.vsBytesPerPixel, videoPlatFramePalette);
}

void VideoPlatUnInit()
{
    if (videoPlatUnInitDone)
        return;
    videoPlatUnInitDone = 1;
    LogPrintf(LOG_BOOT, "VideoPlatUnInit: UnInitializing\n");
    // The screenshot reads videoPlatFrame, so it must be written before that block is released
    // below.
    VideoPlatScreenshot();
    videoPlatTexture.reset();
    videoPlatRenderer.reset();
    videoPlatWindow.reset();
    videoPlatPixels.Release();
    videoPlatFrame.Release();
    videoPlatFramePresented = 0;
    // The record stays, without pixels: drawing into it does nothing now.
    videoPlatPrimary.vsData = nullptr;
    videoPlatPrimary.vsDataSize = 0;
    videoPlatPrimary.vsPalette = nullptr;
}

// Places a window in the bottom-right corner of the desktop's work area, 5
// pixels in from its right and bottom edges.
static void VideoPlatPlaceWindow(SDL_Window *window, int width, int height)
{
    // Example: usable area at 0,0 of 1920x1040, a 640x480 window with 1-pixel right and bottom
    // borders. This gives x = 1920-5-1-640 = 1274 and y = 1040-5-1-480 = 554. A window larger than
    // the area is clamped so its left and top borders stay inside. Without usable bounds the
    // window stays centred.
    SDL_Rect area;
    if (SDL_GetDisplayUsableBounds(0, &area) != 0)
        return;
    // The call's result is ignored: borders it cannot report count as 0.
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
    int x = area.x + area.w - 5 - right - width;
    int y = area.y + area.h - 5 - bottom - height;
    SDL_SetWindowPosition(window, x < area.x + left ? area.x + left : x,
                          y < area.y + top ? area.y + top : y);
}

static int VideoPlatCreateWindow(int width, int height, int fullscreen)
{
    // A second call leaves the existing window, including its full-screen choice from the first
    // call, as it is.
    if (videoPlatWindow)
        return 0;
    LogPrintf(LOG_BOOT, "VideoPlatCreateWindow: Creating application window\n");
    // The window is created hidden and shown only after VideoPlatPlaceWindow has moved it.
    Uint32 flags = fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_RESIZABLE;
    videoPlatWindow.reset(SDL_CreateWindow(SYSTEM_APP_NAME, SDL_WINDOWPOS_CENTERED,
                                           SDL_WINDOWPOS_CENTERED, width, height,
                                           flags | SDL_WINDOW_HIDDEN));
    if (!videoPlatWindow)
        VideoPlatFail("VideoPlatCreateWindow", "SDL_CreateWindow");
    if (!fullscreen)
        VideoPlatPlaceWindow(videoPlatWindow.get(), width, height);
    SDL_ShowWindow(videoPlatWindow.get());
    videoPlatActive = 1;
    return 1;
}

// The renderer and the streaming texture the primary is presented through.
static void VideoPlatCreateSurface(const char *function, int width, int height, Uint32 format)
{
    // The renderer is made once. Later calls only set a new logical size and replace the texture;
    // the reset destroys the old one. Headless runs skip vsync so presenting never waits for a
    // display.
    if (!videoPlatRenderer) {
        Uint32 flags = HeadlessActive() ? 0 : SDL_RENDERER_PRESENTVSYNC;
        videoPlatRenderer.reset(SDL_CreateRenderer(videoPlatWindow.get(), -1, flags));
        if (!videoPlatRenderer)
            VideoPlatFail(function, "SDL_CreateRenderer");
    }
    // SDL reads the scale-quality hint when a texture is created, so it has to be set before
    // SDL_CreateTexture below.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The logical size makes SDL scale the picture to the window and letterbox what is left.
    if (SDL_RenderSetLogicalSize(videoPlatRenderer.get(), width, height) != 0)
        VideoPlatFail(function, "SDL_RenderSetLogicalSize");
    videoPlatTexture.reset(SDL_CreateTexture(videoPlatRenderer.get(), format,
                                             SDL_TEXTUREACCESS_STREAMING, width, height));
    if (!videoPlatTexture)
        VideoPlatFail(function, "SDL_CreateTexture");
}

VideoSurface *VideoPlatSetPrimary(int width, int height, int bytesPerPixel, int fullscreen)
{
    // Only 8- and 16-bit primaries of positive size are accepted; anything else ends the process.
    if ((bytesPerPixel != 1 && bytesPerPixel != 2) || width <= 0 || height <= 0) {
        VideoPlatUnInit();
        LogPrintf(LOG_ERROR, "VideoPlatSetPrimary: Unsupported primary surface %dx%dx%d\n", width,
                  height, bytesPerPixel * 8);
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    // A headless run has no desktop to fill.
    fullscreen = fullscreen && !sysPlatOptions.windowed && !HeadlessActive();
    VideoPlatCreateWindow(width, height, fullscreen);
    // 16-bit pixels go to the texture as they are. 8-bit ones become 32-bit RGB888 values through
    // videoPlatPaletteRGB in VideoPlatFlip.
    Uint32 format = bytesPerPixel == 2 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
    if (fullscreen) {
        LogPrintf(LOG_BOOT,
                  "VideoPlatCreateFullscreenSurface: Creating a fullscreen primary surface\n");
        VideoPlatCreateSurface("VideoPlatCreateFullscreenSurface", width, height, format);
    } else {
        LogPrintf(LOG_BOOT, "VideoPlatCreateWindowSurface: Creating a windowed primary surface\n");
        VideoPlatCreateSurface("VideoPlatCreateWindowSurface", width, height, format);
    }

    int bits;
    Uint32 red, green, blue, alpha;
    SDL_PixelFormatEnumToMasks(format, &bits, &red, &green, &blue, &alpha);
    LogPrintf(LOG_BOOT, "Native backbuffer created\n");
    LogPrintf(LOG_BOOT, "Pixelformat: %d bit\n", bits);
    LogPrintf(LOG_BOOT, "Pixelformat: R %08x\n", red);
    LogPrintf(LOG_BOOT, "Pixelformat: G %08x\n", green);
    LogPrintf(LOG_BOOT, "Pixelformat: B %08x\n", blue);
    LogPrintf(LOG_BOOT, "Pixelformat: A %08x\n", alpha);
    // The colour lookup is built from the masks only for 16-bit screens.
    if (bytesPerPixel != 1)
        VideoCreateLUT(red, green, blue);

    VideoSurface &p = videoPlatPrimary;
    // The palette pointer survives the reset of the record, because VideoPlatSetPalette and
    // VideoPlatFlip read it.
    uint8_t *palette = p.vsPalette;
    memset(&p, 0, sizeof(p));
    p.vsPalette = palette;
    p.vsWidth = width;
    p.vsHeight = height;
    p.vsBytesPerPixel = bytesPerPixel;
    p.vsFlags = VS_PRIMARY | VS_SOFTWARE_PRIMARY | (fullscreen ? VS_FULLSCREEN : 0);
    LogPrintf(LOG_BOOT, "Creating a %d bit software rendering surface\n", bytesPerPixel * 8);
    // Rows are packed tightly: 640x480 at 2 bytes gives a pitch of 1280 and 614400 bytes. Take
    // frees the earlier pixels, so vsData is set anew here.
    p.vsPitch = width * bytesPerPixel;
    p.vsDataSize = p.vsPitch * height;
    videoPlatPixels.Take((size_t)p.vsDataSize);
    p.vsData = videoPlatPixels.data;
    if (sysPlatOptions.screenshot)
        videoPlatFrame.Take((size_t)p.vsDataSize);
    // A frame kept from an earlier size no longer fits the new dimensions, so none counts as
    // presented.
    videoPlatFramePresented = 0;
    return &p;
}

void VideoPlatSetPalette()
{
    // Without a palette the table keeps its entries. Each triple packs as R, G, B, so
    // {0x12,0x34,0x56} becomes 0x00123456.
    const uint8_t *palette = videoPlatPrimary.vsPalette;
    if (!palette)
        return;
    for (int i = 0; i < 256; i++)
        videoPlatPaletteRGB[i] = (uint32_t)palette[i * 3] << 16 |
                                 (uint32_t)palette[i * 3 + 1] << 8 | palette[i * 3 + 2];
}

void VideoPlatFlip()
{
    const VideoSurface &p = videoPlatPrimary;
    // Nothing is drawn before VideoPlatSetPrimary or after VideoPlatUnInit, when vsData is null.
    if (!videoPlatTexture || !p.vsData)
        return;
    SDL_Texture *texture = videoPlatTexture.get();
    if (p.vsBytesPerPixel == 2) {
        // The 16-bit surface has the texture's RGB565 layout, so one update with the surface pitch
        // copies it.
        if (SDL_UpdateTexture(texture, nullptr, p.vsData, p.vsPitch) != 0)
            VideoPlatFail("VideoPlatFlip", "SDL_UpdateTexture");
    } else {
        void *out;
        int outPitch;
        // Each row is addressed through the texture's own pitch, which need not be width times 4.
        if (SDL_LockTexture(texture, nullptr, &out, &outPitch) != 0)
            VideoPlatFail("VideoPlatFlip", "SDL_LockTexture");
        for (int y = 0; y < p.vsHeight; y++) {
            const uint8_t *in = p.vsData + (size_t)y * p.vsPitch;
            uint32_t *row = (uint32_t *)((uint8_t *)out + (size_t)y * outPitch);
            for (int x = 0; x < p.vsWidth; x++)
                row[x] = videoPlatPaletteRGB[in[x]];
        }
        SDL_UnlockTexture(texture);
    }
    SDL_Renderer *renderer = videoPlatRenderer.get();
    // The clear colour is black, so the letterbox bars are black.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    if (SDL_RenderClear(renderer) != 0)
        VideoPlatFail("VideoPlatFlip", "SDL_RenderClear");
    if (SDL_RenderCopy(renderer, texture, nullptr, nullptr) != 0)
        VideoPlatFail("VideoPlatFlip", "SDL_RenderCopy");
    SDL_RenderPresent(renderer);

    // The frame is copied after presenting, together with the palette it was shown with. A 16-bit
    // frame has no palette, so zeros are stored.
    if (videoPlatFrame.data) {
        memcpy(videoPlatFrame.data, p.vsData, (size_t)p.vsDataSize);
        if (p.vsPalette)
            memcpy(videoPlatFramePalette, p.vsPalette, sizeof(videoPlatFramePalette));
        else
            memset(videoPlatFramePalette, 0, sizeof(videoPlatFramePalette));
        videoPlatFramePresented = 1;
    }
}

void VideoPlatWindowEvent(const SDL_WindowEvent *event)
{
    switch (event->event) {
    // Only a full-screen window is restored and drawing re-enabled; a windowed one just becomes
    // active.
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (HeadlessActive())
            break;   // a headless window is always the active one
        videoPlatActive = 1;
        if (videoPlatPrimary.vsFlags & VS_FULLSCREEN) {
            SDL_RestoreWindow(videoPlatWindow.get());
            sys.sysDrawEnabled = 1;
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (HeadlessActive())
            break;
        videoPlatActive = 0;
        // In the background a full-screen engine neither draws nor polls.
        if (videoPlatPrimary.vsFlags & VS_FULLSCREEN) {
            SDL_MinimizeWindow(videoPlatWindow.get());
            sys.sysDrawEnabled = 0;
        }
        break;
    // Closing the window takes the same SystemQuit path as a termination signal.
    case SDL_WINDOWEVENT_CLOSE:
        LogPrintf(LOG_BOOT, "VideoPlatWindowProc: received WM_CLOSE, initiating shutdown\n");
        SystemQuit();
        break;
    }
}

int VideoPlatActive()
{
    // Headless runs always report themselves active.
    return HeadlessActive() ? 1 : videoPlatActive;
}
