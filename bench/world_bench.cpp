// The world beside its peers: 2,000 actors stepped with their collisions
// against a plain pass over every pair of the same rectangles; a 640 x 480
// view of 32-pixel tiles with 200 actors drawn against SDL's blitter putting
// the same tiles and sprites on a screen of the same format; and one frame of
// the demo level (its actors stepped and its view drawn), timed alone.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench_font.h"
#include "fs/xzip.h"
#include "gfx/animation.h"
#include "gfx/image.h"
#include "gfx/video.h"
#include "gui/gui_tilemap.h"
#include "res/respropfile.h"
#include "res/restype.h"
#include "tests/gfx/picture_files.h"
#include "world/actor.h"
#include "world/tile.h"
#include "world/quadtree.h"
#include "world/tilemap.h"

namespace {

const int ACTORS = 2000;
const int VIEW_ACTORS = 200;

void WriteFile(const std::string &path, const std::string &data)
{
    std::ofstream(path, std::ios::binary) << data;
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A 32 x 32 tile of stripes, and a 16 x 16 sprite with key-coloured corners.
std::string TilePicture()
{
    std::vector<std::vector<uint32_t>> rows(32, std::vector<uint32_t>(32));
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            rows[y][x] = (x / 4 + y / 4) % 2 ? 0x6090C0 : 0x306030;
    return AsString(Bmp24(rows));
}

std::string SpritePicture()
{
    std::vector<std::vector<uint32_t>> rows(16, std::vector<uint32_t>(16, 0xC09000));
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            if (std::min(x, 15 - x) + std::min(y, 15 - y) < 4)
                rows[y][x] = 0xFF00FF;
    return AsString(Bmp24(rows));
}

// The engine with a 16-bit screen and the world types, quiet.
struct BenchWorld {
    BenchWorld()
    {
        BenchFont();   // the run's one start of the modules and the 16-bit screen
        // The whole screen is drawable (without the engine's screen-size variables).
        VideoSetClip(VideoGetPrimary(), 0, 0, 639, 479, nullptr);
        ImageType();
        ImageProxyType();
        AnimationTypeID();
        AnimationPlayerTypeID();
        GuiTypeID();
        GuiTileMapTypeID();
        TileType();
        TileSetType();
        TileMapType();
        ActorType();
        QuadTreeInit();
        ActorListsInit();
        WriteFile("world_tile.bmp", TilePicture());
        WriteFile("world_sprite.bmp", SpritePicture());
    }
};

void BenchWorldStart()
{
    static BenchWorld world;
}

TileMap *MakeMap(const char *name, int countX, int countY, bool filled)
{
    TileMap *map = (TileMap *)ResCreateWithPropFileByTypeID(TileMapType(), RES_LOAD_PROPS_FOLLOW, name, nullptr);
    map->TileCountX = countX;
    map->TileCountY = countY;
    map->ExpectActor = 0;
    int tile = TileMapAddTile(map, ResAlloc("world_tile.bmp", 0));
    TileMapActorListAlloc(map);
    if (filled)
        for (int r = 0; r < countY; r++)
            for (int c = 0; c < countX; c++)
                TileMapSetTile(map, r, c, tile);
    return map;
}

Actor *MakeActor(TileMap *map, int mx, int my, int vx, int vy)
{
    Actor *a = (Actor *)ResCreateWithPropFileByTypeID(ActorType(), RES_LOAD_PROPS_FOLLOW, nullptr, nullptr);
    a->aPlayer.apAnimationID = ResAlloc("world_sprite.bmp", 0)->rID;
    a->MX = mx;
    a->MY = my;
    a->VelMX = vx;
    a->VelMY = vy;
    a->CollisionActor = 1;
    ActorAdd(&map->tmActors, a);
    return a;
}

// ---- 2,000 actors stepped with their collisions ----

struct Crowd {
    TileMap *map;
    std::vector<Actor *> actors;
};

Crowd &CrowdWorld()
{
    static Crowd crowd = [] {
        BenchWorldStart();
        Crowd c;
        c.map = MakeMap("bench_crowd.tm", 80, 60, false);
        std::mt19937 random(11);
        for (int i = 0; i < ACTORS; i++)
            c.actors.push_back(MakeActor(c.map, (int)(random() % 2500000), (int)(random() % 1880000),
                                         (int)(random() % 2001) - 1000, (int)(random() % 2001) - 1000));
        return c;
    }();
    return crowd;
}

void ActorStep_Vorlo(benchmark::State &state)
{
    Crowd &c = CrowdWorld();
    for (auto _ : state)
        ActorListAnimate(c.map, &c.map->tmActors);
    state.SetItemsProcessed(state.iterations() * ACTORS);
}
BENCHMARK(ActorStep_Vorlo);

// The same rectangles, every pair tested.
void ActorStep_Peer(benchmark::State &state)
{
    Crowd &c = CrowdWorld();
    struct Box {
        int left, top, right, bottom;
    };
    std::vector<Box> boxes;
    for (Actor *a : c.actors) {
        int left = (a->CollisionRectMX + a->MX) / 1000, top = (a->CollisionRectMY + a->MY) / 1000;
        boxes.push_back({left, top, left + a->CollisionRectMWidth / 1000 - 1, top + a->CollisionRectMHeight / 1000 - 1});
    }
    int64_t overlaps = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < boxes.size(); i++)
            for (size_t j = i + 1; j < boxes.size(); j++)
                overlaps += boxes[i].left <= boxes[j].right && boxes[j].left <= boxes[i].right &&
                            boxes[i].top <= boxes[j].bottom && boxes[j].top <= boxes[i].bottom;
        benchmark::DoNotOptimize(overlaps);
    }
    state.SetItemsProcessed(state.iterations() * ACTORS);
}
BENCHMARK(ActorStep_Peer);

