#include "appcode/widgets/text_fit.h"

#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// The text laid out on one line at `pixels`, as a Text lays it out: its natural width and its line's height.
QSizeF line_size(const QString &text, int pixels)
{
    QFont font;
    font.setPixelSize(pixels);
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

bool fits(const QSizeF &size, qreal width, qreal height)
{
    return size.width() <= width && size.height() <= height;
}

}  // namespace

int TextFit::pixel_size(const QString &text, qreal width, qreal height, int min_px, int max_px)
{
    min_px = std::min(min_px, max_px);
    if (width <= 0 || height <= 0 || max_px <= 0)
        return max_px;
    const QSizeF largest = line_size(text, max_px);
    if (fits(largest, width, height) || largest.isEmpty())
        return max_px;
    // Width and height grow nearly in step with the size; hinting moves them by a pixel either way.
    const qreal scale = std::min(largest.width() > 0 ? width / largest.width() : 1.0, height / largest.height());
    int size = std::clamp(int(std::floor(max_px * scale)), min_px, max_px - 1);
    while (size > min_px && !fits(line_size(text, size), width, height))
        --size;
    if (size == min_px && !fits(line_size(text, size), width, height))
        return min_px;
    while (size + 1 < max_px && fits(line_size(text, size + 1), width, height))
        ++size;
    return size;
}
