// Animated GUI widgets: the player each widget owns and the properties that
// pass through to it, layout snapped to the current picture, the hit test
// that lets the pointer fall through transparent pixels, and the widget's
// text, found a font up the tree and aligned to the rectangle.
//
// Advancing the player may end a run, and the widget's script hears of it
// and may release the widget: it is looked up again afterwards.
#include "gui/gui_animation.h"

#include <cstddef>

#include "data/strtable.h"
#include "gfx/animation.h"
#include "gfx/image.h"
#include "gfx/textfont.h"
#include "gfx/video.h"
#include "gui/gui_layer.h"
#include "res/resprop.h"
#include "res/restype.h"
#include "script/sysvar.h"

// The path ResAlloc loads when neither the widget nor any ancestor widget or layer names a font;
// if it cannot be loaded, GuiAnimationFont stops the game through ResFatal.
static const char GUI_ANIMATION_DEFAULT_FONT[] = "font/default_aliased.tf";

// Stays -1 until GuiAnimationTypeID creates the type, and becomes -1 again when the type is
// un-initialised; GuiAnimationOf reads -1 as "no node is of this type".
static int guiAnimationTypeID = -1;

static int GuiAnimationPlayerGet(Res *r, const char *name, void *out, int arg);
static int GuiAnimationPlayerSet(Res *r, const char *name, void *value, int kind, int fromScript);
static int GuiAnimationIDGet(Res *r, const char *name, void *out, int arg);
static int GuiAnimationIDSet(Res *r, const char *name, void *value, int kind, int fromScript);
static int GuiAnimationTextOffsetGet(Res *r, const char *name, void *out, int arg);

// A plain 4-byte field of the record, found by offsetof, so the property system reads and writes
// it with no procedure.
#define GUI_ANIMATION_FIELD(name, field, type, def, flags)                                                        \
    {.pdName = name, .pdOffset = offsetof(GuiAnimation, field), .pdSize = 4, .pdType = type, .pdDefault = def, \
     .pdFlags = flags}
// A property of the widget's player, read and written through it.
#define GUI_ANIMATION_PLAYER(name, type, def, flags, consts, set)                                      \
    {.pdName = name, .pdGetProc = GuiAnimationPlayerGet, .pdSetProc = set, .pdType = type, .pdConsts = consts, \
     .pdDefault = def, .pdFlags = flags}

