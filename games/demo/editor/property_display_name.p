// The editor's name label of a property row.
{
  Width = 100; Height = 16;
  InputDisabled = 1;
  InputText = 32:"";
}
