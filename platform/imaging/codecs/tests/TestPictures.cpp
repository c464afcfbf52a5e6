/*
 * Builds the inputs for the codec tests: pictures computed pixel by pixel, and encoded files made
 * by driving libtiff, giflib, libjpeg and libpng directly. The TIFF and GIF builders write a
 * scratch file, close it and read it back, while the JPEG and PNG builders collect their bytes in
 * memory. With each library the order of calls matters: header fields come first, then the rows,
 * then the call that finishes the file, and only after that are the bytes complete.
 */
#include "platform/imaging/codecs/tests/TestPictures.h"

#include "tests/support/TestSupport.h"

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

namespace lumora::imaging::testing {

namespace {

// Packs the channels as 0xAARRGGBB, so argb(255, 0, 0) is 0xFFFF0000. Nothing is masked: a channel
// above 255 would spill into its neighbour.
std::uint32_t argb(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

std::filesystem::path scratchFile(const std::string& name)
{
    return lumora::testing::makeTempDir("pictures") / name;
}

} // namespace

Image gradientPicture(int width, int height)
{
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Dividing by the last index makes the final column and row reach exactly 255: at
            // width 300, x = 299 gives red 255 and x = 150 gives 127. The max(1, ...) keeps a
            // picture one pixel wide or high from dividing by zero.
            image.pixels[std::size_t(y) * width + x] = argb(x * 255 / std::max(1, width - 1),
                y * 255 / std::max(1, height - 1), (x + y) * 255 / std::max(1, width + height - 2));
        }
    }
    return image;
}

Image stripedPicture(int width, int height, std::initializer_list<std::uint32_t> colours)
{
    Image image;
    image.width = width;
    image.height = height;
    // An initializer_list has no indexing, hence the copy. The list must not be empty, because its
    // size is the divisor that picks the stripe: two colours over three columns give first,
    // second, first.
    std::vector<std::uint32_t> list(colours);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.pixels.push_back(list[std::size_t(x) % list.size()]);
    }
    return image;
}

// Compares whole ARGB values, so one colour at two different alphas counts twice.
std::set<std::uint32_t> distinctColours(const Image& image)
{
    return std::set<std::uint32_t>(image.pixels.begin(), image.pixels.end());
}

// A file that cannot be opened gives an empty vector, not an error.
ByteVector readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::filesystem::path& path, const ByteVector& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

ByteVector multiPageTiff(int pages, int width, int height)
{
    const std::filesystem::path path = scratchFile("pages.tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    for (int page = 0; page < pages; ++page) {
        // Each page loses one pixel both ways, so `pages` may not exceed the smaller side. Sizes
        // 10 x 8 with three pages give 10 x 8, 9 x 7 and 8 x 6, which lets a test tell the pages
        // apart by size as well as by colour.
        const int w = width - page, h = height - page;
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
        std::vector<std::uint8_t> row(std::size_t(w) * 3);
        for (int x = 0; x < w; ++x) {
            // Page 6 is the last whose colour fits a byte (240 and 15); from page 7 the values
            // wrap around.
            row[3 * x] = std::uint8_t(page * 40);
            row[3 * x + 1] = 0;
            row[3 * x + 2] = std::uint8_t(255 - page * 40);
        }
        for (int y = 0; y < h; ++y)
            TIFFWriteScanline(tiff, row.data(), y, 0);
        // Ends this page and starts an empty directory, which is why the tags are set again on
        // each turn of the loop.
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    return readBytes(path);
}

ByteVector tiffWithResolution(float x, float y, int unit)
{
    const std::filesystem::path path = scratchFile("resolution.tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, x);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, y);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, unit);
    // One byte per grey sample at width 4, so the array is exactly one scanline.
    std::uint8_t row[4] = { 0, 80, 160, 255 };
    for (int r = 0; r < 2; ++r)
        TIFFWriteScanline(tiff, row, r, 0);
    // Closing is what writes the directory with the resolution tags here, so the file can only be
    // read back afterwards.
    TIFFClose(tiff);
    return readBytes(path);
}

ByteVector multiFrameGif(int frames, int width, int height)
{
    const std::filesystem::path path = scratchFile("frames.gif");
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    GifColorType colours[4] = { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } };
    // giflib accepts only a power of two as the number of colours; four entries match the depth of
    // 2 bits given to the screen descriptor.
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // Must come before the screen descriptor, since the version is part of the signature written
    // there, and graphics control extensions belong to GIF89.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 2, 0, map);
    for (int frame = 0; frame < frames; ++frame) {
        GraphicsControlBlock control {};
        control.TransparentColor = frame == 0 ? 0 : NO_TRANSPARENT_COLOR;
        control.DelayTime = 10;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        // A graphics control extension applies to the image that follows it, so it is written
        // before that frame's descriptor.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        const int left = frame == 0 ? 1 : 0, top = frame == 0 ? 1 : 0;
        // The first frame reaches column 2 and row 2, so the screen has to be at least 3 x 3 to
        // contain it.
        const int w = frame == 0 ? 2 : width, h = frame == 0 ? 2 : height;
        EGifPutImageDesc(gif, left, top, w, h, false, nullptr);
        std::vector<GifPixelType> row(std::size_t(w), GifPixelType(frame == 0 ? 1 : 2));
        for (int y = 0; y < h; ++y)
            EGifPutLine(gif, row.data(), w);
    }
    EGifCloseFile(gif, &error);
    // giflib copied the map into its own structure, so this one is still ours to free.
    GifFreeMapObject(map);
    return readBytes(path);
}

ByteVector interlacedGif(int height)
{
    const std::filesystem::path path = scratchFile("interlaced.gif");
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    GifColorType colours[4] = { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } };
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifPutScreenDesc(gif, 1, height, 2, 0, map);
    EGifPutImageDesc(gif, 0, 0, 1, height, true, nullptr);
    // An interlaced frame stores every 8th row from 0, every 8th from 4, every 4th from
    // 2, then every 2nd from 1.
    const int start[] = { 0, 4, 2, 1 }, step[] = { 8, 8, 4, 2 };
    // giflib stores lines in the order it is given them; the interlace flag only tells the reader.
    // At height 10 the rows go out as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = start[pass]; y < height; y += step[pass]) {
            // The colour follows the row on screen, not the order of storage, so a reader that
            // fails to put the rows back in order shows wrong colours.
            GifPixelType pixel = GifPixelType(y % 4);
            EGifPutLine(gif, &pixel, 1);
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return readBytes(path);
}

