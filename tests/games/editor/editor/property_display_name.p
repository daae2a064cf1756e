// The name label of a property row.
{
  Width = 100; Height = 14;
  InputDisabled = 1;
  InputText = 32:"";
}
