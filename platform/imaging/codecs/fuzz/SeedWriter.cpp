// Writes the fuzzers' seed corpus: small files of every kind, from our own writers at
// every depth and, for what they never write (RLE, bit fields, progressive and CMYK JPEG,
// interlaced and 16-bit PNG, pages and frames, tiles), from the libraries or by hand.
//
//   codec-seed-writer <folder>     makes <folder>/{bmp,png,jpeg,gif,tiff,header}/

#include "platform/imaging/codecs/ImageCodecs.h"

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

using namespace lumora::imaging;
using lumora::Result;
using ByteVector = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Fills a folder with small picture files that differ in format, depth, size and layout. main sets
// g_root before the writers run, because save and the scratch files build their paths on it. A
// writer makes a file in memory, or in a scratch file that load reads back, and hands the bytes to
// save. The bytes come from encode on a picture made by picture, from arrays laid out by hand, or
// straight from libjpeg, libtiff, giflib and libpng.
fs::path g_root;

// Writes the same bytes under the format's own folder and under header, so that the header fuzzer
// starts from these files too. The folders are made on demand, and a file of the same name is
// replaced.
void save(const std::string& folder, const std::string& name, const ByteVector& bytes)
{
    for (const std::string& where : { folder, std::string("header") }) {
        fs::create_directories(g_root / where);
        std::ofstream out(g_root / where / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}

ByteVector load(const fs::path& path)
{
    // Stream buffer iterators copy raw bytes without skipping white space; a file that can't be
    // opened gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds a pattern whose channels follow different rules, so swapped channels or axes change the
// picture. The two resolutions differ for the same reason.
Image picture(int width, int height, bool alpha)
{
    Image image;
    image.width = width;
    image.height = height;
    image.source.xDpi = 72;
    image.source.yDpi = 144;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t a = alpha ? std::uint32_t((x * 60 + y * 20) % 256) : 255;
            // Packs a pixel as 0xAARRGGBB. With alpha, x = 1 and y = 2 give a = 60 + 40 = 100, red
            // 40, green 60 and blue (1 ^ 2) * 16 = 48, which is 0x64283C30.
            image.pixels.push_back(a << 24 | std::uint32_t(x * 40 % 256) << 16
                | std::uint32_t(y * 30 % 256) << 8 | std::uint32_t((x ^ y) * 16 % 256));
        }
    }
    return image;
}

void writeOwn()
{
    const struct {
        const char* folder;
        ImageFormat format;
        std::vector<int> depths;
    } formats[] = {
        { "bmp", ImageFormat::Bmp, { 1, 4, 8, 16, 24, 32 } },
        { "png", ImageFormat::Png, { 1, 2, 4, 8, 24, 32 } },
        { "tiff", ImageFormat::Tiff, { 1, 4, 8, 24, 32 } },
        { "gif", ImageFormat::Gif, { 1, 2, 4, 8 } },
        { "jpeg", ImageFormat::Jpeg, { 8, 24 } },
    };
    for (const auto& f : formats) {
        for (int depth : f.depths) {
            // Widths 9 and 33 lie one past a multiple of 8 and of 32, so a 1-bit row ends in a
            // byte, or in a 4-byte BMP unit, that holds a single pixel.
            for (auto [w, h] : { std::pair { 1, 1 }, std::pair { 9, 5 }, std::pair { 33, 17 } }) {
                // The picture has varying alpha at every depth, so encode also has to deal with it
                // where the depth has no room for it. A combination that encode refuses is left
                // out of the corpus.
                Result<ByteVector> bytes = encode(picture(w, h, true), f.format, depth);
                if (bytes)
                    save(f.folder,
                        "own-" + std::to_string(depth) + "-" + std::to_string(w) + "x"
                            + std::to_string(h),
                        *bytes);
            }
        }
    }
}

void writeBmpByHand()
{
    // RLE8 4 x 2 and RLE4 4 x 2 with a move, 16-bit 5-6-5 bit fields, a core header.
    const ByteVector palette = { 0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0 };
    // Assembles a BMP with a 40-byte info header. extra is what stands between header and pixels:
    // a palette, the bit field masks or nothing.
    auto info = [&](int width, int height, int bits, int compression, int colours,
                    const ByteVector& extra, const ByteVector& pixels) {
        ByteVector b = { 'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0 };
        // File header and info header take 14 + 40 = 54 bytes. The 16-byte palette moves the
        // pixels to 70.
        const std::uint32_t offset = std::uint32_t(54 + extra.size());
        for (int i = 0; i < 4; ++i)
            b.push_back(std::uint8_t(offset >> (8 * i)));
        // Appends the low n bytes of v, lowest first, as BMP stores its numbers.
        auto put = [&b](std::uint32_t v, int n) {
            for (int i = 0; i < n; ++i)
                b.push_back(std::uint8_t(v >> (8 * i)));
        };
        put(40, 4);
        put(std::uint32_t(width), 4);
        // A negative height marks rows stored from the top down. The cast keeps its two's
        // complement bits, so -2 is written as 0xFFFFFFFE.
        put(std::uint32_t(height), 4);
        put(1, 2);
        put(std::uint32_t(bits), 2);
        put(std::uint32_t(compression), 4);
        put(std::uint32_t(pixels.size()), 4);
        // 2835 pixels per metre is about 72 dpi.
        put(2835, 4);
        put(2835, 4);
        put(std::uint32_t(colours), 4);
        put(0, 4);
        b.insert(b.end(), extra.begin(), extra.end());
        b.insert(b.end(), pixels.begin(), pixels.end());
        return b;
    };
    // The first row is a run of four pixels of colour 1, closed by 0, 0. The second is 0, 3 with
    // the literal pixels 0, 1, 2 and a padding byte that keeps the data on an even length, then a
    // run of one pixel of colour 2; 0, 1 ends the picture.
    save("bmp", "rle8", info(4, 2, 8, 1, 4, palette, { 4, 1, 0, 0, 0, 3, 0, 1, 2, 0, 1, 2, 0, 1 }));
    // Byte 0x12 with count 4 alternates the two nibbles: 1, 2, 1, 2. In the second row 0, 2, 2, 0
    // moves two pixels right and none up, so those two pixels get no value from the file before
    // the run of colour 3.
    save("bmp", "rle4", info(4, 2, 4, 2, 4, palette, { 4, 0x12, 0, 0, 0, 2, 2, 0, 2, 0x33, 0, 1 }));
    // The masks are 0xF800, 0x07E0 and 0x001F, and the three pixels each fill one of them. Two
    // zero bytes pad the 6-byte row to 8.
    save("bmp", "bitfields565",
        info(3, 1, 16, 3, 0, { 0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0 },
            { 0, 0xF8, 0xE0, 0x07, 0x1F, 0, 0, 0 }));
    // One red pixel above a green one, each padded to a 4-byte row.
    save("bmp", "topdown", info(1, -2, 24, 0, 0, {}, { 0, 0, 255, 0, 0, 255, 0, 0 }));
    // The core header has 12 bytes and 16-bit sizes, so the pixels start at 14 + 12 = 26. The one
    // pixel is blue.
    save("bmp", "core",
        { 'B', 'M', 32, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 1, 0, 1, 0, 1, 0, 24, 0, 255,
            0, 0, 0, 0, 0 });
}

void writeJpegKinds()
{
    const struct {
        const char* name;
        J_COLOR_SPACE space;
        int components;
        bool progressive;
    } kinds[] = {
        { "progressive", JCS_RGB, 3, true },
        { "grey", JCS_GRAYSCALE, 1, false },
        { "cmyk", JCS_CMYK, 4, false },
        { "progressive-grey", JCS_GRAYSCALE, 1, true },
    };
    for (const auto& kind : kinds) {
        jpeg_compress_struct info {};
        jpeg_error_mgr errors {};
        // The error handler must be in place before jpeg_create_compress, which may already report
        // through it. The standard one prints the message and exits the process.
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &buffer, &size);
        // Neither 19 nor 11 is a multiple of 8, so the blocks at the right and bottom edges are
        // only partly covered by the picture.
        info.image_width = 19;
        info.image_height = 11;
        info.input_components = kind.components;
        info.in_color_space = kind.space;
        // Picks its defaults from in_color_space, so that must be set first. It also resets the
        // scan script and the restart interval, so both are changed only after it.
        jpeg_set_defaults(&info);
        if (kind.progressive)
            jpeg_simple_progression(&info);
        // One restart marker interval per MCU, the shortest there is, puts restart markers
        // throughout the scan data.
        info.restart_interval = 1;
        jpeg_start_compress(&info, TRUE);
        std::vector<std::uint8_t> row(19 * kind.components);
        // jpeg_write_scanlines advances next_scanline, which both ends the loop and shifts the
        // pattern by 7 from row to row.
        while (info.next_scanline < info.image_height) {
            for (std::size_t i = 0; i < row.size(); ++i)
                row[i] = std::uint8_t(i * 13 + info.next_scanline * 7);
            JSAMPROW pointer = row.data();
            jpeg_write_scanlines(&info, &pointer, 1);
        }
        // Flushes the last data; buffer and size are final only after this call. The library
        // allocated the buffer with malloc but leaves it to the caller, hence the free below.
        jpeg_finish_compress(&info);
        save("jpeg", kind.name, ByteVector(buffer, buffer + size));
        jpeg_destroy_compress(&info);
        std::free(buffer);
    }
}

// Kind 0 has three PackBits pages of RGB rows, kind 1 a tile for each colour plane, and kind 2
// rows of 16-bit grey where zero means white.
void writeTiffKinds()
{
    const fs::path path = g_root / "scratch.tif";
    for (int kind = 0; kind < 3; ++kind) {
        TIFF* tiff = TIFFOpen(path.c_str(), "w");
        for (int page = 0; page < (kind == 0 ? 3 : 1); ++page) {
            TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 16);
            TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 16);
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, kind == 2 ? 16 : 8);
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, kind == 2 ? 1 : 3);
            TIFFSetField(
                tiff, TIFFTAG_PHOTOMETRIC, kind == 2 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
            TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                kind == 1 ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
            TIFFSetField(tiff, TIFFTAG_COMPRESSION,
                kind == 0 ? COMPRESSION_PACKBITS : COMPRESSION_ADOBE_DEFLATE);
            // 50 pixels per centimetre is 127 dpi, so a reader has to convert the unit.
            TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 50.0f);
            TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 50.0f);
            TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
            if (kind == 1) {
                TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
                TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
                std::vector<std::uint8_t> tile(16 * 16, 99);
                // One 16 x 16 tile covers the picture. With separate planes each sample has its
                // own tile of one byte per pixel, so three writes complete the page.
                for (int sample = 0; sample < 3; ++sample)
                    TIFFWriteTile(tiff, tile.data(), 0, 0, 0, std::uint16_t(sample));
            } else {
                const int samples = kind == 2 ? 1 : 3, bytes = kind == 2 ? 2 : 1;
                // A row has 16 * 3 * 1 = 48 bytes for kind 0 and 16 * 1 * 2 = 32 for kind 2. The
                // fill value 0, 50 or 100 tells the pages apart.
                std::vector<std::uint8_t> row(
                    std::size_t(16 * samples * bytes), std::uint8_t(page * 50));
                for (int y = 0; y < 16; ++y)
                    TIFFWriteScanline(tiff, row.data(), std::uint32_t(y), 0);
            }
            // Ends the page and starts an empty directory, which is why the tags are set again for
            // every page.
            TIFFWriteDirectory(tiff);
        }
        // Closing flushes the file, so it has to come before load.
        TIFFClose(tiff);
        save("tiff", kind == 0 ? "pages" : kind == 1 ? "tiled-planar" : "grey16-white", load(path));
    }
    fs::remove(path);
}