// Properties come in three kinds: fields of the record, player properties passed by name to the
// widget's own AnimationPlayer, and computed ones. "AnimationID" is stored in the player but is
// set through GuiAnimationIDSet, so the widget is laid out again. "OffsetX" and "OffsetY" have no
// set procedure, so the widget can only read them. The empty entry ends the table.
static ResPropDesc guiAnimationProps[] = {
    GUI_ANIMATION_FIELD("IgnoreTransparency", aIgnoreTransparency, RESPROP_TYPE_BOOL, 0, RESPROP_FLAG_STREAM),
    GUI_ANIMATION_FIELD("TextX", aTextX, RESPROP_TYPE_INT, 0, RESPROP_FLAG_STREAM),
    GUI_ANIMATION_FIELD("TextY", aTextY, RESPROP_TYPE_INT, 0, RESPROP_FLAG_STREAM),
    GUI_ANIMATION_FIELD("HorizontalPadding", aHorizontalPadding, RESPROP_TYPE_INT, 0, RESPROP_FLAG_STREAM),
    GUI_ANIMATION_FIELD("VerticalPadding", aVerticalPadding, RESPROP_TYPE_INT, 0, RESPROP_FLAG_STREAM),
    GUI_ANIMATION_FIELD("TextID", aTextID, RESPROP_TYPE_STRID, -1, RESPROP_FLAG_STREAM),
    GUI_ANIMATION_FIELD("FontID", aFontID, RESPROP_TYPE_RESID, -1, RESPROP_FLAG_STREAM),
    GUI_ANIMATION_FIELD("AnimationPlayerID", aPlayerID, RESPROP_TYPE_RESID, -1, RESPROP_FLAG_DERIVED),
    {.pdName = "TextOffsetX", .pdGetProc = GuiAnimationTextOffsetGet, .pdType = RESPROP_TYPE_INT},
    {.pdName = "TextOffsetY", .pdGetProc = GuiAnimationTextOffsetGet, .pdType = RESPROP_TYPE_INT},
    {.pdName = "HorizontalAlign",
     .pdOffset = offsetof(GuiAnimation, aHorizontalAlign),
     .pdSize = 4,
     .pdType = RESPROP_TYPE_INT,
     .pdConsts = guiHorizontalAlignConsts,
     .pdDefault = GUI_ALIGN_CENTER,
     .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "VerticalAlign",
     .pdOffset = offsetof(GuiAnimation, aVerticalAlign),
     .pdSize = 4,
     .pdType = RESPROP_TYPE_INT,
     .pdConsts = guiVerticalAlignConsts,
     .pdDefault = GUI_ALIGN_MIDDLE,
     .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "AnimationID",
     .pdGetProc = GuiAnimationIDGet,
     .pdSetProc = GuiAnimationIDSet,
     .pdType = RESPROP_TYPE_RESID,
     .pdDefault = -1,
     .pdFlags = RESPROP_FLAG_STREAM},
    GUI_ANIMATION_PLAYER("Loop", RESPROP_TYPE_BOOL, 1, RESPROP_FLAG_STREAM, nullptr, GuiAnimationPlayerSet),
    GUI_ANIMATION_PLAYER("FrameCount", RESPROP_TYPE_INT, 0, 0, nullptr, GuiAnimationPlayerSet),
    GUI_ANIMATION_PLAYER("CurrentFrame", RESPROP_TYPE_INT, 0, 0, nullptr, GuiAnimationPlayerSet),
    GUI_ANIMATION_PLAYER("State", RESPROP_TYPE_INT, ANIMATION_PLAYING, RESPROP_FLAG_STREAM, animationStateConsts,
                         GuiAnimationPlayerSet),
    GUI_ANIMATION_PLAYER("Direction", RESPROP_TYPE_INT, ANIMATION_FORWARD, RESPROP_FLAG_STREAM,
                         animationDirectionConsts, GuiAnimationPlayerSet),
    GUI_ANIMATION_PLAYER("OffsetX", RESPROP_TYPE_INT, 0, RESPROP_FLAG_DERIVED, nullptr, nullptr),
    GUI_ANIMATION_PLAYER("OffsetY", RESPROP_TYPE_INT, 0, RESPROP_FLAG_DERIVED, nullptr, nullptr),
    {},
};

// ---- the type ----

Res *GuiAnimationRecordAlloc(int size)
{
    GuiAnimation *widget = (GuiAnimation *)ResRecordAlloc(size);
    // The defaults of the player's properties come before the player: they
    // must find none, not resource 0.
    widget->aPlayerID = -1;
    return &widget->aGui.gRes;
}

static Res *GuiAnimationAlloc(const char *name, ResID id, int flags)
{
    return GuiAnimationRecordAlloc((int)sizeof(GuiAnimation));
}

static void GuiAnimationLoaded(Res *r, int flags)
{
    // Runs once the properties read from the file are in place, so the size is snapped to the
    // loaded picture and the screen position is set before the first frame.
    GuiAnimationLayout((Gui *)r);
}

static void GuiAnimationTypeUnInit()
{
    guiAnimationTypeID = -1;
}

int GuiAnimationTypeID()
{
    // GuiTypeID() is the parent, so ResTypeIsA counts every GuiAnimation as a Gui. The four script
    // constants are registered only on this first call.
    if (guiAnimationTypeID < 0) {
        guiAnimationTypeID =
            ResTypeCreate("GuiAnimation", RESTYPE_VIRTUAL, guiAnimationProps, GuiAnimationAlloc, GuiFreeProc,
                          GuiAnimationInitProc, GuiAnimationLoaded, nullptr, nullptr, GuiTypeID());
        // The un-init procedure puts the index back to -1, so a later call creates the type anew.
        ResTypeSetUnInitProc(guiAnimationTypeID, GuiAnimationTypeUnInit);
        CodeSysVarAddStatic("REVERSE", CODE_SYSVAR_INT, ANIMATION_REVERSE);
        CodeSysVarAddStatic("FORWARD", CODE_SYSVAR_INT, ANIMATION_FORWARD);
        CodeSysVarAddStatic("STOPPED", CODE_SYSVAR_INT, ANIMATION_STOPPED);
        CodeSysVarAddStatic("PLAYING", CODE_SYSVAR_INT, ANIMATION_PLAYING);
    }
    return guiAnimationTypeID;
}

