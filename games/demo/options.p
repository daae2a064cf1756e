// The demo's options screen, hidden until the title's options button shows
// it: the difficulty as a radio group of three, the player's name in a text
// field, the level in a list, and a button back to the title. The settings
// live in the console variables "difficulty", "playerName" and "level"
// (autoexec.cfg keeps them).
{
  FontID = "font/default_aliased.tf";
  Hidden = 1;
  ScriptID = "options.qz";
  ChildID = {
    GuiAnimation("heading") { X = 0; Y = 40; Width = 640; Height = 40; TextID = "OPTIONS"; },
    GuiAnimation("difficulty_label") { X = 0; Y = 110; Width = 640; Height = 30; TextID = "Difficulty"; },
    GuiButtonGroup("easy") {
      X = 112; Y = 150; RadioGroupID = 1; ScriptID = "difficulty.qz";
      ChildID = {
        GuiButton("off") { UpID = "button/button1.pcx"; TextID = "EASY"; },
        GuiButton("on") { UpID = "button/button2.pcx"; TextID = "EASY"; }
      };
    },
    GuiButtonGroup("normal") {
      X = 272; Y = 150; RadioGroupID = 1; ScriptID = "difficulty.qz";
      ChildID = {
        GuiButton("off") { UpID = "button/button1.pcx"; TextID = "NORMAL"; },
        GuiButton("on") { UpID = "button/button2.pcx"; TextID = "NORMAL"; }
      };
    },
    GuiButtonGroup("hard") {
      X = 432; Y = 150; RadioGroupID = 1; ScriptID = "difficulty.qz";
      ChildID = {
        GuiButton("off") { UpID = "button/button1.pcx"; TextID = "HARD"; },
        GuiButton("on") { UpID = "button/button2.pcx"; TextID = "HARD"; }
      };
    },
    GuiAnimation("name_label") { X = 0; Y = 220; Width = 640; Height = 30; TextID = "Your name"; },
    GuiTextinput("name") {
      X = 192; Y = 260;
      AnimationID = "button/field.pcx";
      InputVerticalAlign = MIDDLE;
      InputHorizontalPadding = 8;
    },
    // The levels of world/levels.csv by title, with a scroll bar; the
    // chosen one is kept in the console variable "level".
    GuiAnimation("level_label") { X = 64; Y = 318; Width = 128; Height = 20; TextID = "Level"; },
    GuiListbox("levels") {
      X = 192; Y = 304; Width = 256; Height = 48;
      AnimationID = "button/list.pcx";
      ListFontID = "font/default_aliased.tf";
      StrListID = StrList("level_titles") { Indexed = 1; };
      ListHilightedColor = 24735;
      ScriptID = "levels.qz";
      ChildID = {
        GuiScrollBar("bar") {
          Width = 12;
          ScrollRate = 4;
          ChildID = {
            GuiButton("thumb") { UpID = "button/thumb.pcx"; },
            GuiButton("dec") { UpID = "button/scroll_up.pcx"; },
            GuiButton("inc") { UpID = "button/scroll_down.pcx"; }
          };
        }
      };
    },
    GuiButton("back") {
      X = 272; Y = 400;
      UpID = "button/button1.pcx";
      HilightedID = "button/button2.pcx";
      TextID = "BACK";
      ScriptID = "options_back.qz";
    }
  };
}
