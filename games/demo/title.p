// The demo's title screen: the title picture with a caption under it that
// answers the pointer, a start button, a banner and a spray of sparks above
// the button that the button shows, the high scores, and the button that
// opens the options screen.
{
  FontID = "font/default_aliased.tf";
  ChildID = {
    GuiAnimation("picture") {
      X = 160;
      Y = 120;
      AnimationID = "title.bmp";
      TextID = 65536; /* Vorlo */
      VerticalAlign = ABOVE;
      VerticalPadding = 12;
    },
    GuiAnimation("caption") {
      X = 0;
      Y = 260;
      Width = 640;
      Height = 40;
      TextID = 65537; /* A demo game, booted by autoexec.qz */
      ScriptID = "caption.qz";
    },
    GuiAnimation("start") {
      X = 272;
      Y = 320;
      AnimationID = "button/button.anm";
      State = STOPPED;
      TextID = 65538; /* START */
      ScriptID = "start.qz";
    },
    GuiAnimation("banner") {
      X = 0;
      Y = 380;
      Width = 640;
      Height = 40;
      Hidden = 1;
      TextID = 65540; /* Let the games begin */
    },
    // The high scores (scores.qz fills it from highscores.csv).
    GuiListbox("scores") {
      X = 176; Y = 424; Width = 288; Height = 52;
      ListFontID = "font/default_aliased.tf";
      StrListID = StrList("score_lines") { Indexed = 1; };
      ScriptID = "scores.qz";
    },
    GuiButton("options") {
      X = 528;
      Y = 16;
      UpID = "button/button1.pcx";
      HilightedID = "button/button2.pcx";
      TextID = 65541; /* OPTIONS */
      ScriptID = "options_open.qz";
    },
    GuiParticleSystem("sparks") {
      X = 160;
      Y = 296;
      Width = 320;
      Height = 24;
      Hidden = 1;
      ParticleSystemID = ParticleSystem("demo_sparks") {
        EmitterType = LINE_HORIZONTAL;
        EmitterX = 112;
        EmitterY = 23;
        EmitterWidth = 95;
        BirthRate = 6;
        BirthRateVariation = 2;
        VelMY = -1200;
        VelMYVariation = 500;
        VelMXVariation = 700;
        Life = 16;
        LifeVariation = 6;
        LeadTime = 12;
        AnimationID = Line("demo_spark") { X2 = 1; Color = 16760576; };
      };
    }
  };
}