GuiAnimation *GuiAnimationOf(Gui *node)
{
    // The index is checked first: while the type has never been created no node can be of it, and
    // ResTypeIsA is never asked about -1.
    return node && guiAnimationTypeID >= 0 && ResTypeIsA(node->gRes.rTypeID, guiAnimationTypeID)
               ? (GuiAnimation *)node
               : nullptr;
}

void GuiAnimationInitProc(Res *r, int flags)
{
    GuiAnimation *widget = (GuiAnimation *)r;
    // A derived type's InitProc sets its own procedure before calling here; only a null one is
    // replaced, so the most derived choice is kept.
    if (!widget->aGui.gEventProc)
        widget->aGui.gEventProc = GuiAnimationEventProc;
    GuiInitProc(r, flags);
    // Each widget gets a player of its own. apOwnerID ties the player back to the widget by
    // identifier, and aPlayerID below ties the widget to the player.
    AnimationPlayer *player =
        (AnimationPlayer *)ResCreateWithPropFileByTypeID(AnimationPlayerTypeID(), flags, nullptr, nullptr);
    player->apOwnerID = r->rID;
    // These match the pdDefault values of the property table; a TextID of -1 means no text and a
    // FontID of -1 means the font is inherited.
    widget->aHorizontalAlign = GUI_ALIGN_CENTER;
    widget->aVerticalAlign = GUI_ALIGN_MIDDLE;
    widget->aHorizontalPadding = widget->aVerticalPadding = 0;
    widget->aTextX = widget->aTextY = 0;
    widget->aIgnoreTransparency = 0;
    widget->aPlayerID = player->apRes.rID;
    widget->aFontID = -1;
    widget->aTextID = -1;
}

// ---- the player ----

// The widget's player, or null ("AnimationPlayerID" may have been set to
// anything).
static AnimationPlayer *GuiAnimationPlayer(GuiAnimation *widget)
{
    // Callers must check for null: an identifier that names no player gives none.
    return AnimationPlayerByID(widget->aPlayerID);
}

// The player's current picture when it is an image with pixels of its own:
// the only pictures that impose a size or have transparent pixels.
static Image *GuiAnimationPicture(AnimationPlayer *player)
{
    Res *r = player ? ResByID(AnimationPlayerCurrentImage(player)) : nullptr;
    // Any other picture (not an image, or an image without a surface) gives null; layout then
    // leaves the size as it is, and the hit test treats every pixel as solid.
    if (!r || !ResTypeIsA(r->rTypeID, ImageType()))
        return nullptr;
    Image *image = (Image *)r;
    return image->imSurface ? image : nullptr;
}

static int GuiAnimationPlayerGet(Res *r, const char *name, void *out, int arg)
{
    AnimationPlayer *player = GuiAnimationPlayer((GuiAnimation *)r);
    // Reads the property of the same name from the player. With no player the read fails with 0.
    return player ? ResPropGetInt(&player->apRes, name, (int *)out, arg) : 0;
}

static int GuiAnimationPlayerSet(Res *r, const char *name, void *value, int kind, int fromScript)
{
    AnimationPlayer *player = GuiAnimationPlayer((GuiAnimation *)r);
    // Only numeric sets are forwarded; the two string kinds are refused, because the player
    // properties reached here are integers.
    if (!player || kind == RESPROP_SET_COPY_STR || kind == RESPROP_SET_RESSTR)
        return 0;
    return ResPropSetInt(&player->apRes, name, *(int *)value, fromScript);
}

