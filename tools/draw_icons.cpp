// draw_icons: draws the programs' Windows icons and writes them as .ico
// files, the ones packaging/windows/icons holds and the resources embed:
//
//   draw_icons FOLDER    writes FOLDER/unmint.ico, remint.ico, sb7_to_srec.ico, srec_to_sb7.ico
//
// Each is a chip, its pins at both sides, with an arrow on it in the
// program's own colour and direction: unmint's down (the data out of the
// chip), remint's up (back into it), the converters' right and left; a
// light rim keeps the dark chip apart from a dark background. Every size
// is drawn from the same shapes, 4 x 4 samples to a pixel: 16, 32 and 48
// pixels as 32-bit pixels with alpha and the mask older Windows versions
// read, 256 pixels (large icons, high DPI) as a PNG, as Windows takes that
// size, its image data in stored deflate blocks so that no compressor is
// needed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Colour {
    std::uint8_t red, green, blue;
};

enum class Direction { down, up, right, left };

struct Icon {
    const char *program;
    Direction direction;
    Colour arrow;
};

const Icon icons[] = {
    {"unmint", Direction::down, {0x3C, 0xB4, 0x4A}},
    {"remint", Direction::up, {0xF0, 0x8C, 0x1E}},
    {"sb7_to_srec", Direction::right, {0x3A, 0x8E, 0xE6}},
    {"srec_to_sb7", Direction::left, {0xA0, 0x5A, 0xDC}},
};

constexpr int sizes[] = {16, 32, 48, 256};
// From this size on, an image is a PNG.
constexpr int png_from = 256;
constexpr int samples = 4; // a side

const Colour body = {0x2E, 0x3A, 0x46};
const Colour pin = {0x8A, 0x94, 0x9E};
const Colour rim = {0xE4, 0xEA, 0xF0};

bool in_rounded_box(double x, double y, double left, double top, double right, double bottom, double radius) {
    if (x < left || x > right || y < top || y > bottom) return false;
    const double cx = x < left + radius ? left + radius : x > right - radius ? right - radius : x;
    const double cy = y < top + radius ? top + radius : y > bottom - radius ? bottom - radius : y;
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// A downward arrow in the unit square; the other directions turn the point
// into its frame first.
bool on_arrow(double x, double y, Direction direction) {
    double u = x, v = y;
    switch (direction) {
    case Direction::down: break;
    case Direction::up: v = 1 - y; break;
    case Direction::right: u = y, v = x; break;
    case Direction::left: u = y, v = 1 - x; break;
    }
    if (u >= 0.43 && u <= 0.57 && v >= 0.27 && v <= 0.52) return true;
    // The head: from its base at v = 0.50, 0.36 wide, to its tip at 0.75.
    if (v < 0.50 || v > 0.75) return false;
    const double half = 0.18 * (0.75 - v) / 0.25;
    return u >= 0.5 - half && u <= 0.5 + half;
}

// What covers one sample point, the topmost first; none leaves it clear.
const Colour *colour_at(double x, double y, const Icon &icon) {
    if (in_rounded_box(x, y, 0.18, 0.14, 0.82, 0.86, 0.07))
        return on_arrow(x, y, icon.direction) ? &icon.arrow : &body;
    if (in_rounded_box(x, y, 0.145, 0.105, 0.855, 0.895, 0.105)) return &rim;
    for (const double centre : {0.27, 0.42, 0.58, 0.73})
        if (y >= centre - 0.04 && y <= centre + 0.04 && ((x >= 0.06 && x < 0.18) || (x > 0.82 && x <= 0.94)))
            return &pin;
    return nullptr;
}

void put_u16(std::vector<std::uint8_t> &out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(std::vector<std::uint8_t> &out, std::uint32_t value) {
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

void put_u32_big_endian(std::vector<std::uint8_t> &out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The pixels from the top row down, each as red, green, blue, alpha.
std::vector<std::uint8_t> drawn(const Icon &icon, int size) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column) {
            unsigned red = 0, green = 0, blue = 0, covered = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const double x = (column + (sx + 0.5) / samples) / size;
                    const double y = (row + (sy + 0.5) / samples) / size;
                    if (const Colour *colour = colour_at(x, y, icon)) {
                        red += colour->red;
                        green += colour->green;
                        blue += colour->blue;
                        ++covered;
                    }
                }
            std::uint8_t *pixel = &pixels[(static_cast<std::size_t>(row) * size + column) * 4];
            if (covered > 0) {
                pixel[0] = static_cast<std::uint8_t>((red + covered / 2) / covered);
                pixel[1] = static_cast<std::uint8_t>((green + covered / 2) / covered);
                pixel[2] = static_cast<std::uint8_t>((blue + covered / 2) / covered);
                pixel[3] = static_cast<std::uint8_t>((covered * 255 + samples * samples / 2) / (samples * samples));
            }
        }
    return pixels;
}

// One image of an .ico: a bitmap header of twice its height (the colour
// rows, then the mask's), the rows from the bottom up as blue, green, red,
// alpha, then the mask, a bit a pixel, set where the pixel is clear, each
// row filled to 32 bits.
std::vector<std::uint8_t> bitmap(const Icon &icon, int size) {
    const std::vector<std::uint8_t> top_down = drawn(icon, size);
    std::vector<std::uint8_t> pixels(top_down.size());
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column) {
            const std::uint8_t *from = &top_down[(static_cast<std::size_t>(row) * size + column) * 4];
            std::uint8_t *to = &pixels[(static_cast<std::size_t>(size - 1 - row) * size + column) * 4];
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = from[3];
        }
    const int mask_row = (size + 31) / 32 * 4;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(mask_row) * size);
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column)
            if (pixels[(static_cast<std::size_t>(row) * size + column) * 4 + 3] == 0)
                mask[static_cast<std::size_t>(row) * mask_row + column / 8] |= 0x80 >> (column % 8);

    std::vector<std::uint8_t> out;
    put_u32(out, 40);
    put_u32(out, static_cast<std::uint32_t>(size));
    put_u32(out, static_cast<std::uint32_t>(size * 2));
    put_u16(out, 1);  // planes
    put_u16(out, 32); // bits a pixel
    put_u32(out, 0);  // no compression
    put_u32(out, static_cast<std::uint32_t>(pixels.size() + mask.size()));
    for (int i = 0; i < 4; ++i) put_u32(out, 0); // resolution and palette: none
    out.insert(out.end(), pixels.begin(), pixels.end());
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

