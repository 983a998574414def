#include "results/image_files.h"

#include "results/graph_data.h"

const char* const IMAGE_PATTERNS =
    "Windows Bitmap (*.bmp)\nPortable Pixelmap (*.ppm)\nX-Pixmap (*.xpm)\nCompuserve GIF (*.gif)\nXBM (*.xbm)";

ImageFormat imageFormatOf(int patternIndex) {
    if (patternIndex < 0 || patternIndex >= IMAGE_FORMAT_COUNT) return ImageFormat::Bmp;
    return ImageFormat(patternIndex);
}

std::string imageExtension(ImageFormat format) {
    switch (format) {
        case ImageFormat::Bmp: return ".bmp";
        case ImageFormat::Ppm: return ".ppm";
        case ImageFormat::Xpm: return ".xpm";
        case ImageFormat::Gif: return ".gif";
        case ImageFormat::Xbm: return ".xbm";
    }
    return ".bmp";
}

std::string imageFileName(const std::string& name, ImageFormat format) {
    return withDefaultExtension(name, imageExtension(format));
}