static int GuiAnimationIDGet(Res *r, const char *name, void *out, int arg)
{
    AnimationPlayer *player = GuiAnimationPlayer((GuiAnimation *)r);
    if (!player)
        return 0;
    *(ResID *)out = player->apAnimationID;
    return 1;
}

static int GuiAnimationIDSet(Res *r, const char *name, void *value, int kind, int fromScript)
{
    AnimationPlayer *player = GuiAnimationPlayer((GuiAnimation *)r);
    if (!player || kind == RESPROP_SET_COPY_STR || kind == RESPROP_SET_RESSTR)
        return 0;
    // The new picture may have another size, so the widget is laid out at once rather than on the
    // next position pass.
    AnimationPlayerSetAnimation(player, *(ResID *)value, -1);
    GuiAnimationLayout((Gui *)r);
    return 1;
}

static int GuiAnimationTextOffsetGet(Res *r, const char *name, void *out, int arg)
{
    *(int *)out = 0;
    return 1;
}

// ---- layout and events ----

int GuiAnimationLayout(Gui *node)
{
    // Order matters. The size is snapped first, then the default position pass computes gScreenX
    // and gScreenY from the parent and gX, gY. The player's offsets are added only after that
    // pass, because it overwrites the screen position.
    AnimationPlayer *player = GuiAnimationPlayer((GuiAnimation *)node);
    if (Image *image = GuiAnimationPicture(player)) {
        ImageSnapWidth(image, node->gWidth, &node->gWidth);
        ImageSnapHeight(image, node->gHeight, &node->gHeight);
    }
    GuiEventProcDefault(node, GUI_EVENT_POSITION, 0);
    if (!player)
        return 0;
    int offsetX = 0, offsetY = 0;
    ResPropGetInt(&player->apRes, "OffsetX", &offsetX, 0);
    ResPropGetInt(&player->apRes, "OffsetY", &offsetY, 0);
    // Example: a node placed at screen (200, 120) with player offsets (-4, 6) ends at (196, 126).
    // The offset moves where the widget is drawn and hit; gX and gY are left unchanged.
    node->gScreenX += offsetX;
    node->gScreenY += offsetY;
    return 0;
}

// The default hit test, with the pointer falling through the transparent
// pixels of the picture.
static int GuiAnimationHitTest(Gui *node, GuiHitTest *hit)
{
    // The result from before the default test is kept, so a transparent pixel can hand the point
    // back to whatever lay behind.
    ResID before = hit->htResult;
    int answer = GuiEventProcDefault(node, GUI_EVENT_HIT_TEST, (intptr_t)hit);
    GuiAnimation *widget = (GuiAnimation *)node;
    // Only a hit that this call itself made on this node is examined. The result is left as it is
    // when it is unchanged, when it names another node, or when transparency is ignored.
    if (hit->htResult != node->gRes.rID || hit->htResult == before || widget->aIgnoreTransparency)
        return answer;
    Image *image = GuiAnimationPicture(GuiAnimationPlayer(widget));
    // The point is made relative to the widget's corner. Example: pointer (130, 75) over a widget
    // at (100, 50) tests pixel (30, 25). If that pixel is transparent, htResult goes back to the
    // node found before, such as a panel behind.
    if (image && ImageIsTransparent(image, hit->htX - node->gScreenX, hit->htY - node->gScreenY, node->gWidth,
                                    node->gHeight))
        hit->htResult = before;
    return answer;
}

