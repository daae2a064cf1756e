// The value field of a resource reference: its text and the expand widget.
{
  ChildID = {
    GuiTextinput("text") { Width = 100; Height = 14; InputText = 64:""; },
    EditorExpand("expand") { X = 102; Width = 10; Height = 14; }
  };
}