void writeGifKinds()
{
    const fs::path path = g_root / "scratch.gif";
    int error = 0;
    // false lets giflib overwrite a scratch file that is already there.
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    GifColorType colours[4] = { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } };
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // Selects GIF89a, the version with graphics control extensions. It must precede
    // EGifPutScreenDesc, which writes the signature.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, 8, 6, 2, 0, map);
    for (int frame = 0; frame < 3; ++frame) {
        GraphicsControlBlock control {};
        control.TransparentColor = frame == 0 ? 0 : NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        // A graphics control block applies to the image that follows it, so it goes out before the
        // image descriptor.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        // Frame n starts at (n, n) and reaches the screen's bottom right corner: 8 x 6, 7 x 5,
        // then 6 x 4. Frame 1 is interlaced and frame 2 brings a colour table of its own. All
        // lines of a frame are equal, so interlacing needs no reordering here.
        EGifPutImageDesc(
            gif, frame, frame, 8 - frame, 6 - frame, frame == 1, frame == 2 ? map : nullptr);
        std::vector<GifPixelType> row(std::size_t(8 - frame), GifPixelType(frame + 1));
        for (int y = 0; y < 6 - frame; ++y)
            EGifPutLine(gif, row.data(), 8 - frame);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    save("gif", "frames", load(path));
    fs::remove(path);
}

