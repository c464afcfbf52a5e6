#include "platform/imaging/codecs/ExifResolution.h"

namespace lumora::imaging {

namespace {

// TIFF 6.0 layout: "II" (little endian) or "MM" (big endian), 42, offset of the first
// directory; a directory is a u16 count of 12-byte entries: tag u16, type u16, count u32,
// value or offset u32. RATIONAL (type 5) is two u32 at the offset; SHORT (3) sits in the
// first two bytes of the value field.
constexpr std::uint16_t kXResolution = 0x011A;
constexpr std::uint16_t kYResolution = 0x011B;
constexpr std::uint16_t kResolutionUnit = 0x0128;
constexpr std::uint16_t kRational = 5;
constexpr std::uint16_t kShort = 3;

class TiffReader {
public:
    TiffReader(Bytes bytes, bool bigEndian)
        : m_in(bytes)
        , m_bigEndian(bigEndian)
    { }
    ByteReader& in() { return m_in; }
    std::uint16_t u16() { return m_bigEndian ? m_in.u16be() : m_in.u16le(); }
    std::uint32_t u32() { return m_bigEndian ? m_in.u32be() : m_in.u32le(); }

private:
    ByteReader m_in;
    bool m_bigEndian;
};

double readRational(Bytes bytes, bool bigEndian, std::uint32_t offset)
{
    TiffReader at(bytes, bigEndian);
    at.in().seek(offset);
    const double numerator = at.u32();
    const double denominator = at.u32();
    return at.in().ok() && denominator > 0 ? numerator / denominator : 0;
}

} // namespace

std::optional<Resolution> readExifResolution(Bytes tiff)
{
    if (tiff.size() < 8 || tiff[0] != tiff[1] || (tiff[0] != 'I' && tiff[0] != 'M'))
        return std::nullopt;
    const bool bigEndian = tiff[0] == 'M';
    TiffReader reader(tiff, bigEndian);
    reader.in().skip(2);
    if (reader.u16() != 42)
        return std::nullopt;
    reader.in().seek(reader.u32());
    const int entries = reader.u16();
    double x = 0, y = 0;
    int unit = 2;
    for (int i = 0; i < entries && reader.in().ok(); ++i) {
        const std::uint16_t tag = reader.u16();
        const std::uint16_t type = reader.u16();
        reader.u32();
        const std::size_t valueAt = reader.in().offset();
        const std::uint32_t value = reader.u32();
        if ((tag == kXResolution || tag == kYResolution) && type == kRational)
            (tag == kXResolution ? x : y) = readRational(tiff, bigEndian, value);
        else if (tag == kResolutionUnit && type == kShort) {
            TiffReader at(tiff, bigEndian);
            at.in().seek(valueAt);
            unit = at.u16();
        }
    }
    const int xDpi = dpiFromResolution(x, unit);
    const int yDpi = dpiFromResolution(y, unit);
    if (unit < 2 || unit > 3 || xDpi == 0 || yDpi == 0)
        return std::nullopt;
    return Resolution { xDpi, yDpi };
}

} // namespace lumora::imaging
