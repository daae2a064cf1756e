// The editor's value field of a resource reference: the referenced name and
// id, and the expand widget, which is told the reference ("res_id") and
// whether there is none ("hidden").
{
  ChildID = {
    GuiTextinput("text") { Width = 160; Height = 16; InputDisabled = 1; InputText = 128:""; },
    EditorExpand("expand") { X = 164; Width = 16; Height = 16; }
  };
}
