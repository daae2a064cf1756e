// The value field of a string property.
{
  Height = 14;
  InputText = 128:"";
}
