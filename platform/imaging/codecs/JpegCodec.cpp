/*
 * Reads, decodes and writes JPEG pictures in memory through libjpeg. A small marker parser finds
 * size, depth and resolution without starting libjpeg; a decode runs it first, so the size limits
 * are checked before a decompressor exists. Decoding then has two phases on one job object: the
 * first reads the header and fixes the output size, the caller allocates pixels to match, and the
 * second fills them. Encoding is a single phase fed row by row. libjpeg reports errors by longjmp,
 * so the phase functions hold only plain locals, while vectors and clean-up objects belong to
 * their callers.
 */
#include "platform/imaging/codecs/JpegCodec.h"

#include "platform/imaging/codecs/ExifResolution.h"
#include "platform/imaging/codecs/Palette.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jerror.h>
#include <jpeglib.h>

namespace lumora::imaging {

namespace {

// JPEG (ITU T.81): markers FF xx; every marker but SOI, EOI, RSTn and TEM carries a
// big-endian length that counts itself. SOFn: precision u8, height u16, width u16,
// components u8. APP0 "JFIF\0": version u16, density unit u8 (1 inch, 2 cm), x and y
// density u16. APP1 "Exif\0\0": a TIFF structure (see ExifResolution.h).
constexpr std::uint8_t kSoi = 0xD8;
constexpr std::uint8_t kEoi = 0xD9;
constexpr std::uint8_t kSos = 0xDA;

bool isFrameMarker(std::uint8_t marker)
{
    // 0xC4, 0xC8 and 0xCC lie inside the SOF range but introduce Huffman tables, a reserved
    // extension and arithmetic conditioning, so reading a size from them would give nonsense.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// A progressive file may hold any number of scans, each a pass over the whole picture;
// real files have at most a few dozen.
constexpr int kMaxScans = 500;

// Everything libjpeg touches between a setjmp and its error exits lives here, in plain
// storage owned by the caller, so that a longjmp skips no C++ destructor.
struct JpegJob {
    // Valid only while the function that called setjmp is still running, so each phase function
    // must set it again before its first libjpeg call.
    jmp_buf jump;
    jpeg_error_mgr errors;
    jpeg_source_mgr source;
    jpeg_progress_mgr progress;
    Bytes input;
    bool ranOut = false;
    char message[JMSG_LENGTH_MAX + 64] = {};
};

// libjpeg requires that error_exit does not return. The text is copied into the job because this
// stack frame is gone after the jump; the phase function then returns false and its caller reads
// the message.
void onError(j_common_ptr info)
{
    auto* job = static_cast<JpegJob*>(info->client_data);
    char text[JMSG_LENGTH_MAX] = {};
    info->err->format_message(info, text);
    std::snprintf(job->message, sizeof job->message, "%s", text);
    longjmp(job->jump, 1);
}

// Warnings (stray bytes between markers, a bad code) leave a viewable picture; a file
// that runs out is caught by the source below instead.
void onMessage(j_common_ptr, int)
{ }

// libjpeg calls this while it absorbs the scans of a progressive file and while rows are read, so
// the limit takes effect in the middle of a long call. Scan 500 is still accepted; scan 501 ends
// the decode with its own message.
void onProgress(j_common_ptr info)
{
    auto* job = static_cast<JpegJob*>(info->client_data);
    if (!info->is_decompressor)
        return;
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxScans) {
        std::snprintf(job->message, sizeof job->message, "JPEG with more than %d scans", kMaxScans);
        longjmp(job->jump, 1);
    }
}

void initSource(j_decompress_ptr)
{ }

// Called only when the bytes ran out: marks the file cut short and hands libjpeg an end
// marker so that it stops.
boolean fillInput(j_decompress_ptr info)
{
    static const JOCTET endOfImage[2] = { 0xFF, kEoi };
    auto* job = static_cast<JpegJob*>(info->client_data);
    job->ranOut = true;
    info->src->next_input_byte = endOfImage;
    info->src->bytes_in_buffer = 2;
    return TRUE;
}

// The count may exceed what is left, in which case the skip runs on through the substitute end
// markers. With 10 to skip and 4 left, 6 remain, then 4, then 2 after refills of 2 bytes; the last
// 2 are consumed and ranOut is set. A count of zero or less does nothing.
void skipInput(j_decompress_ptr info, long count)
{
    jpeg_source_mgr* source = info->src;
    while (count > long(source->bytes_in_buffer)) {
        count -= long(source->bytes_in_buffer);
        fillInput(info);
    }
    if (count > 0) {
        source->next_input_byte += count;
        source->bytes_in_buffer -= std::size_t(count);
    }
}

void termSource(j_decompress_ptr)
{ }

// jpeg_std_error fills in every handler, so the overrides must follow it; its default error_exit
// would end the process. client_data is stored as a JpegJob pointer, the same type the callbacks
// cast it back to.
void attachErrors(JpegJob& job, j_common_ptr info)
{
    info->err = jpeg_std_error(&job.errors);
    job.errors.error_exit = onError;
    job.errors.emit_message = onMessage;
    info->client_data = &job;
}

struct DecodeJob : JpegJob {
    jpeg_decompress_struct info {};
    bool created = false;
    int scaleDenominator = 1;
    SizeHint hint;
    bool cmyk = false;
    std::uint32_t* pixels = nullptr; // width * height, provided between the two phases
    std::uint8_t* cmykRow = nullptr; // width * 4 bytes, when cmyk
};

// Sides are rounded up as libjpeg does. For 4000 x 3000 with a hint of 800 x 600, 1/8 gives 500 x
// 375, too small, and 1/4 gives 1000 x 750, so the result is 4. A side hinted as zero or less sets
// no constraint, and a hint larger than the picture is cut to its size, which leads to 1.
int chooseScale(const DecodeJob& job)
{
    // The largest reduction that keeps each side at least the hinted size.
    if (job.hint.width <= 0 && job.hint.height <= 0)
        return 1;
    const std::uint64_t w = job.info.image_width, h = job.info.image_height;
    const std::uint64_t wantW = std::min<std::uint64_t>(w, std::max(job.hint.width, 1));
    const std::uint64_t wantH = std::min<std::uint64_t>(h, std::max(job.hint.height, 1));
    for (int denominator : { 8, 4, 2 }) {
        if ((w + denominator - 1) / denominator >= wantW
            && (h + denominator - 1) / denominator >= wantH)
            return denominator;
    }
    return 1;
}

bool runReadHeader(DecodeJob& job)
{
    if (setjmp(job.jump))
        return false;
    // Must precede jpeg_create_decompress, which can itself fail through error_exit. Creation
    // clears the rest of the struct but keeps err and client_data, so the source and progress
    // hooks are attached only afterwards.
    attachErrors(job, reinterpret_cast<j_common_ptr>(&job.info));
    jpeg_create_decompress(&job.info);
    job.created = true;
    job.source.init_source = initSource;
    job.source.fill_input_buffer = fillInput;
    job.source.skip_input_data = skipInput;
    job.source.resync_to_restart = jpeg_resync_to_restart;
    job.source.term_source = termSource;
    job.source.next_input_byte = job.input.data();
    job.source.bytes_in_buffer = job.input.size();
    job.info.src = &job.source;
    job.progress.progress_monitor = onProgress;
    job.info.progress = &job.progress;
    jpeg_read_header(&job.info, TRUE);
    // libjpeg converts YCCK to CMYK but neither of them to RGB, so both are taken as CMYK and
    // turned into pixels here.
    job.cmyk = job.info.jpeg_color_space == JCS_CMYK || job.info.jpeg_color_space == JCS_YCCK;
    // Chosen so that the four bytes, read as one native 32-bit value, have alpha in the top byte
    // and blue in the lowest; rows can then be decoded straight into the pixel array.
    job.info.out_color_space = job.cmyk              ? JCS_CMYK
        : std::endian::native == std::endian::little ? JCS_EXT_BGRA
                                                     : JCS_EXT_ARGB;
    job.info.scale_num = 1;
    job.info.scale_denom = job.scaleDenominator = chooseScale(job);
    // Makes output_width and output_height known before decompression starts, so that the caller
    // can size its buffers between the phases.
    jpeg_calc_output_dimensions(&job.info);
    return true;
}

void cmykToPixels(const DecodeJob& job, std::uint32_t* out)
{
    // Adobe's writers store CMYK inverted (0 is full ink); others store it plain.
    const bool inverted = job.info.saw_Adobe_marker;
    const std::uint8_t* in = job.cmykRow;
    for (JDIMENSION x = 0; x < job.info.output_width; ++x, in += 4) {
        std::uint32_t c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        // At this point 255 means no ink, so each product is the light left by one ink and black.
        // Plain C 0, M 255, Y 255, K 0 becomes 255, 0, 0, 255 and gives pure red.
        out[x] = packPixel(c * k / 255, m * k / 255, y * k / 255);
    }
}

bool runDecode(DecodeJob& job)
{
    // Armed again because the jump target set in runReadHeader died when that function returned.
    if (setjmp(job.jump))
        return false;
    jpeg_start_decompress(&job.info);
    while (job.info.output_scanline < job.info.output_height) {
        std::uint32_t* row
            = job.pixels + std::size_t(job.info.output_scanline) * job.info.output_width;
        JSAMPROW target = job.cmyk ? job.cmykRow : reinterpret_cast<JSAMPROW>(row);
        // Without progress the loop would never end. Leaving early is still reported:
        // jpeg_finish_decompress raises an error when rows are missing, which comes back through
        // the setjmp above as false.
        if (jpeg_read_scanlines(&job.info, &target, 1) != 1)
            break;
        if (job.cmyk)
            cmykToPixels(job, row);
    }
    // Reads on to the end marker, so a file that lacks only that marker also sets ranOut.
    jpeg_finish_decompress(&job.info);
    return true;
}

struct EncodeJob : JpegJob {
    jpeg_compress_struct info {};
    bool created = false;
    const Image* image = nullptr;
    bool grey = false;
    std::uint8_t* row = nullptr; // width * 3 bytes
    unsigned char* output = nullptr; // malloc'ed by libjpeg
    unsigned long outputSize = 0;
};

void fillEncodeRow(const EncodeJob& job, int y)
{
    const Image& image = *job.image;
    const std::uint32_t* in = image.pixels.data() + std::size_t(y) * image.width;
    std::uint8_t* out = job.row;
    for (int x = 0; x < image.width; ++x) {
        // JPEG has no alpha, so translucent pixels are blended onto white first.
        std::uint32_t p = flattenOnWhite(in[x]);
        // The grey weights add up to 1000, so white stays 255 and the result fits a byte; pure red
        // gives 299 * 255 / 1000 = 76.
        if (job.grey) {
            *out++ = std::uint8_t((299 * redOf(p) + 587 * greenOf(p) + 114 * blueOf(p)) / 1000);
        } else {
            *out++ = redOf(p);
            *out++ = greenOf(p);
            *out++ = blueOf(p);
        }
    }
}

bool runEncode(EncodeJob& job)
{
    if (setjmp(job.jump))
        return false;
    attachErrors(job, reinterpret_cast<j_common_ptr>(&job.info));
    jpeg_create_compress(&job.info);
    job.created = true;
    jpeg_mem_dest(&job.info, &job.output, &job.outputSize);
    job.info.image_width = JDIMENSION(job.image->width);
    job.info.image_height = JDIMENSION(job.image->height);
    job.info.input_components = job.grey ? 1 : 3;
    job.info.in_color_space = job.grey ? JCS_GRAYSCALE : JCS_RGB;
    // Derives its settings from in_color_space, which must be set before it. It also resets the
    // density fields, so those are written after it.
    jpeg_set_defaults(&job.info);
    jpeg_set_quality(&job.info, 90, TRUE);
    job.info.density_unit = 1;
    // An unknown resolution, zero or less, is written as 96; larger values are capped at 65535
    // because the field has 16 bits.
    job.info.X_density
        = UINT16(std::clamp(job.image->source.xDpi > 0 ? job.image->source.xDpi : 96, 1, 65535));
    job.info.Y_density
        = UINT16(std::clamp(job.image->source.yDpi > 0 ? job.image->source.yDpi : 96, 1, 65535));
    jpeg_start_compress(&job.info, TRUE);
    while (job.info.next_scanline < job.info.image_height) {
        fillEncodeRow(job, int(job.info.next_scanline));
        JSAMPROW row = job.row;
        jpeg_write_scanlines(&job.info, &row, 1);
    }
    jpeg_finish_compress(&job.info);
    return true;
}

// Finds the frame header and the resolution; stops at the frame header or the first scan.
Result<ImageHeader> parseMarkers(Bytes bytes)
{
    ByteReader in(bytes, 2);
    ImageHeader header;
    header.format = ImageFormat::Jpeg;
    header.pageCount = 1;
    bool jfifDensity = false;
    std::optional<Resolution> exif;
    for (;;) {
        std::uint8_t byte = in.u8();
        if (!in.ok())
            return truncatedError("JPEG cut short before its frame header");
        if (byte != 0xFF)
            continue; // stray bytes between segments, as some writers leave
        std::uint8_t marker = in.u8();
        // Extra 0xFF bytes may pad a marker, so FF FF C0 is read as marker C0.
        while (marker == 0xFF && in.ok())
            marker = in.u8();
        if (!in.ok())
            return truncatedError("JPEG cut short before its frame header");
        // These markers stand alone; reading a length after them would swallow the start of the
        // next segment.
        if (marker == kSoi || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == kEoi || marker == kSos)
            return corruptError("JPEG without a frame header");
        const std::uint16_t length = in.u16be();
        if (length < 2)
            return corruptError("JPEG segment with length " + std::to_string(length));
        // The length includes its own two bytes, so a length of 16 leaves a payload of 14. The
        // check above keeps this subtraction from going negative.
        Bytes segment = in.take(length - 2);
        if (!in.ok())
            return truncatedError("JPEG cut short in a segment");
        ByteReader body(segment);
        if (isFrameMarker(marker)) {
            const int precision = body.u8();
            header.height = body.u16be();
            header.width = body.u16be();
            const int components = body.u8();
            if (!body.ok() || header.width == 0 || header.height == 0 || components == 0)
                return corruptError("JPEG frame header without a size");
            header.bitsPerPixel = components * precision;
            break;
        }
        // Twelve bytes reach exactly to the end of the y density: 5 of identifier, 2 of version, 1
        // of unit and 2 for each density. Comparing 5 bytes includes the terminating zero.
        if (marker == 0xE0 && segment.size() >= 12 && std::memcmp(segment.data(), "JFIF", 5) == 0) {
            body.skip(7);
            const int unit = body.u8();
            const int x = body.u16be();
            const int y = body.u16be();
            if ((unit == 1 || unit == 2) && x > 0 && y > 0) {
                // Translates the JFIF unit to TIFF numbering, where 2 is inch and 3 is centimetre.
                header.xDpi = dpiFromResolution(x, unit == 2 ? 3 : 2);
                header.yDpi = dpiFromResolution(y, unit == 2 ? 3 : 2);
                jfifDensity = true;
            }
        } else if (marker == 0xE1 && segment.size() > 6
            && std::memcmp(segment.data(), "Exif\0\0", 6) == 0) {
            exif = readExifResolution(segment.subspan(6));
        }
    }
    // Decided after the loop so that a usable JFIF density wins whichever segment comes first. A
    // JFIF segment without a real unit does not block the Exif values.
    if (!jfifDensity && exif) {
        header.xDpi = exif->xDpi;
        header.yDpi = exif->yDpi;
    }
    return header;
}

} // namespace

bool sniffJpeg(Bytes bytes)
{
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == kSoi && bytes[2] == 0xFF;
}

Result<ImageHeader> readJpegHeader(Bytes bytes)
{
    return parseMarkers(bytes);
}

Result<Image> decodeJpeg(
    Bytes bytes, const DecodeLimits& limits, const std::optional<SizeHint>& hint)
{
    Result<ImageHeader> header = parseMarkers(bytes);
    if (!header)
        return header.error();
    if (Status size = checkPictureSize(header->width, header->height, limits); !size)
        return size.error();

    auto job = std::make_unique<DecodeJob>();
    job->input = bytes;
    if (hint)
        job->hint = *hint;
    // Declared after the job, so it runs before the job's memory is released, on every return
    // path.
    struct Destroy {
        DecodeJob& job;
        ~Destroy()
        {
            if (job.created)
                jpeg_destroy_decompress(&job.info);
        }
    } destroy { *job };

    if (!runReadHeader(*job))
        return corruptError(std::string("JPEG: ") + job->message);
    // The limits were checked against the parser's size, while the buffers below follow libjpeg's;
    // the two must agree for that check to count.
    if (job->info.image_width != JDIMENSION(header->width)
        || job->info.image_height != JDIMENSION(header->height))
        return corruptError("JPEG with two frame headers of different sizes");
    Image image;
    image.width = int(job->info.output_width);
    image.height = int(job->info.output_height);
    // Keeps the full-size dimensions from the file even when the pixels were decoded at a reduced
    // scale.
    image.source = *header;
    image.pixels.resize(std::size_t(image.width) * image.height);
    std::vector<std::uint8_t> cmykRow(job->cmyk ? std::size_t(image.width) * 4 : 0);
    job->pixels = image.pixels.data();
    job->cmykRow = cmykRow.data();
    if (!runDecode(*job))
        return corruptError(std::string("JPEG: ") + job->message);
    // A file that ran out can still decode without an error, since libjpeg was handed an end
    // marker, so the flag is tested separately.
    if (job->ranOut)
        return corruptError("JPEG cut short");
    return image;
}

Result<ByteVector> encodeJpeg(const Image& image, int bits)
{
    auto job = std::make_unique<EncodeJob>();
    job->image = &image;
    // Only a depth of 8 selects greyscale; other values give three-channel colour.
    job->grey = bits == 8;
    std::vector<std::uint8_t> row(std::size_t(image.width) * 3);
    job->row = row.data();
    struct Destroy {
        EncodeJob& job;
        ~Destroy()
        {
            if (job.created)
                jpeg_destroy_compress(&job.info);
            std::free(job.output);
        }
    } destroy { *job };

    // libjpeg refuses sides above 65500, a little under what the 16-bit size fields could hold.
    if (image.width > 65500 || image.height > 65500)
        return tooLargeError("picture too large for a JPEG file");
    if (!runEncode(*job))
        return Error { EIO, std::string("cannot write JPEG: ") + job->message };
    return ByteVector(job->output, job->output + job->outputSize);
}

} // namespace lumora::imaging
