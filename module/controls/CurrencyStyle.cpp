/*
 * Lays out and paints amounts as one character per digit cell. PaintField gets the field's
 * decimals from the CurrencyNames list through DecimalsOf, then calls PaintAmount. PaintAmount
 * picks the font, measures "0", asks LayoutAmount for cells, lines and characters, and draws them.
 * Changed calls OnChange and then emits StyleChanged. SetValue stores the sign and magnitude
 * apart, and the negative-style setters notify only while that stored value is negative.
 */
#include "module/controls/CurrencyStyle.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace corvane::controls {

QString AmountLayout::Text() const {
    QString text;
    for (QChar c : Chars) {
        // Empty cells hold a null QChar and come out as spaces.
        text += c.isNull() ? QChar(' ') : c;
    }
    return text;
}

TCurrencyStyle::TCurrencyStyle(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("CHNCurrencyFields"));
    MeasureFont();
    // The stored names start empty, so this call differs and fires Changed. The empty entries it
    // makes never match, because DecimalsOf rejects an empty field name.
    SetCurrencyNames(QStringLiteral(";;"));
}

void TCurrencyStyle::Changed() {
    if (OnChange) {
        OnChange(*this);
    }
    emit StyleChanged();
}

void TCurrencyStyle::SetEnabled(bool enabled) {
    if (enabled != m_enabled) {
        m_enabled = enabled;
        Changed();
    }
}

void TCurrencyStyle::SetCurrencyFont(const QFont& font) {
    m_currencyFont = font;
    // The style flags are stripped before MeasureFont, so the metrics are those of the plain face.
    m_currencyFont.setBold(false);
    m_currencyFont.setItalic(false);
    m_currencyFont.setUnderline(false);
    m_currencyFont.setStrikeOut(false);
    MeasureFont();
    Changed();
}

void TCurrencyStyle::SetDecimalNumber(int value) {
    // For example with DigitalNumber 10, the values 0..9 are accepted.
    if (value >= 0 && value < m_digitalNumber) {
        m_decimalNumber = value;
        Changed();
    }
}

void TCurrencyStyle::SetDigitalNumber(int value) {
    if (value >= m_decimalNumber && value <= 18) {
        m_digitalNumber = value;
        Changed();
    }
}

void TCurrencyStyle::SetMaxLength(int value) {
    if (value >= 0 && value <= 18) {
        // Stored without calling Changed.
        m_maxLength = value;
    }
}

void TCurrencyStyle::SetNegativeColor(const QColor& c) {
    m_negativeColor = c;
    if (m_negative) {
        Changed();
    }
}

void TCurrencyStyle::SetNegativeFont(const QFont& font) {
    m_negativeFont = font;
    if (m_negative) {
        Changed();
    }
}

void TCurrencyStyle::SetShowNegativeColor(bool show) {
    m_showNegativeColor = show;
    if (m_negative) {
        Changed();
    }
}

void TCurrencyStyle::SetShowNegativeFont(bool show) {
    m_showNegativeFont = show;
    if (m_negative) {
        Changed();
    }
}

void TCurrencyStyle::SetShowNegativeSign(bool show) {
    m_showNegativeSign = show;
    if (m_negative) {
        Changed();
    }
}

void TCurrencyStyle::SetValue(double value) {
    m_negative = value < 0;
    m_magnitude = std::fabs(value);
}

void TCurrencyStyle::SetCurrencyNames(const QString& names) {
    if (names == m_currencyNames) {
        return;
    }
    m_currencyNames = names;
    QString text = names;
    // Turning ';' into newlines first lets either character separate names.
    text.replace(QLatin1Char(';'), QLatin1Char('\n'));
    m_nameList = text.split(QLatin1Char('\n'));
    Changed();
}