ByteVector progressiveJpeg(int width, int height)
{
    const Image picture = gradientPicture(width, height);
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer makes libjpeg allocate and grow the memory itself. The final
    // address and size are known only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Builds the progressive scan script from the components that jpeg_set_defaults has set up, so
    // it cannot come earlier.
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(std::size_t(width) * 3);
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = picture.pixel(x, int(info.next_scanline));
            row[3 * x] = std::uint8_t(p >> 16);
            row[3 * x + 1] = std::uint8_t(p >> 8);
            row[3 * x + 2] = std::uint8_t(p);
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    ByteVector out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // Destroying the compressor does not release the output buffer, which belongs to the caller.
    std::free(buffer);
    return out;
}

namespace {

// libpng calls this many times for one file, and each piece is appended to the vector that pngFrom
// registered as the io pointer.
void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<ByteVector*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered, so there is nothing to flush. With a null function libpng would use its own
// flush, which takes the io pointer for a FILE*.
void pngFlush(png_structp)
{ }

} // namespace

ByteVector pngFrom(const PngRecipe& recipe)
{
    ByteVector out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A header that libpng rejects, such as a depth the colour type does not allow, jumps back
    // here and gives an empty vector.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, recipe.width, recipe.height, recipe.bitDepth, recipe.colourType,
        recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Takes whole RGB triples only; one or two bytes left over at the end are ignored.
    for (std::size_t i = 0; i + 2 < recipe.palette.size(); i += 3)
        palette.push_back({ recipe.palette[i], recipe.palette[i + 1], recipe.palette[i + 2] });
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!recipe.paletteAlpha.empty())
        png_set_tRNS(
            png, info, recipe.paletteAlpha.data(), int(recipe.paletteAlpha.size()), nullptr);
    // Zero is a valid transparent grey (black), so only a negative value means none.
    if (recipe.greyTransparent >= 0) {
        png_color_16 grey {};
        grey.gray = png_uint_16(recipe.greyTransparent);
        png_set_tRNS(png, info, nullptr, 0, &grey);
    }
    png_write_info(png, info);
    // The row length comes from the recipe: 8 bytes over 2 rows are 4 bytes a row. It must equal
    // the packed row size for the width, depth and colour type, because libpng reads that many
    // bytes from each pointer.
    const std::size_t rowBytes = recipe.rows.size() / std::size_t(recipe.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < recipe.height; ++y)
        rows.push_back(const_cast<png_bytep>(recipe.rows.data() + std::size_t(y) * rowBytes));
    // Takes full rows even for an interlaced file and makes the Adam7 passes itself.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

ByteVector adobeCmykJpeg(
    int width, int height, std::uint8_t c, std::uint8_t m, std::uint8_t y, std::uint8_t k)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    // The highest quality keeps the quantisation loss small, so the decoded inks stay close to
    // those asked for.
    jpeg_set_quality(&info, 100, TRUE);
    info.write_Adobe_marker = TRUE;
    jpeg_start_compress(&info, TRUE);
    // Adobe's convention: 255 is no ink.
    std::vector<std::uint8_t> row;
    // All rows are alike, so one is built and written repeatedly. Full ink, 255, is stored as 0.
    for (int x = 0; x < width; ++x) {
        for (std::uint8_t v : { c, m, y, k })
            row.push_back(std::uint8_t(255 - v));
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    ByteVector out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

} // namespace lumora::imaging::testing
