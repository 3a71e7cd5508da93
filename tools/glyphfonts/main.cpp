// Writes the glyph font files of the test patterns into a program folder, drawn from DejaVu Sans Mono
// Bold: colour-name labels with their numbers, white-channel labels, signed scale numbers, small digits
// and three sizes of text, each in one-bit and two-bit form. A dot is one bit (two bits, both set, in
// the two-bit text files); every cell is centred and stored bottom line first, because line i of a
// glyph goes to nozzle i and the nozzles count up the printed picture. A label's number stands against
// the name to its right instead, so that the label reads as one word and keeps clear of what is printed
// to its left.
//
//   glyphfonts <folder> [--font <ttf>] [--sheet <png>]
//
// --sheet also writes a picture of every cell of every file. Runs without a display
// (QT_QPA_PLATFORM=offscreen).

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

// One file: its name, the size of its cells (bytes x lines), the text of each cell (empty: blank), the
// bits of one dot and the cells drawn against their right edge rather than centred.
struct FontFile {
    std::string name;
    std::vector<std::pair<int, int>> sizes; // per cell: width in bytes, height in lines
    std::vector<QString> texts;
    int dotBits = 1;
    std::vector<bool> toTheRight; // per cell; none listed: all centred
};

// The largest pixel size at which every text fits its cell with a dot to spare on each side.
int FittingPixelSize(const QFont& base, const FontFile& file) {
    for (int px = 64; px >= 4; --px) {
        QFont font = base;
        font.setPixelSize(px);
        const QFontMetrics metrics(font);
        bool fits = true;
        for (std::size_t i = 0; i < file.texts.size() && fits; ++i) {
            if (file.texts[i].isEmpty())
                continue;
            const QRect box = metrics.tightBoundingRect(file.texts[i]);
            const int width = file.sizes[i].first * 8 / file.dotBits;
            fits = box.width() <= width - 2 && box.height() <= file.sizes[i].second - 2;
        }
        if (fits)
            return px;
    }
    return 4;
}

// The dots of one cell: width x height, top line first; its ink centred, or one dot from the right edge.
QImage DrawCell(const QFont& font, const QString& text, int width, int height, bool toTheRight) {
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(255);
    if (text.isEmpty())
        return image;
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QRect box = QFontMetrics(font).tightBoundingRect(text);
    const int x = (toTheRight ? width - 1 - box.width() : (width - box.width()) / 2) - box.left();
    const int y = (height - box.height()) / 2 - box.top();
    painter.drawText(x, y, text);
    return image;
}

// The cell's bytes: lines bottom first, dots most significant bit first.
std::vector<std::uint8_t> CellBytes(const QImage& dots, int widthBytes, int dotBits) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(widthBytes) * dots.height(), 0);
    for (int line = 0; line < dots.height(); ++line) {
        const int y = dots.height() - 1 - line;
        for (int x = 0; x < dots.width(); ++x) {
            if (qGray(dots.pixel(x, y)) >= 128)
                continue;
            for (int b = 0; b < dotBits; ++b) {
                const int bit = x * dotBits + b;
                bytes[static_cast<std::size_t>(line * widthBytes + bit / 8)] |=
                    static_cast<std::uint8_t>(0x80 >> (bit % 8));
            }
        }
    }
    return bytes;
}