std::uint32_t crc32(const std::uint8_t *bytes, std::size_t length) {
    static const std::vector<std::uint32_t> table = [] {
        std::vector<std::uint32_t> made(256);
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            made[n] = c;
        }
        return made;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) c = table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// A PNG chunk: its length, type and data, and the CRC of type and data.
void put_chunk(std::vector<std::uint8_t> &out, const char (&type)[5], const std::vector<std::uint8_t> &data) {
    put_u32_big_endian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typed_from = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_u32_big_endian(out, crc32(out.data() + typed_from, out.size() - typed_from));
}

// `raw` as a zlib stream of stored deflate blocks, each of at most 65535
// bytes, then its Adler-32.
std::vector<std::uint8_t> stored_zlib(const std::vector<std::uint8_t> &raw) {
    std::vector<std::uint8_t> out = {0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t length = std::min<std::size_t>(raw.size() - at, 0xFFFF);
        out.push_back(at + length == raw.size() ? 1 : 0);
        put_u16(out, static_cast<unsigned>(length));
        put_u16(out, static_cast<unsigned>(~length & 0xFFFF));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                   raw.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put_u32_big_endian(out, b << 16 | a);
    return out;
}

// One image as a PNG: 8-bit red, green, blue and alpha, each row after a
// filter byte of 0.
std::vector<std::uint8_t> png(const Icon &icon, int size) {
    const std::vector<std::uint8_t> pixels = drawn(icon, size);
    std::vector<std::uint8_t> raw;
    const std::size_t row_bytes = static_cast<std::size_t>(size) * 4;
    for (int row = 0; row < size; ++row) {
        raw.push_back(0);
        raw.insert(raw.end(), pixels.begin() + static_cast<std::ptrdiff_t>(row * row_bytes),
                   pixels.begin() + static_cast<std::ptrdiff_t>((row + 1) * row_bytes));
    }
    std::vector<std::uint8_t> header;
    put_u32_big_endian(header, static_cast<std::uint32_t>(size));
    put_u32_big_endian(header, static_cast<std::uint32_t>(size));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    put_chunk(out, "IHDR", header);
    put_chunk(out, "IDAT", stored_zlib(raw));
    put_chunk(out, "IEND", {});
    return out;
}

// The icon directory, an entry for each size (256 written as 0), then the
// images.
std::vector<std::uint8_t> ico_file(const Icon &icon) {
    std::vector<std::vector<std::uint8_t>> images;
    for (const int size : sizes) images.push_back(size >= png_from ? png(icon, size) : bitmap(icon, size));
    std::vector<std::uint8_t> out;
    put_u16(out, 0);
    put_u16(out, 1); // an icon
    put_u16(out, static_cast<unsigned>(images.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        out.push_back(static_cast<std::uint8_t>(sizes[i] & 0xFF));
        out.push_back(static_cast<std::uint8_t>(sizes[i] & 0xFF));
        out.push_back(0); // no palette
        out.push_back(0);
        put_u16(out, 1);
        put_u16(out, 32);
        put_u32(out, static_cast<std::uint32_t>(images[i].size()));
        put_u32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto &image : images) out.insert(out.end(), image.begin(), image.end());
    return out;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_icons FOLDER\n");
        return 1;
    }
    for (const Icon &icon : icons) {
        const std::string path = std::string(argv[1]) + "/" + icon.program + ".ico";
        const std::vector<std::uint8_t> bytes = ico_file(icon);
        std::FILE *out = std::fopen(path.c_str(), "wb");
        if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
