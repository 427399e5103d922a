/*
 * Turns letters drawn as rows of text into bitmaps of one byte a row and hands them out by
 * character. The drawings are checked while compiling, so the code that packs them can index eight
 * columns without looking at lengths. The first call of FontGlyph packs them into a table of 128
 * entries, and later calls only look up. A character without a drawing comes out blank, so callers
 * need no test of their own.
 */
#include "platform/window/font8x8.h"

#include <string_view>

namespace kx {

namespace {

// One character and its picture, top row first and leftmost pixel first, with 'X' for a lit pixel
// and '.' for an empty one. The comma and the underscore reach into the bottom row, and the
// underscore fills its whole width, so it joins with its neighbour.
struct GlyphArt {
    char ch;
    const char* rows[8];
};

// Drawn by hand, seven pixels wide with a blank eighth column and a blank
// bottom row, so that letters set side by side in the text grid stay apart.
constexpr GlyphArt kGlyphArt[] = {
    {'A', {"..XXX...", ".XX.XX..", "XX...XX.", "XX...XX.", "XXXXXXX.", "XX...XX.", "XX...XX.", "........"}},
    {'B', {"XXXXXX..", "XX...XX.", "XX...XX.", "XXXXXX..", "XX...XX.", "XX...XX.", "XXXXXX..", "........"}},
    {'C', {"..XXXX..", ".XX..XX.", "XX......", "XX......", "XX......", ".XX..XX.", "..XXXX..", "........"}},
    {'D', {"XXXXX...", "XX..XX..", "XX...XX.", "XX...XX.", "XX...XX.", "XX..XX..", "XXXXX...", "........"}},
    {'E', {"XXXXXXX.", "XX......", "XX......", "XXXXXX..", "XX......", "XX......", "XXXXXXX.", "........"}},
    {'F', {"XXXXXXX.", "XX......", "XX......", "XXXXXX..", "XX......", "XX......", "XX......", "........"}},
    {'G', {"..XXXX..", ".XX..XX.", "XX......", "XX.XXXX.", "XX...XX.", ".XX..XX.", "..XXXXX.", "........"}},
    {'H', {"XX...XX.", "XX...XX.", "XX...XX.", "XXXXXXX.", "XX...XX.", "XX...XX.", "XX...XX.", "........"}},
    {'I', {"..XXXX..", "...XX...", "...XX...", "...XX...", "...XX...", "...XX...", "..XXXX..", "........"}},
    {'J', {"....XXX.", ".....XX.", ".....XX.", ".....XX.", "XX...XX.", "XX...XX.", ".XXXXX..", "........"}},
    {'K', {"XX...XX.", "XX..XX..", "XX.XX...", "XXXX....", "XX.XX...", "XX..XX..", "XX...XX.", "........"}},
    {'L', {"XX......", "XX......", "XX......", "XX......", "XX......", "XX......", "XXXXXXX.", "........"}},
    {'M', {"XX...XX.", "XXX.XXX.", "XXXXXXX.", "XX.X.XX.", "XX...XX.", "XX...XX.", "XX...XX.", "........"}},
    {'N', {"XX...XX.", "XXX..XX.", "XXXX.XX.", "XX.XXXX.", "XX..XXX.", "XX...XX.", "XX...XX.", "........"}},
    {'O', {"..XXX...", ".XX.XX..", "XX...XX.", "XX...XX.", "XX...XX.", ".XX.XX..", "..XXX...", "........"}},
    {'P', {"XXXXXX..", "XX...XX.", "XX...XX.", "XXXXXX..", "XX......", "XX......", "XX......", "........"}},
    {'Q', {"..XXX...", ".XX.XX..", "XX...XX.", "XX...XX.", "XX.X.XX.", ".XX.XX..", "..XX.XX.", "........"}},
    {'R', {"XXXXXX..", "XX...XX.", "XX...XX.", "XXXXXX..", "XX.XX...", "XX..XX..", "XX...XX.", "........"}},
    {'S', {".XXXXX..", "XX...XX.", "XX......", ".XXXXX..", ".....XX.", "XX...XX.", ".XXXXX..", "........"}},
    {'T', {"XXXXXX..", "..XX....", "..XX....", "..XX....", "..XX....", "..XX....", "..XX....", "........"}},
    {'U', {"XX...XX.", "XX...XX.", "XX...XX.", "XX...XX.", "XX...XX.", "XX...XX.", ".XXXXX..", "........"}},
    {'V', {"XX...XX.", "XX...XX.", "XX...XX.", "XX...XX.", ".XX.XX..", "..XXX...", "...X....", "........"}},
    {'W', {"XX...XX.", "XX...XX.", "XX...XX.", "XX.X.XX.", "XXXXXXX.", "XXX.XXX.", "XX...XX.", "........"}},
    {'X', {"XX...XX.", "XX...XX.", ".XX.XX..", "..XXX...", ".XX.XX..", "XX...XX.", "XX...XX.", "........"}},
    {'Y', {"XX..XX..", "XX..XX..", "XX..XX..", ".XXXX...", "..XX....", "..XX....", "..XX....", "........"}},
    {'Z', {"XXXXXXX.", ".....XX.", "....XX..", "...XX...", "..XX....", ".XX.....", "XXXXXXX.", "........"}},
    {'0', {".XXXXX..", "XX...XX.", "XX..XXX.", "XX.X.XX.", "XXX..XX.", "XX...XX.", ".XXXXX..", "........"}},
    {'1', {"...XX...", "..XXX...", ".XXXX...", "...XX...", "...XX...", "...XX...", ".XXXXXX.", "........"}},
    {'2', {".XXXXX..", "XX...XX.", ".....XX.", "...XXX..", ".XX.....", "XX......", "XXXXXXX.", "........"}},
    {'3', {".XXXXX..", "XX...XX.", ".....XX.", "..XXXX..", ".....XX.", "XX...XX.", ".XXXXX..", "........"}},
    {'4', {"....XX..", "...XXX..", "..XXXX..", ".XX.XX..", "XXXXXXX.", "....XX..", "....XX..", "........"}},
    {'5', {"XXXXXXX.", "XX......", "XXXXXX..", ".....XX.", ".....XX.", "XX...XX.", ".XXXXX..", "........"}},
    {'6', {"..XXXX..", ".XX.....", "XX......", "XXXXXX..", "XX...XX.", "XX...XX.", ".XXXXX..", "........"}},
    {'7', {"XXXXXXX.", ".....XX.", "....XX..", "...XX...", "..XX....", "..XX....", "..XX....", "........"}},
    {'8', {".XXXXX..", "XX...XX.", "XX...XX.", ".XXXXX..", "XX...XX.", "XX...XX.", ".XXXXX..", "........"}},
    {'9', {".XXXXX..", "XX...XX.", "XX...XX.", ".XXXXXX.", ".....XX.", "....XX..", ".XXXX...", "........"}},
    {'.', {"........", "........", "........", "........", "........", "..XX....", "..XX....", "........"}},
    {',', {"........", "........", "........", "........", "........", "..XX....", "..XX....", ".XX....."}},
    {':', {"........", "..XX....", "..XX....", "........", "..XX....", "..XX....", "........", "........"}},
    {';', {"........", "..XX....", "..XX....", "........", "..XX....", "..XX....", ".XX.....", "........"}},
    {'!', {"..XX....", "..XX....", "..XX....", "..XX....", "..XX....", "........", "..XX....", "........"}},
    {'?', {".XXXXX..", "XX...XX.", "....XX..", "...XX...", "...XX...", "........", "...XX...", "........"}},
    {'-', {"........", "........", "........", ".XXXXX..", "........", "........", "........", "........"}},
    {'+', {"........", "...XX...", "...XX...", ".XXXXXX.", "...XX...", "...XX...", "........", "........"}},
    {'=', {"........", "........", ".XXXXXX.", "........", ".XXXXXX.", "........", "........", "........"}},
    {'/', {".....XX.", "....XX..", "...XX...", "..XX....", ".XX.....", "XX......", "........", "........"}},
    {'(', {"....XX..", "...XX...", "..XX....", "..XX....", "..XX....", "...XX...", "....XX..", "........"}},
    {')', {"..XX....", "...XX...", "....XX..", "....XX..", "....XX..", "...XX...", "..XX....", "........"}},
    {'\'', {"...XX...", "...XX...", "..XX....", "........", "........", "........", "........", "........"}},
    {'*', {"........", ".X.X.X..", "..XXX...", "XXXXXXX.", "..XXX...", ".X.X.X..", "........", "........"}},
    {'~', {"........", "........", ".XXX..X.", "X...XX..", "........", "........", "........", "........"}},
    {'_', {"........", "........", "........", "........", "........", "........", "........", "XXXXXXXX"}},
};

// Runs over the whole table at compile time. BuildFont reads exactly eight characters from each
// row, so a shorter row would send it past the end of the string, and a slip such as a small 'x'
// would silently become an empty pixel. An entry with fewer than eight rows leaves null pointers,
// which cannot be measured in a constant expression, so that stops the build too.
constexpr bool ArtIsWellFormed() {
    for (const GlyphArt& art : kGlyphArt) {
        for (const char* row : art.rows) {
            const std::string_view text(row);
            if (text.size() != 8 || text.find_first_not_of(".X") != std::string_view::npos) {
                return false;
            }
        }
    }
    return true;
}
// Looks at the rows only, not at the characters: a second entry for the same character would
// compile, and the later one would win in BuildFont.
static_assert(ArtIsWellFormed(), "every glyph row is 8 characters of '.' and 'X'");

// Starts from a table of zeros, so characters that have no drawing keep eight empty rows.
std::array<Glyph, 128> BuildFont() {
    std::array<Glyph, 128> font{};
    for (const GlyphArt& art : kGlyphArt) {
        // The character itself is the index, so a new drawing must be for a code below 128; the
        // table has no room beyond that.
        Glyph& glyph = font[static_cast<unsigned char>(art.ch)];
        for (size_t r = 0; r < 8; ++r) {
            uint8_t bits = 0;
            for (int c = 0; c < 8; ++c) {
                if (art.rows[r][c] == 'X') {
                    // The leftmost column goes to the highest bit. The top row of 'A', "..XXX...",
                    // lights columns 2, 3 and 4: 0x20, 0x10 and 0x08, together 0x38. Its bar
                    // "XXXXXXX." gives 0xFE, the lowest bit being the blank eighth column. Code
                    // that draws the glyphs must test the bits in this order, or the letters come
                    // out mirrored.
                    bits = static_cast<uint8_t>(bits | (0x80 >> c));
                }
            }
            glyph[r] = bits;
        }
    }
    return font;
}

}  // namespace

// The reference points into storage that lasts until the program ends, so a caller may keep it and
// has nothing to free.
const Glyph& FontGlyph(char ch) {
    // Built once, on the first call; the language makes other threads wait until a static like
    // this one is ready.
    static const std::array<Glyph, 128> font = BuildFont();
    static const Glyph blank{};
    // The letters are drawn as capitals only, so small ones borrow them: 'g' is 103 - 97 + 65 =
    // 71, which is 'G'. Without this step small letters would find empty entries.
    if (ch >= 'a' && ch <= 'z') {
        ch = static_cast<char>(ch - 'a' + 'A');
    }
    // Where char is signed, a byte such as 0xC3 is negative; the cast makes it 195, which the
    // bound below can then turn away.
    const auto index = static_cast<unsigned char>(ch);
    // Two ways lead to a blank: '%' is inside the table but has no drawing, while bytes from 128
    // up are outside it. Text in UTF-8 is looked up byte by byte, so an accented letter of two
    // bytes gives two blanks.
    return index < font.size() ? font[index] : blank;
}

}  // namespace kx