std::vector<FontFile> Files() {
    std::vector<FontFile> files;
    // Colour names by cell: 12 to 14 name nothing the layouts use.
    const QString names[16] = {"K", "C", "M", "Y", "Lc", "Lm", "W", "B",
                               "G", "R", "O", "V", "?",  "?",  "?", "Br"};
    struct Size {
        const char* suffix;
        int numberPart, namePart, numberCell;
    } sizes[] = {{"H", 10, 20, 15}, {"L", 6, 10, 10}, {"M", 4, 7, 7}, {"S", 3, 5, 5}};
    for (const Size& s : sizes) {
        FontFile label{std::string("ZiMoC") + s.suffix + ".bin", {}, {}, 1, {}};
        for (const QString& name : names) {
            label.sizes.push_back({s.namePart, 32});
            label.texts.push_back(name);
        }
        label.toTheRight.assign(16, false);
        for (int n = 0; n < 100; ++n) {
            label.sizes.push_back({s.numberPart, 32});
            label.texts.push_back(QString::number(n));
            label.toTheRight.push_back(true);
        }
        FontFile white{std::string("ZiMoW") + s.suffix + ".bin", {}, {}, 1, {}};
        for (int k = 0; k < 16; ++k) {
            white.sizes.push_back({s.namePart, 32});
            white.texts.push_back(k == 0 ? QString() : QString("W%1").arg(k));
        }
        FontFile numbers{std::string("DiGi") + s.suffix + ".bin", {}, {}, 1, {}};
        for (int v = -20; v <= 20; ++v) {
            numbers.sizes.push_back({s.numberCell, 20});
            numbers.texts.push_back(v > 0 ? QString("+%1").arg(v) : QString::number(v));
        }
        files.push_back(std::move(label));
        files.push_back(std::move(white));
        files.push_back(std::move(numbers));
    }
    FontFile digits{"DiGiSS.bin", {}, {}, 1, {}};
    for (int d = 0; d < 10; ++d) {
        digits.sizes.push_back({2, 12});
        digits.texts.push_back(QString::number(d));
    }
    files.push_back(std::move(digits));
    struct Text {
        const char* name;
        int width, height, bits;
    } texts[] = {{"ZimoASC3220.bin", 4, 20, 1},  {"ZimoASC4828.bin", 6, 28, 1},
                 {"ZimoASC6432.bin", 8, 32, 1},  {"ZimoASC6420.bin", 8, 20, 2},
                 {"ZimoASC9628.bin", 12, 28, 2}, {"ZimoASC12832.bin", 16, 32, 2}};
    for (const Text& t : texts) {
        FontFile file{t.name, {}, {}, t.bits, {}};
        // Codes 32 to 127; the last (DEL) stays blank.
        for (int c = 32; c <= 127; ++c) {
            file.sizes.push_back({t.width, t.height});
            file.texts.push_back(c == 32 || c == 127 ? QString() : QString(QChar(c)));
        }
        files.push_back(std::move(file));
    }
    return files;
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder;
    std::string fontPath = kDefaultFont;
    std::string sheetPath;
    constexpr const char* kUsage = "usage: glyphfonts <folder> [--font <ttf>] [--sheet <png>]\n";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--font" && i + 1 < argc)
            fontPath = argv[++i];
        else if (arg == "--sheet" && i + 1 < argc)
            sheetPath = argv[++i];
        else if (folder.empty() && arg.rfind("--", 0) != 0)
            folder = arg;
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (folder.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(fontPath));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || families.isEmpty()) {
        std::fprintf(stderr, "glyphfonts: cannot load the font %s\n", fontPath.c_str());
        return 1;
    }
    QFont base(families.front());
    base.setBold(true);
    base.setStyleStrategy(QFont::NoAntialias);
    base.setHintingPreference(QFont::PreferFullHinting);

    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The sheet: each file's cells left to right from a new line, wrapped at kSheetWidth.
    constexpr int kSheetWidth = 1600;
    struct Placed {
        QImage cell;
        int x, y;
    };
    std::vector<Placed> sheet;
    int sheetY = 0;
    for (const FontFile& file : Files()) {
        QFont font = base;
        font.setPixelSize(FittingPixelSize(base, file));
        std::ofstream out(folder / file.name, std::ios::binary | std::ios::trunc);
        if (!out) {
            std::fprintf(stderr, "glyphfonts: cannot write %s\n", (folder / file.name).string().c_str());
            return 1;
        }
        int x = 0, lineHeight = 0;
        for (std::size_t i = 0; i < file.texts.size(); ++i) {
            const auto [widthBytes, height] = file.sizes[i];
            const bool toTheRight = i < file.toTheRight.size() && file.toTheRight[i];
            const QImage dots =
                DrawCell(font, file.texts[i], widthBytes * 8 / file.dotBits, height, toTheRight);
            const auto bytes = CellBytes(dots, widthBytes, file.dotBits);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            if (x > 0 && x + dots.width() > kSheetWidth) {
                sheetY += lineHeight + 1;
                x = 0;
                lineHeight = 0;
            }
            sheet.push_back({dots, x, sheetY});
            x += dots.width() + 1;
            lineHeight = std::max(lineHeight, dots.height());
        }
        sheetY += lineHeight + 4;
        if (!out) {
            std::fprintf(stderr, "glyphfonts: cannot write %s\n", (folder / file.name).string().c_str());
            return 1;
        }
    }
    if (!sheetPath.empty()) {
        QImage picture(kSheetWidth, std::max(sheetY, 1), QImage::Format_RGB32);
        picture.fill(QColor(200, 200, 200));
        QPainter painter(&picture);
        for (const Placed& p : sheet)
            painter.drawImage(p.x, p.y, p.cell);
        painter.end();
        if (!picture.save(QString::fromStdString(sheetPath))) {
            std::fprintf(stderr, "glyphfonts: cannot write %s\n", sheetPath.c_str());
            return 1;
        }
    }
    return 0;
}
