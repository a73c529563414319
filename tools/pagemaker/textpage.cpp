// Readable pages drawn with QPainter, pixel conversions and the synthetic patterns of the
// benchmarks.
#include "tools/pagemaker/pagemaker.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/runtimefolderwarning.h"

namespace pagemaker {
namespace {

// True when fonts can be used: a QGuiApplication exists, or none exists and one is created
// here (offscreen unless the caller chose a platform).
bool ensureGuiApplication() {
    // An existing application that isn't a QGuiApplication can't be replaced, so fonts are
    // reported unavailable.
    if (QCoreApplication::instance() != nullptr) {
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // QGuiApplication keeps references to argc and argv, so both are static and outlive this call.
    static int argc = 1;
    static char name[] = "pagemaker";
    static char* argv[] = {name, nullptr};
    // The application stays to the end of the process, and so does the filter.
    static const RuntimeFolderWarningFilter* quiet = new RuntimeFolderWarningFilter;
    // These statics are created only on the first call that gets this far.
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    Q_UNUSED(quiet);
    return application != nullptr;
}

// A small deterministic generator, so that a seed always gives the same page.
class Random {
  public:
    // Seed 0 starts from the nonzero offset, since a xorshift state of zero would stay zero
    // forever.
    explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Returns 0 to limit - 1 as the remainder of the next value. limit must be positive.
    int below(int limit) { return static_cast<int>(next() % static_cast<std::uint32_t>(limit)); }

  private:
    std::uint32_t state_;
};

// Rounded pixel count for a length: 210 mm at 300 dpi is 210 * 300 / 25.4 = 2480.3, giving 2480.
int millimetres(double mm, int dpi) {
    return static_cast<int>(std::lround(mm * dpi / 25.4));
}

}  // namespace

// A dpi of zero or less gives 0. At 300 dpi an A4 page is 2480 by 3508 pixels.
int a4Width(int dpi) {
    return dpi > 0 ? millimetres(210, dpi) : 0;
}
int a4Height(int dpi) {
    return dpi > 0 ? millimetres(297, dpi) : 0;
}

QImage renderTextPage(const QString& title, const QStringList& lines, int dpi, QColor accent) {
    // Outside the dpi range the parser also enforces, or when the image can't be allocated, the
    // result is a null image.
    if (dpi < 10 || dpi > 1200) {
        return {};
    }
    QImage page(a4Width(dpi), a4Height(dpi), QImage::Format_RGB888);
    if (page.isNull()) {
        return {};
    }
    page.fill(Qt::white);
    const bool fonts = ensureGuiApplication();
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    const int margin = millimetres(20, dpi);
    const int width = page.width() - 2 * margin;
    // Draws an accent band 8 mm tall across the top, then a frame inset by half the margin with a
    // pen of dpi / 100 pixels (at least 1).
    painter.fillRect(0, 0, page.width(), millimetres(8, dpi), accent);
    painter.setPen(QPen(Qt::black, std::max(1, dpi / 100)));
    painter.drawRect(margin / 2, margin / 2, page.width() - margin, page.height() - margin);

    const int titleSize = millimetres(9, dpi);
    const int textSize = millimetres(4.2, dpi);
    int y = margin + millimetres(10, dpi);
    if (fonts) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(titleSize);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(accent);
        // The title box is two title sizes tall and wraps. Each body line below gets its own box,
        // twice the text size tall, with no wrapping.
        painter.drawText(QRect(margin, y, width, titleSize * 2), Qt::AlignLeft | Qt::TextWordWrap,
                         title);
        y += titleSize * 2 + textSize;
        font.setPixelSize(textSize);
        font.setBold(false);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (const QString& line : lines) {
            painter.drawText(QRect(margin, y, width, textSize * 2), Qt::AlignLeft, line);
            y += textSize * 2;
        }
    } else {
        // No fonts without a GUI application: grey bars stand where the text would be.
        painter.fillRect(margin, y, width * 2 / 3, titleSize, accent);
        y += titleSize * 2 + textSize;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Bar length follows the line's length, capped at 80 characters: a 40-character line
            // fills half the width.
            const int length = static_cast<int>(std::min<qsizetype>(lines[i].size(), 80));
            painter.fillRect(margin, y, width * length / 80, textSize, Qt::darkGray);
            y += textSize * 2;
        }
    }
    painter.end();
    return page;
}

RgbImage toRgb(const QImage& image) {
    RgbImage out;
    if (image.isNull()) {
        return out;
    }
    // Rows are copied one by one because QImage scanlines may be padded past width * 3 bytes.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    out.width = rgb.width();
    out.height = rgb.height();
    const auto stride = static_cast<std::size_t>(out.width) * 3;
    out.pixels.resize(stride * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y) {
        std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * stride, rgb.constScanLine(y),
                    stride);
    }
    return out;
}

BitonalImage toBitonal(const QImage& image, int threshold) {
    if (image.isNull()) {
        return {};
    }
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    BitonalImage out(grey.width(), grey.height());
    for (int y = 0; y < out.height; ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < out.width; ++x) {
            // Only pixels darker than the threshold are set black.
            if (row[x] < threshold) {
                out.setBlack(x, y);
            }
        }
    }
    return out;
}

RgbImage texturedPattern(int width, int height, std::uint32_t seed) {
    RgbImage out;
    if (width <= 0 || height <= 0) {
        return out;
    }
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    Random random(seed);
    std::uint8_t* p = out.pixels.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The same noise of -6 to 6 goes into all three channels. Red varies with x shifted by
            // the seed, green with y, and blue forms diagonal stripes 24 pixels wide that cycle
            // through 200 levels.
            const int noise = random.below(13) - 6;
            const int r = 128 + static_cast<int>(90 * std::sin((x + seed) * 0.004)) + noise;
            const int g = 128 + static_cast<int>(90 * std::cos(y * 0.003)) + noise;
            const int b = (x + y) / 24 % 200 + noise;
            *p++ = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
            *p++ = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
            *p++ = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
        }
    }
    return out;
}

BitonalImage textLikePattern(int width, int height, std::uint32_t seed) {
    BitonalImage out(width, height);
    if (!out.valid()) {
        return out;
    }
    Random random(seed);
    // Lines start height / 12 from the top and stop before height / 12 from the bottom, with width
    // / 10 margins. At 300 dpi A4, lineHeight is 3508 / 60 = 58 and glyph is 29.
    const int margin = width / 10;
    const int lineHeight = std::max(4, height / 60);
    const int glyph = std::max(2, lineHeight / 2);
    for (int top = height / 12; top + lineHeight < height - height / 12; top += lineHeight) {
        int x = margin;
        while (x < width - margin) {
            // Words are 2 to 9 glyphs wide, and each is followed by a gap of one glyph.
            const int word = glyph * (2 + random.below(8));
            for (int gx = x; gx < std::min(x + word, width - margin); ++gx) {
                // Each glyph column is a short vertical run, like the strokes of letters.
                if (random.below(3) == 0) {
                    continue;
                }
                // A stroke starts 0 to glyph / 2 below the line's top and ends glyph to 1.5 glyph
                // below it, so it stays inside the line's height.
                const int from = top + random.below(glyph / 2 + 1);
                const int to = top + glyph + random.below(glyph / 2 + 1);
                for (int y = from; y < to; ++y) {
                    out.setBlack(gx, y);
                }
            }
            x += word + glyph;
        }
    }
    return out;
}

}  // namespace pagemaker
