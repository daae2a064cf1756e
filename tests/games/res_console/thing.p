// The player, as saved by an earlier run.
{
  /* --- Res Props --- */
  ScriptID = -1;
}
