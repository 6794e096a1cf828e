// Building the font image from FONT_GLYPHS, and measuring texts from its header row.
#include "assets/font.h"

#include "assets/font_glyphs.h"

namespace {
constexpr int HEADER_WIDTHS = 3;  // header byte of the first code's width
constexpr Colour INK = WHITE;

unsigned char* headerBytes(Image* font) { return reinterpret_cast<unsigned char*>(font->pixels); }
}  // namespace

OwnedImage buildGameFont() {
    const int width = FONT_GLYPHS[0], height = FONT_GLYPHS[1];
    OwnedImage font = createImage(width, height);
    unsigned char* header = headerBytes(font.get());
    header[0] = 0;  // format version
    header[1] = FONT_FIRST_CODE;
    header[2] = FONT_LAST_CODE;
    int pen = 0;
    for (size_t record = 2; record < FONT_GLYPHS.size(); record += 2 + FONT_GLYPH_ROWS) {
        const int code = FONT_GLYPHS[record], glyphWidth = FONT_GLYPHS[record + 1];
        header[HEADER_WIDTHS + code - FONT_FIRST_CODE] = static_cast<unsigned char>(glyphWidth);
        for (int row = 0; row < height - 2; ++row) {
            const int mask = FONT_GLYPHS[record + 2 + row];
            for (int bit = 0; bit < glyphWidth; ++bit)
                if (mask & (1 << bit)) setPixel(font.get(), pen + bit, row + 1, INK);
        }
        pen += glyphWidth;
    }
    return font;
}
