// The path input of a picture property: a text input with a drop target and
// an icon that opens the picture explorer. The explorer's layer writes it
// (SetHtmlPicturePathWriter); until it is installed, a plain input of the
// node's value.
#pragma once

#include <cstdint>

class TNod;
class THTMLBuffer;

using THtmlPicturePathWriter = void (*)(THTMLBuffer& page, TNod* node, int32_t width);
void SetHtmlPicturePathWriter(THtmlPicturePathWriter writer);
void WriteHtmlPicturePath(THTMLBuffer& page, TNod* node, int32_t width);
