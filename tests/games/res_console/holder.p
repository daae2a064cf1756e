{
  ScriptID = Res("inner") { ScriptID = "thing"; };
}