int GuiAnimationEventProc(Gui *node, int code, intptr_t arg)
{
    ResID id = node->gRes.rID;
    switch (code) {
    case GUI_EVENT_POSITION:
        return GuiAnimationLayout(node);
    case GUI_EVENT_HIT_TEST:
        return GuiAnimationHitTest(node, (GuiHitTest *)arg);
    case GUI_EVENT_ANIMATE:
        if (AnimationPlayer *player = GuiAnimationPlayer((GuiAnimation *)node))
            AnimationPlayerAnimate(player);
        // Advancing the player may end a run and run the widget's script, which can release the
        // widget. The node is looked up again, and a released widget ends the event with 1.
        node = GuiByID(id);
        return node ? GuiEventProcDefault(node, code, arg) : 1;
    case GUI_EVENT_DRAW:
        // The picture is drawn first and the text over it, both in the widget's screen rectangle.
        if (AnimationPlayer *player = GuiAnimationPlayer((GuiAnimation *)node))
            ResCallDraw(&player->apRes, node->gScreenX, node->gScreenY, node->gWidth, node->gHeight);
        GuiAnimationDrawText(node, node->gScreenX, node->gScreenY, node->gWidth, node->gHeight);
        // Loading the default font may have run a script.
        node = GuiByID(id);
        return node ? GuiEventProcDefault(node, code, arg) : 1;
    default:
        return GuiEventProcDefault(node, code, arg);
    }
}

// ---- text ----

// A font that is not a textfont draws no text.
Textfont *GuiAnimationFont(Gui *node)
{
    // Search order: the widget's own FontID, then each ancestor from nearest to farthest, where
    // the first GuiAnimation or GuiLayer with a font set wins, and last the default font.
    GuiAnimation *widget = (GuiAnimation *)node;
    if (widget->aFontID >= 0)
        return TextfontByID(widget->aFontID);
    // GuiChain stops at a circle of parent links, so a bad ParentID cannot make this search run
    // for ever.
    GuiChain chain = GuiChainStart(node, &Gui::gParentID);
    for (Gui *up = GuiChainNext(&chain, node); up; up = GuiChainNext(&chain, up)) {
        GuiAnimation *animation = GuiAnimationOf(up);
        if (animation && animation->aFontID >= 0)
            return TextfontByID(animation->aFontID);
        GuiLayer *layer = GuiLayerOf(up);
        if (layer && layer->lFontID >= 0)
            return TextfontByID(layer->lFontID);
    }
    // Loading the default font can run a script, so callers look their node up again afterwards.
    Res *font = ResAlloc(GUI_ANIMATION_DEFAULT_FONT, 0);
    if (!font)
        ResFatal("GuiAnimationDrawText: can't locate default font '%s'\n", GUI_ANIMATION_DEFAULT_FONT);
    return TextfontByID(font->rID);
}

void GuiAnimationDrawText(Gui *node, int x, int y, int width, int height)
{
    GuiAnimation *widget = (GuiAnimation *)node;
    // A widget without text needs no font: a game without the default font
    // runs as long as its widgets show none.
    const char *text = widget->aTextID >= 0 ? StrTableGet(widget->aTextID) : "";
    // The cheap checks come first: with no text, an empty text or no primary video surface, the
    // method returns before any font is sought.
    if (!text || !text[0] || !VideoHasPrimary())
        return;
    Textfont *font = GuiAnimationFont(node);
    if (!font)
        return;
    int textHeight = 0, textWidth = 0, cursorX = 0, cursorY = 0;
    // Only the text's width and height are used; the cursor results are ignored.
    TextfontGetExtent(font, text, &textHeight, &textWidth, -1, &cursorX, &cursorY);
    // A non-zero TextX places the text that far from the left and ignores the horizontal alignment
    // and padding; a zero TextX means aligned. Example: x 100 and TextX 8 give tx 108. TextY works
    // the same way vertically.
    int tx = widget->aTextX ? x + widget->aTextX
                            : GuiAlignX(widget->aHorizontalAlign, x, width, textWidth, widget->aHorizontalPadding);
    int ty = widget->aTextY ? y + widget->aTextY
                            : GuiAlignY(widget->aVerticalAlign, y, height, textHeight, widget->aVerticalPadding);
    int offset;
    // The offsets are read by property name rather than by field, so a derived type's own
    // TextOffsetX and TextOffsetY apply here; a failed read adds nothing.
    if (ResPropGetInt(&node->gRes, "TextOffsetX", &offset, 0))
        tx += offset;
    if (ResPropGetInt(&node->gRes, "TextOffsetY", &offset, 0))
        ty += offset;
    TextfontDraw(VideoGetPrimary(), font, text, tx, ty);
}
