// The editor's value field of a text; the editor gives it its width.
{
  Height = 16;
  InputText = 256:"";
}
