#include "appcode/widgets/text_fit.h"

#include <QFontInfo>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The text laid out on one line in `font`, as a Text lays it out: its natural width and its line's height.
QSizeF line_size(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setUseDesignMetrics(true);  // as a Text drawn by Qt's own renderer lays out
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e6);
    layout.endLayout();
    return line.isValid() ? QSizeF(line.naturalTextWidth(), line.height()) : QSizeF();
}

QSizeF line_size(const QString &text, int pixels)
{
    QFont font;
    font.setPixelSize(pixels);
    return line_size(text, font);
}

bool fits(const QSizeF &size, qreal width, qreal height)
{
    return size.width() <= width && size.height() <= height;
}

// The size that a line measured at `pixels` suggests for the box: width and height grow nearly in
// step with the size; hinting moves them by a pixel either way.
int suggested(const QSizeF &measured, qreal pixels, qreal width, qreal height)
{
    const qreal by_width = measured.width() > 0 ? width / measured.width() : std::numeric_limits<qreal>::max();
    const qreal by_height = measured.height() > 0 ? height / measured.height() : std::numeric_limits<qreal>::max();
    // Bounded before it becomes an int: the caller keeps it between the sizes known.
    return int(std::floor(std::min(pixels * std::min(by_width, by_height), 1e6)));
}

}  // namespace

int TextFit::pixel_size(const QString &text, qreal width, qreal height, int min_px, int max_px)
{
    min_px = std::min(min_px, max_px);
    if (width <= 0 || height <= 0 || max_px <= 0)
        return 0;
    // The first measure is in the application's font, whose engine the screen's other texts have
    // made already; the search then narrows from each measure to the next.
    const QFont reference;
    const QSizeF first = line_size(text, reference);
    if (first.isEmpty())
        return max_px;
    int fitting = min_px - 1;  // the largest size known to fit
    int too_big = max_px + 1;  // the smallest size known not to
    int size = suggested(first, QFontInfo(reference).pixelSize(), width, height);
    while (fitting + 1 < too_big) {
        size = std::clamp(size, fitting + 1, too_big - 1);
        const QSizeF measured = line_size(text, size);
        if (fits(measured, width, height))
            fitting = size;
        else
            too_big = size;
        size = suggested(measured, size, width, height);
    }
    return std::max(fitting, min_px);
}