// libpng calls this many times with pieces of the file, and the vector registered by
// png_set_write_fn collects them in order.
void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<ByteVector*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void writePngKinds()
{
    const struct {
        const char* name;
        int colourType, depth, channels;
        bool interlaced;
    } kinds[] = {
        { "grey16-interlaced", PNG_COLOR_TYPE_GRAY, 16, 1, true },
        { "grey2", PNG_COLOR_TYPE_GRAY, 2, 1, false },
        { "grey-alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2, false },
        { "rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, 4, true },
    };
    for (const auto& kind : kinds) {
        ByteVector out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng reports an error by jumping back here; that kind is then dropped and the loop
        // goes on with the next.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            continue;
        }
        png_set_write_fn(png, &out, pngWrite, nullptr);
        png_set_IHDR(png, info, 13, 7, kind.depth, kind.colourType,
            kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
            PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_pHYs(png, info, 3780, 3780, PNG_RESOLUTION_METER);
        png_set_gAMA(png, info, 0.45455);
        png_write_info(png, info);
        // Rounds the bits of a row up to whole bytes: 13 pixels of 2-bit grey are 26 bits and take
        // 4 bytes, 13 pixels of 16-bit RGBA take 104.
        const std::size_t rowBytes = (std::size_t(13) * kind.depth * kind.channels + 7) / 8;
        std::vector<std::uint8_t> data(rowBytes * 7);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = std::uint8_t(i * 29);
        std::vector<png_bytep> rows;
        for (int y = 0; y < 7; ++y)
            rows.push_back(data.data() + std::size_t(y) * rowBytes);
        // Handles the interlacing passes itself. Adam7 goes over the picture several times, so all
        // rows must stay in memory until this returns.
        png_write_image(png, rows.data());
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        save("png", kind.name, out);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: codec-seed-writer <folder>\n");
        return 2;
    }
    g_root = argv[1];
    fs::create_directories(g_root);
    writeOwn();
    writeBmpByHand();
    writeJpegKinds();
    writeTiffKinds();
    writeGifKinds();
    writePngKinds();
    return 0;
}
