/*
 * Encodes a QImage as a single-frame GIF89a. Each pixel is mapped to an index in a fixed 256-entry
 * palette, and the indices are LZW-compressed from 8-bit roots into codes of 9 to 12 bits. The
 * header, palette, image descriptor and data are built in one string, which is written to the file
 * in a single call. CodeWriter packs the codes least significant bit first and cuts them into
 * length-prefixed sub-blocks.
 */
#include "workcenter/GifWriter.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

namespace corvane::host {

namespace {

constexpr int kCubeColours = 216;
constexpr int kGreys = 40;

// The palette: the colour cube first, then the grey ramp.
std::array<unsigned char, 768> Palette() {
    // 768 bytes hold 256 RGB triples: entries 0 to 215 are the cube and 216 to 255 the greys.
    std::array<unsigned char, 768> palette{};
    for (int i = 0; i < kCubeColours; ++i) {
        // Index i splits into red i/36, green i/6%6 and blue i%6, each level 0 to 5 scaled by 51
        // into 0 to 255; e.g. i = 41 gives (51, 0, 255).
        palette[static_cast<size_t>(i * 3)] = static_cast<unsigned char>(i / 36 * 51);
        palette[static_cast<size_t>(i * 3 + 1)] = static_cast<unsigned char>(i / 6 % 6 * 51);
        palette[static_cast<size_t>(i * 3 + 2)] = static_cast<unsigned char>(i % 6 * 51);
    }
    for (int i = 0; i < kGreys; ++i) {
        // Grey i rises from 0 to 255 in 39 equal steps; i = 39 gives 255.
        const auto level = static_cast<unsigned char>(i * 255 / (kGreys - 1));
        for (int c = 0; c < 3; ++c) {
            palette[static_cast<size_t>((kCubeColours + i) * 3 + c)] = level;
        }
    }
    return palette;
}

unsigned char PaletteIndex(QRgb pixel) {
    const int r = qRed(pixel);
    const int g = qGreen(pixel);
    const int b = qBlue(pixel);
    // A pixel whose channels differ by at most 12 takes the nearest grey by its average level;
    // e.g. (128, 130, 126) has level 128 and maps to 216 + (128*39+127)/255 = 236.
    if (std::max({r, g, b}) - std::min({r, g, b}) <= 12) {
        const int level = (r + g + b) / 3;
        return static_cast<unsigned char>(kCubeColours + (level * (kGreys - 1) + 127) / 255);
    }
    // Other pixels round each channel to the nearest cube level, with 0 to 25 giving 0 and 230 to
    // 255 giving 5; e.g. (255, 100, 0) gives 5*36 + 2*6 + 0 = 192.
    const auto step = [](int value) { return (value + 25) / 51; };
    return static_cast<unsigned char>(step(r) * 36 + step(g) * 6 + step(b));
}

// Codes of variable width, least significant bit first, cut into sub-blocks of at most 255 bytes.
class CodeWriter {
  public:
    void Put(int code, int width) {
        // New bits go above the m_count pending ones and whole bytes leave from the low end; fewer
        // than 8 bits stay pending between calls.
        m_bits |= static_cast<uint32_t>(code) << m_count;
        m_count += width;
        while (m_count >= 8) {
            Byte(static_cast<unsigned char>(m_bits & 0xFF));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    std::string Finish() {
        // Pending bits that do not fill a byte are zero-padded into one last byte; then the open
        // sub-block is flushed and a zero-length block ends the data.
        if (m_count > 0) {
            Byte(static_cast<unsigned char>(m_bits & 0xFF));
        }
        Flush();
        m_out += '\0';
        return m_out;
    }

  private:
    void Byte(unsigned char byte) {
        m_block += static_cast<char>(byte);
        // A block is flushed once it reaches 255 bytes, the most its one-byte length prefix can
        // state.
        if (m_block.size() == 255) {
            Flush();
        }
    }
    void Flush() {
        if (!m_block.empty()) {
            m_out += static_cast<char>(m_block.size());
            m_out += m_block;
            m_block.clear();
        }
    }
    uint32_t m_bits = 0;
    int m_count = 0;
    std::string m_block;
    std::string m_out;
};

std::string Compressed(const std::vector<unsigned char>& indices) {
    constexpr int kClear = 256;
    constexpr int kEnd = 257;
    CodeWriter writer;
    std::unordered_map<uint32_t, int> table;
    table.reserve(8192);
    int width = 9;
    int next = kEnd + 1;
    writer.Put(kClear, width);
    // An empty image has no prefix (-1), so only the clear and end codes are written.
    int prefix = indices.empty() ? -1 : indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
        // The key packs the prefix code above the next 8-bit index; prefixes stay below 4096, so
        // every key fits in 20 bits.
        const uint32_t key = static_cast<uint32_t>(prefix) << 8 | indices[i];
        if (const auto found = table.find(key); found != table.end()) {
            prefix = found->second;
            continue;
        }
        writer.Put(prefix, width);
        // The width grows to 10, 11 and 12 bits as next passes 512, 1024 and 2048.
        if (next < 4096) {
            table.emplace(key, next++);
            if (next > (1 << width) && width < 12) {
                ++width;
            }
        } else {
            // The table is full: start a new one.
            writer.Put(kClear, width);
            table.clear();
            width = 9;
            next = kEnd + 1;
        }
        // The index that ended the match starts the next string.
        prefix = indices[i];
    }
    if (prefix >= 0) {
        writer.Put(prefix, width);
    }
    writer.Put(kEnd, width);
    return writer.Finish();
}

// Writes a 16-bit value low byte first, the order of GIF's size fields.
void Word(std::string& out, int value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}

} // namespace

bool WriteGif(const QImage& image, const QString& path) {
    // Width and height must fit the header's 16-bit fields.
    if (image.isNull() || image.width() > 65535 || image.height() > 65535) {
        return false;
    }
    // RGB32 stores each pixel as one QRgb, so a scanline can be read as an array of them.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    std::vector<unsigned char> indices;
    indices.reserve(static_cast<size_t>(rgb.width()) * static_cast<size_t>(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            indices.push_back(PaletteIndex(line[x]));
        }
    }
    std::string out = "GIF89a";
    Word(out, rgb.width());
    Word(out, rgb.height());
    out += static_cast<char>(0xF7); // a global table of 256 colours of 8 bits
    out += '\0';                    // background colour
    out += '\0';                    // square pixels
    const auto palette = Palette();
    out.append(reinterpret_cast<const char*>(palette.data()), palette.size());
    // The image descriptor places the single frame at 0,0 with the full size.
    out += ',';
    Word(out, 0);
    Word(out, 0);
    Word(out, rgb.width());
    Word(out, rgb.height());
    out += '\0';   // no local table, not interlaced
    out += '\x08'; // codes start from 8-bit values
    out += Compressed(indices);
    out += ';';
    QFile file(path);
    // A failed open or a short write answers false.
    return file.open(QIODevice::WriteOnly) &&
           file.write(out.data(), static_cast<qint64>(out.size())) == static_cast<qint64>(out.size());
}

} // namespace corvane::host
