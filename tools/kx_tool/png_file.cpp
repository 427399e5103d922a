/*
 * Reads PNG files into PngPicture and makes colour-mapped PNGs in memory. Reading uses libpng's
 * row interface: ReadPng loads the whole file, DecodeRows runs the libpng calls over those bytes,
 * and ReadPng then turns the rows into RGBA pixels. A libpng error travels from OnError by longjmp
 * to DecodeRows, which returns false, and becomes a FatalError only after libpng's structures are
 * freed. Writing uses libpng's simplified interface, which reports failure by its return value
 * instead.
 */
#include "kx_tool/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "platform/files.h"
#include "state/errors.h"

namespace kx::tool {

namespace {

struct MemoryReader {
    const std::string* bytes = nullptr;
    size_t pos = 0;
};

// libpng expects exactly count bytes or an error, since a read function has no way to report a
// short read. png_error does not return, so the copy is reached only when the bytes are there.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->pos + count > reader->bytes->size()) {
        png_error(png, "the file ends too early");
    }
    std::memcpy(out, reader->bytes->data() + reader->pos, count);
    reader->pos += count;
}

// libpng leaves its errors by longjmp; the message is kept here so that
// the C++ side can throw once back out of the C calls.
struct ErrorSink {
    char message[200] = "";
};

void OnError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png));
    // Copies at most 199 characters; the last byte stays zero from the initialiser, so a longer
    // message is cut but still terminated.
    std::strncpy(sink->message, message, sizeof(sink->message) - 1);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Everything libpng does on a read happens in here, between setjmp and
// the return; only plain data lives in this frame, so the jump skips no
// destructor. The out-buffers are sized before any row is read.
bool DecodeRows(png_structp png, png_infop info, MemoryReader& reader, PngPicture& picture,
                std::vector<png_bytep>& rows, std::vector<uint8_t>& data) {
    // setjmp returns 0 when first called; a later libpng error comes back here with 1.
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    // Refused before the buffers are sized: at the limit of 16384 x 16384, four bytes a pixel
    // already take 1 GiB.
    if (width == 0 || height == 0 || width > 16384 || height > 16384) {
        png_error(png, "the picture is empty or too large");
    }
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.indexed = colourType == PNG_COLOR_TYPE_PALETTE;
    if (picture.indexed) {
        png_colorp plte = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &plte, &count);
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        png_color_16p unused = nullptr;
        if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
            png_get_tRNS(png, info, &alpha, &alphaCount, &unused);
        }
        // Filled to 256 entries whatever the file's palette holds, so that ReadPng can look up any
        // byte value without a range check.
        picture.colourMap.assign(256, Rgba{0, 0, 0, 255});
        for (int i = 0; i < count && i < 256; ++i) {
            // The transparency table may be shorter than the palette; the entries past its end are
            // opaque.
            const uint8_t a = i < alphaCount ? alpha[i] : 255;
            picture.colourMap[i] = Rgba{plte[i].red, plte[i].green, plte[i].blue, a};
        }
        png_set_packing(png);  // 1, 2 and 4-bit colour numbers to one byte each
    } else {
        // Together these bring greyscale, 16-bit and alpha-less pictures to four bytes a pixel,
        // red, green, blue, alpha, which ReadPng counts on when it steps by 4.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    // Has to follow the transformations above: only then does png_get_rowbytes give the size of
    // the converted rows rather than that of the rows in the file.
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    data.resize(rowBytes * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        // The pointers lead into data, which must not be resized from here on.
        rows[y] = data.data() + rowBytes * y;
    }
    png_read_image(png, rows.data());
    // Reads on to the end of the file, so one cut off after its pixels still counts as broken.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

PngPicture ReadPng(const std::string& file) {
    const std::string bytes = ReadWholeFile(file);
    // The length comes first, because png_sig_cmp reads 8 bytes.
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) {
        throw FatalError(file + ": not a PNG file");
    }
    ErrorSink sink;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Also covers a failed png, as info is then null too; png_destroy_read_struct accepts a null
    // png.
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw FatalError(file + ": out of memory reading the PNG file");
    }
    MemoryReader reader{&bytes, 0};
    PngPicture picture;
    std::vector<png_bytep> rows;
    std::vector<uint8_t> data;
    const bool ok = DecodeRows(png, info, reader, picture, rows, data);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        throw FatalError(file + ": broken PNG file: " + sink.message);
    }
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    picture.pixels.resize(count);
    if (picture.indexed) {
        // Packing left one byte per pixel, so the first count bytes are the colour numbers.
        picture.indices.assign(data.begin(), data.begin() + static_cast<long>(count));
        for (size_t k = 0; k < count; ++k) {
            picture.pixels[k] = picture.colourMap[picture.indices[k]];
        }
    } else {
        for (size_t k = 0; k < count; ++k) {
            std::memcpy(picture.pixels[k].data(), data.data() + k * 4, 4);
        }
    }
    return picture;
}

// Splits each byte into two hex digits: 255, 128, 0 gives "#ff8000", and with an alpha of 128
// "#ff8000 with alpha 128".
std::string ColourName(const Rgba& colour) {
    static const char* digits = "0123456789abcdef";
    std::string text = "#";
    for (int k = 0; k < 3; ++k) {
        text += digits[colour[k] >> 4];
        text += digits[colour[k] & 15];
    }
    if (colour[3] != 255) {
        text += " with alpha " + std::to_string(colour[3]);
    }
    return text;
}

// Expects width * height colour numbers in indices, row after row without gaps; the row stride of
// 0 tells libpng so.
std::string EncodeIndexedPng(int width, int height, const std::vector<uint8_t>& indices,
                             const std::array<Rgba, 256>& colourMap) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA_COLORMAP;
    image.colormap_entries = 256;
    png_alloc_size_t size = 0;
    // Without a buffer this call only works out the size; the second call then fills a string of
    // that size.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, indices.data(), 0, colourMap.data()) == 0) {
        throw FatalError(std::string("cannot make a PNG: ") + image.message);
    }
    std::string out(size, '\0');
    if (png_image_write_to_memory(&image, out.data(), &size, 0, indices.data(), 0, colourMap.data()) == 0) {
        throw FatalError(std::string("cannot make a PNG: ") + image.message);
    }
    out.resize(size);
    return out;
}

}  // namespace kx::tool
