// The editor's value field of an integer, a flag or a string id.
{
  Width = 80; Height = 16;
  InputText = 16:"";
}