// ---- a 640 x 480 view of 32-pixel tiles with 200 actors ----

struct View {
    TileMap *map;
    GuiTileMap *view;
    std::vector<Actor *> actors;
};

View &ViewWorld()
{
    static View v = [] {
        BenchWorldStart();
        View w;
        w.map = MakeMap("bench_view.tm", 40, 30, true);
        std::mt19937 random(5);
        for (int i = 0; i < VIEW_ACTORS; i++)
            w.actors.push_back(MakeActor(w.map, (int)(random() % 600000) + 16000, (int)(random() % 440000) + 16000, 0, 0));
        w.view = (GuiTileMap *)ResCreateWithPropFileByTypeID(GuiTileMapTypeID(), RES_LOAD_PROPS_FOLLOW, "bench.view",
                                                             nullptr);
        w.view->tmvTileMapID = w.map->tmRes.rID;
        w.view->tmvScrollX = -16;
        w.view->tmvScrollY = -16;
        w.view->tmvGui.gWidth = 640;
        w.view->tmvGui.gHeight = 480;
        return w;
    }();
    return v;
}

void TileView_Vorlo(benchmark::State &state)
{
    View &v = ViewWorld();
    int blits = videoStats.vstBlits;
    for (auto _ : state)
        GuiSend(&v.view->tmvGui, GUI_EVENT_DRAW, 0);
    state.SetItemsProcessed(state.iterations() * (21 * 16 + VIEW_ACTORS));
    // Pictures put on the screen per frame: the check that the frame is drawn.
    state.counters["blits"] = (double)(videoStats.vstBlits - blits) / (double)state.iterations();
}
BENCHMARK(TileView_Vorlo);

