// The value field of an integer-like property.
{
  Width = 60; Height = 14;
  InputText = 16:"";
}
