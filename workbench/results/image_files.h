// The picture files of the graph window and the 3-D view's captures: the
// patterns of their file dialog, in the order of their index, and the
// extension each pattern gives a name typed without one.
#pragma once
#include <string>

extern const char* const IMAGE_PATTERNS;

enum class ImageFormat { Bmp = 0, Ppm = 1, Xpm = 2, Gif = 3, Xbm = 4 };
constexpr int IMAGE_FORMAT_COUNT = 5;

// The format of a pattern index; an index outside the list gives BMP.
ImageFormat imageFormatOf(int patternIndex);
// ".bmp", ".ppm", ".xpm", ".gif" or ".xbm".
std::string imageExtension(ImageFormat format);
// The chosen name, with the format's extension appended when the name has
// none of its own. The format follows the pattern, not a typed extension.
std::string imageFileName(const std::string& name, ImageFormat format);