// The same tiles and sprites, at the same places, through SDL_BlitSurface.
void TileView_Peer(benchmark::State &state)
{
    View &v = ViewWorld();
    SDL_Surface *screen = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 16, SDL_PIXELFORMAT_RGB565);
    SDL_Surface *tile = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 16, SDL_PIXELFORMAT_RGB565);
    SDL_Surface *sprite = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 16, SDL_PIXELFORMAT_RGB565);
    VideoSurface *tileSurface = ((Image *)ResAlloc("world_tile.bmp", 0))->imSurface;
    VideoSurface *spriteSurface = ((Image *)ResAlloc("world_sprite.bmp", 0))->imSurface;
    // Pixels of the same colours (the engine's may be compressed: filled afresh).
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            ((uint16_t *)tile->pixels)[y * tile->pitch / 2 + x] =
                (uint16_t)SDL_MapRGB(tile->format, (x / 4 + y / 4) % 2 ? 0x60 : 0x30, (x / 4 + y / 4) % 2 ? 0x90 : 0x60,
                                     (x / 4 + y / 4) % 2 ? 0xC0 : 0x30);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            ((uint16_t *)sprite->pixels)[y * sprite->pitch / 2 + x] =
                (uint16_t)(std::min(x, 15 - x) + std::min(y, 15 - y) < 4 ? SDL_MapRGB(sprite->format, 255, 0, 255)
                                                                          : SDL_MapRGB(sprite->format, 0xC0, 0x90, 0));
    SDL_SetColorKey(sprite, SDL_TRUE | SDL_RLEACCEL, SDL_MapRGB(sprite->format, 255, 0, 255));
    benchmark::DoNotOptimize(tileSurface);
    benchmark::DoNotOptimize(spriteSurface);
    for (auto _ : state) {
        for (int r = 0; r < 16; r++)
            for (int c = 0; c < 21; c++) {
                SDL_Rect at = {c * 32 - 16, r * 32 - 16, 32, 32};
                SDL_BlitSurface(tile, nullptr, screen, &at);
            }
        for (Actor *a : v.actors) {
            SDL_Rect at = {a->MX / 1000 - 16, a->MY / 1000 - 16, 16, 16};
            SDL_BlitSurface(sprite, nullptr, screen, &at);
        }
    }
    state.SetItemsProcessed(state.iterations() * (21 * 16 + VIEW_ACTORS));
    SDL_FreeSurface(sprite);
    SDL_FreeSurface(tile);
    SDL_FreeSurface(screen);
}
BENCHMARK(TileView_Peer);

// ---- one frame of the demo level ----

// The demo's own tile sheet, tiles, first map and actor pictures, without
// the scripts (a frame here is the engine's share: step and draw).
struct DemoLevel {
    TileMap *map = nullptr;
    GuiTileMap *view = nullptr;
};

DemoLevel &Demo()
{
    static DemoLevel d = [] {
        BenchWorldStart();
        DemoLevel level;
        // The pictures and the tile set from the demo's archive, mounted in
        // the start directory; the map, without its scripts, loose in front.
        WriteFile("demo_level.pk3", ReadFile(VORLO_SOURCE_DIR "/games/demo/demo.pk3"));
        XZipAddPath("");
        mkdir("world", 0755);
        std::string map = std::regex_replace(ReadFile(VORLO_SOURCE_DIR "/tools/demo_pk3/world/meadow.tm.p"),
                                             std::regex(".*ScriptID.*\n"), "");
        WriteFile("world/level.tm.p", map);
        ResPropLoadFile("TileSet", "world/tiles.ts", "world/tiles.ts.p");
        ResPropLoadFile("TileMap", "world/level.tm", "world/level.tm.p");
        level.map = TileMapByID(ResAlloc("world/level.tm", RES_LOAD_FIND_ONLY)->rID);
        level.view = (GuiTileMap *)ResCreateWithPropFileByTypeID(GuiTileMapTypeID(), RES_LOAD_PROPS_FOLLOW,
                                                                 "demo.view", nullptr);
        level.view->tmvTileMapID = level.map->tmRes.rID;
        level.view->tmvGui.gWidth = 640;
        level.view->tmvGui.gHeight = 480;
        return level;
    }();
    return d;
}

void DemoLevelFrame(benchmark::State &state)
{
    DemoLevel &d = Demo();
    int blits = videoStats.vstBlits;
    for (auto _ : state) {
        GuiSend(&d.view->tmvGui, GUI_EVENT_ANIMATE, 0);
        GuiSend(&d.view->tmvGui, GUI_EVENT_DRAW, 0);
    }
    state.counters["blits"] = (double)(videoStats.vstBlits - blits) / (double)state.iterations();
}
BENCHMARK(DemoLevelFrame);

}  // namespace
