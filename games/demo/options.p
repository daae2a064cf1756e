// The demo's options screen, hidden until the title's options button shows
// it: the language, the movement keys (with the bindings shown along the
// bottom) and the difficulty as radio groups, the player's name in a text
// field, the level in a list, and a button back to the title. The settings
// live in the console variables "LANGUAGE", "controls", "difficulty",
// "playerName" and "level" (autoexec.cfg keeps them). Every text shown is a
// string identifier of the language's table (lang/english.txt,
// lang/francais.txt: page 1, so the n-th line from 0 is 65536 + n).
{
  FontID = "font/default_aliased.tf";
  Hidden = 1;
  ScriptID = "options.qz";
  ChildID = {
    // The language: each group names the string table file lang/<name>.txt.
    GuiButtonGroup("english") {
      X = 16; Y = 16; RadioGroupID = 2; ScriptID = "language.qz";
      ChildID = {
        GuiButton("off") { UpID = "button/button1.pcx"; TextID = 65550; /* ENGLISH */ },
        GuiButton("on") { UpID = "button/button2.pcx"; TextID = 65550; /* ENGLISH */ }
      };
    },
    GuiButtonGroup("francais") {
      X = 120; Y = 16; RadioGroupID = 2; ScriptID = "language.qz";
      ChildID = {
        GuiButton("off") { UpID = "button/button1.pcx"; TextID = 65551; /* FRANCAIS */ },
        GuiButton("on") { UpID = "button/button2.pcx"; TextID = 65551; /* FRANCAIS */ }
      };
    },
    // The movement keys: the arrow keys or W A S D (controls.qz binds them).
    GuiButtonGroup("arrows") {
      X = 424; Y = 16; RadioGroupID = 3; ScriptID = "controls.qz";
      ChildID = {
        GuiButton("off") { UpID = "button/button1.pcx"; TextID = 65555; /* ARROWS */ },
        GuiButton("on") { UpID = "button/button2.pcx"; TextID = 65555; /* ARROWS */ }
      };
    },
    GuiButtonGroup("wasd") {
      X = 528; Y = 16; RadioGroupID = 3; ScriptID = "controls.qz";
      ChildID = {
        GuiButton("off") { UpID = "button/button1.pcx"; TextID = 65556; /* WASD */ },
        GuiButton("on") { UpID = "button/button2.pcx"; TextID = 65556; /* WASD */ }
      };
    },
    GuiAnimation("keys") { X = 0; Y = 448; Width = 640; Height = 20; TextID = 65557; },
    GuiAnimation("heading") { X = 0; Y = 40; Width = 640; Height = 40; TextID = 65541; /* OPTIONS */ },
    GuiAnimation("difficulty_label") { X = 0; Y = 110; Width = 640; Height = 30; TextID = 65542; /* Difficulty */ },
    GuiButtonGroup("easy") {
      X = 112; Y = 150; RadioGroupID = 1; ScriptID = "difficulty.qz";
      ChildID = {
        GuiButton("off") { UpID = "button/button1.pcx"; TextID = 65543; /* EASY */ },
        GuiButton("on") { UpID = "button/button2.pcx"; TextID = 65543; /* EASY */ }
      };
    },
    GuiButtonGroup("normal") {
      X = 272; Y = 150; RadioGroupID = 1; ScriptID = "difficulty.qz";
      ChildID = {
        GuiButton("off") { UpID = "button/button1.pcx"; TextID = 65544; /* NORMAL */ },
        GuiButton("on") { UpID = "button/button2.pcx"; TextID = 65544; /* NORMAL */ }
      };
    },
    GuiButtonGroup("hard") {
      X = 432; Y = 150; RadioGroupID = 1; ScriptID = "difficulty.qz";
      ChildID = {
        GuiButton("off") { UpID = "button/button1.pcx"; TextID = 65545; /* HARD */ },
        GuiButton("on") { UpID = "button/button2.pcx"; TextID = 65545; /* HARD */ }
      };
    },
    GuiAnimation("name_label") { X = 0; Y = 220; Width = 640; Height = 30; TextID = 65546; /* Your name */ },
    GuiTextinput("name") {
      X = 192; Y = 260;
      AnimationID = "button/field.pcx";
      InputVerticalAlign = MIDDLE;
      InputHorizontalPadding = 8;
    },
    // The levels of world/levels.csv by title, with a scroll bar; the
    // chosen one is kept in the console variable "level".
    GuiAnimation("level_label") { X = 64; Y = 318; Width = 128; Height = 20; TextID = 65547; /* Level */ },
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
      TextID = 65548; /* BACK */
      ScriptID = "options_back.qz";
    }
  };
}