bool TCurrencyStyle::DecimalsOf(const QString& fieldName, int& decimals) const {
    if (fieldName.isEmpty()) {
        return false;
    }
    for (const QString& entry : m_nameList) {
        const int equals = entry.indexOf(QLatin1Char('='));
        // All "name=decimals" entries are tried before bare names, compared without regard to
        // case. For example "Amount=4" gives 4, while "Amount=x" falls back to DecimalNumber.
        if (equals >= 0 && entry.left(equals).compare(fieldName, Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const int value = entry.mid(equals + 1).trimmed().toInt(&ok);
            decimals = ok ? value : m_decimalNumber;
            return true;
        }
    }
    for (const QString& entry : m_nameList) {
        if (entry.compare(fieldName, Qt::CaseInsensitive) == 0) {
            decimals = m_decimalNumber;
            return true;
        }
    }
    return false;
}

AmountLayout TCurrencyStyle::LayoutAmount(int width, int zeroWidth, bool blank, int decimals, double value) {
    AmountLayout layout;
    const int lineWidth = m_gridLineWidth;
    layout.LineWidth = lineWidth;
    int n = 0;
    int c = 0;
    if (m_fixColWidth) {
        n = width / std::max(1, lineWidth + zeroWidth + 1);
        c = zeroWidth + 1;
        m_digitalNumber = n;
    } else {
        n = m_digitalNumber;
        c = n > 0 ? (width - lineWidth * (n - 1)) / n : 0;
    }
    layout.Count = n;
    layout.CellWidth = c;
    layout.Extra = width - lineWidth * (n - 1) - n * c;
    layout.Chars.assign(static_cast<size_t>(std::max(0, n)), QChar());
    const int d = decimals;
    const int p = d > 0 ? 1 : 0;
    // The line before cell n - d marks the decimal point, and every third line counting left from
    // it is a thousands line. For example n = 11, d = 2 puts the decimal line at i = 9 and
    // thousands lines at 6 and 3.
    for (int i = 1; i < n; ++i) {
        QColor colour = m_gridLineColor;
        if (i == n - d) {
            colour = m_decimalColor;
        } else if ((n - d - i) % 3 == 0) {
            colour = m_kilobitColor;
        }
        layout.Lines.push_back(colour);
    }
    // Here the grid lines are still returned, but no characters.
    if (blank || (m_zeroEmpty && value == 0) || n <= 0) {
        return layout;
    }
    // The sign is dropped only when ShowNegativeSign is off; otherwise '-' takes a cell.
    const double shown = value < 0 && !m_showNegativeSign ? std::fabs(value) : value;
    QString text = QString::number(shown, 'f', std::max(0, d));
    if (text.startsWith(QLatin1Char('-')) && text.mid(1).toDouble() == 0) {
        text = text.mid(1); // no "-0.00"
    }
    int length = static_cast<int>(text.size());
    // y reserves one cell for the symbol. p counts the decimal point, which has no cell of its
    // own.
    const int y = m_symbol.isEmpty() ? 0 : 1;
    // Text that would not fit is replaced by '#' fill. For example n = 11, d = 2 with no symbol
    // gives "#########.##", of length n + p - y = 12.
    if (n + p - length < y) {
        text = QString(std::max(0, n - d - y), QLatin1Char('#'));
        if (d > 0) {
            text += QLatin1Char('.') + QString(d, QLatin1Char('#'));
        }
        length = n + p - y;
    }
    // freeCells counts the leading empty cells. For example "1234.56" with n = 11 gives 5, so the
    // digits fill cells 5..8 and the decimals cells 9..10.
    const int freeCells = n + p - length;
    if (y) {
        // The symbol goes in cell 0 when aligned or when only one cell is free; otherwise it goes
        // just before the first character. The overflow step keeps freeCells at least 1 whenever a
        // symbol exists.
        layout.SymbolCell = m_symbolAligned || freeCells == 1 ? 0 : freeCells - 1;
    }
    const int integerChars = length - d - p;
    for (int i = 0; i < integerChars; ++i) {
        const int cell = freeCells + i;
        if (cell >= 0 && cell < n) {
            layout.Chars[static_cast<size_t>(cell)] = text.at(i);
        }
    }
    // The decimals are taken from the text's tail, which skips the point.
    for (int i = 0; i < d; ++i) {
        const int cell = n - d + i;
        if (cell >= 0 && cell < n) {
            layout.Chars[static_cast<size_t>(cell)] = text.at(length - d + i);
        }
    }
    return layout;
}

void TCurrencyStyle::PaintField(QPainter& canvas, const QRect& rect, bool blank, int lineOffset, double value,
                                const QString& fieldName) {
    int decimals = 0;
    // A disabled style or an unnamed field paints nothing and leaves the canvas untouched.
    if (!m_enabled || !DecimalsOf(fieldName, decimals)) {
        return;
    }
    PaintAmount(canvas, rect, blank, lineOffset, decimals, value);
}

void TCurrencyStyle::PaintAmount(QPainter& canvas, const QRect& rect, bool blank, int lineOffset, int decimals,
                                 double value) {
    canvas.save();
    const bool negative = value < 0;
    canvas.setFont(negative && m_showNegativeFont ? m_negativeFont : m_currencyFont);
    const QFontMetrics metrics(canvas.font());
    const int zeroWidth = metrics.horizontalAdvance(QLatin1Char('0'));
    const AmountLayout layout = LayoutAmount(rect.width(), zeroWidth, blank, decimals, value);
    if (m_colorUseGridCellColor) {
        // The canvas brush colour is stored into m_color and kept for later paints; a NoBrush
        // canvas leaves it as it is.
        m_color = canvas.brush().style() == Qt::NoBrush ? m_color : canvas.brush().color();
    }
    const QColor background = negative && m_showNegativeColor ? m_negativeColor : m_color;
    canvas.fillRect(rect, background);
    const int lw = layout.LineWidth;
    for (int i = 1; i < layout.Count; ++i) {
        // Each line fills the lw pixels before its cell and reaches lineOffset pixels above the
        // rectangle.
        const int x = rect.left() + layout.CellLeft(i) - lw;
        canvas.fillRect(QRect(x, rect.top() - lineOffset, lw, rect.height() + lineOffset), layout.Lines[i - 1]);
    }
    const int textHeight = metrics.height();
    int v = 0;
    switch (m_textLayout) {
    case tlTop:
        v = 0;
        break;
    case tlCenter:
        v = (rect.height() - textHeight) / 2 + 1;
        break;
    case tlBottom:
        v = rect.height() - textHeight;
        break;
    }
    // g centres a zero-wide digit in its cell; the symbol is centred by its own width.
    const int g = (layout.CellWidth - zeroWidth) / 2;
    QPen textPen = canvas.pen();
    for (int k = 0; k < layout.Count; ++k) {
        // The symbol's first character is drawn only in the symbol cell, and only when no digit is
        // there.
        const QChar ch = k == layout.SymbolCell && layout.Chars[static_cast<size_t>(k)].isNull()
                             ? (m_symbol.isEmpty() ? QChar() : m_symbol.at(0))
                             : layout.Chars[static_cast<size_t>(k)];
        if (ch.isNull()) {
            continue;
        }
        const int left = rect.left() + layout.CellLeft(k);
        const QRect cell(left, rect.top(), layout.CellWidth, rect.height());
        // Cell 0 starts at Extra, so widening its clip by Extra covers from the rectangle's left
        // edge.
        canvas.setClipRect(k == 0 ? cell.adjusted(-layout.Extra, 0, 0, 0) : cell);
        canvas.setPen(textPen);
        const int offset = k == layout.SymbolCell ? (layout.CellWidth - metrics.horizontalAdvance(ch)) / 2 : g;
        canvas.drawText(left + offset, rect.top() + v + metrics.ascent(), QString(ch));
        canvas.setClipping(false);
    }
    canvas.restore();
}

void TCurrencyStyle::MeasureFont() {
    const QFontMetrics metrics(m_currencyFont);
    m_engWidth = metrics.horizontalAdvance(QLatin1Char('0'));
    m_engHeight = metrics.height();
    QFont chinese = m_currencyFont;
    // The sample character is measured in the same face resized to the digit height in pixels.
    chinese.setPixelSize(std::max(1, metrics.height()));
    const QFontMetrics chineseMetrics(chinese);
    m_chnWidth = chineseMetrics.horizontalAdvance(QString::fromUtf8("分"));
    m_chnHeight = chineseMetrics.height();
}

} // namespace corvane::controls
