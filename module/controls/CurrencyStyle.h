// The ledger display of amounts in a grid: every digit in a cell of its own,
// ruled with coloured lines at the decimal point and at every third integer
// digit.
//
// CurrencyNames names the fields shown so (";"-separated, each a field name
// or name "=" decimals). LayoutAmount computes where the cells, lines and
// characters go; PaintAmount draws that layout. Setting a property signals a
// change (OnChange and a repaint of the grid) by the rules of each setter.
#pragma once

#include "module/controls/ControlEnums.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QRect>
#include <QStringList>

#include <functional>
#include <vector>

class QPainter;

namespace corvane::controls {

// Where an amount's cells, lines and characters go in a rectangle of width W.
struct AmountLayout {
    int Count = 0;      // N cells
    int CellWidth = 0;  // C
    int Extra = 0;      // E pixels added to the first cell
    int LineWidth = 1;
    // One character per cell; a null QChar leaves the cell empty.
    std::vector<QChar> Chars;
    // Lines[i - 1] is the colour of the line before cell i.
    std::vector<QColor> Lines;
    // The cell holding the currency symbol, or -1.
    int SymbolCell = -1;
    int CellLeft(int k) const { return Extra + k * (LineWidth + CellWidth); }
    // The cells' characters as text, a space for an empty cell.
    QString Text() const;
};

class TCurrencyStyle : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool _Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool FixColWidth READ FixColWidth WRITE SetFixColWidth)
    Q_PROPERTY(QFont CurrencyFont READ CurrencyFont WRITE SetCurrencyFont)
    Q_PROPERTY(int CHNWidth READ CHNWidth)
    Q_PROPERTY(int ENGWidth READ ENGWidth)
    Q_PROPERTY(int CHNHeight READ CHNHeight)
    Q_PROPERTY(int ENGHeight READ ENGHeight)
    Q_PROPERTY(QString CurrencySymbol READ CurrencySymbol WRITE SetCurrencySymbol)
    Q_PROPERTY(bool CurrencySymbolAligned READ CurrencySymbolAligned WRITE SetCurrencySymbolAligned)
    Q_PROPERTY(int DecimalNumber READ DecimalNumber WRITE SetDecimalNumber)
    Q_PROPERTY(QColor DecimalSeparatorColor READ DecimalSeparatorColor WRITE SetDecimalSeparatorColor)
    Q_PROPERTY(int DigitalNumber READ DigitalNumber WRITE SetDigitalNumber)
    Q_PROPERTY(QColor GridLineColor READ GridLineColor WRITE SetGridLineColor)
    Q_PROPERTY(int GridLineWidth READ GridLineWidth WRITE SetGridLineWidth)
    Q_PROPERTY(QColor KilobitSeparatorColor READ KilobitSeparatorColor WRITE SetKilobitSeparatorColor)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(QColor NegativeColor READ NegativeColor WRITE SetNegativeColor)
    Q_PROPERTY(QFont NegativeFont READ NegativeFont WRITE SetNegativeFont)
    Q_PROPERTY(bool ShowNegativeColor READ ShowNegativeColor WRITE SetShowNegativeColor)
    Q_PROPERTY(bool ShowNegativeFont READ ShowNegativeFont WRITE SetShowNegativeFont)
    Q_PROPERTY(bool ShowNegativeSign READ ShowNegativeSign WRITE SetShowNegativeSign)
    Q_PROPERTY(corvane::controls::TTextLayout TextLayout READ TextLayout WRITE SetTextLayout)
    Q_PROPERTY(double Value READ Value WRITE SetValue)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(bool ColorUseGridCellColor READ ColorUseGridCellColor WRITE SetColorUseGridCellColor)
    Q_PROPERTY(bool ZeroEmpty READ ZeroEmpty WRITE SetZeroEmpty)
    Q_PROPERTY(QString CurrencyNames READ CurrencyNames WRITE SetCurrencyNames)

public:
    explicit TCurrencyStyle(QObject* owner = nullptr);

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool FixColWidth() const { return m_fixColWidth; }
    void SetFixColWidth(bool fix) { m_fixColWidth = fix; Changed(); }
    QFont CurrencyFont() const { return m_currencyFont; }
    void SetCurrencyFont(const QFont& font);
    int CHNWidth() const { return m_chnWidth; }
    int ENGWidth() const { return m_engWidth; }
    int CHNHeight() const { return m_chnHeight; }
    int ENGHeight() const { return m_engHeight; }
    QString CurrencySymbol() const { return m_symbol; }
    void SetCurrencySymbol(const QString& symbol) { m_symbol = symbol; Changed(); }
    bool CurrencySymbolAligned() const { return m_symbolAligned; }
    void SetCurrencySymbolAligned(bool aligned) { m_symbolAligned = aligned; Changed(); }
    int DecimalNumber() const { return m_decimalNumber; }
    // Accepted only when 0 <= value < DigitalNumber.
    void SetDecimalNumber(int value);
    QColor DecimalSeparatorColor() const { return m_decimalColor; }
    void SetDecimalSeparatorColor(const QColor& c) { m_decimalColor = c; Changed(); }
    int DigitalNumber() const { return m_digitalNumber; }
    // Accepted only when DecimalNumber <= value <= 18.
    void SetDigitalNumber(int value);
    QColor GridLineColor() const { return m_gridLineColor; }
    void SetGridLineColor(const QColor& c) { m_gridLineColor = c; Changed(); }
    int GridLineWidth() const { return m_gridLineWidth; }
    void SetGridLineWidth(int width) { m_gridLineWidth = width; Changed(); }
    QColor KilobitSeparatorColor() const { return m_kilobitColor; }
    void SetKilobitSeparatorColor(const QColor& c) { m_kilobitColor = c; Changed(); }
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int value);
    QColor NegativeColor() const { return m_negativeColor; }
    void SetNegativeColor(const QColor& c);
    QFont NegativeFont() const { return m_negativeFont; }
    void SetNegativeFont(const QFont& font);
    bool ShowNegativeColor() const { return m_showNegativeColor; }
    void SetShowNegativeColor(bool show);
    bool ShowNegativeFont() const { return m_showNegativeFont; }
    void SetShowNegativeFont(bool show);
    bool ShowNegativeSign() const { return m_showNegativeSign; }
    void SetShowNegativeSign(bool show);
    TTextLayout TextLayout() const { return m_textLayout; }
    void SetTextLayout(TTextLayout layout) { m_textLayout = layout; Changed(); }
    double Value() const { return m_negative ? -m_magnitude : m_magnitude; }
    void SetValue(double value);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& c) { m_color = c; }
    bool ColorUseGridCellColor() const { return m_colorUseGridCellColor; }
    void SetColorUseGridCellColor(bool use) { m_colorUseGridCellColor = use; Changed(); }
    bool ZeroEmpty() const { return m_zeroEmpty; }
    void SetZeroEmpty(bool zeroEmpty) { m_zeroEmpty = zeroEmpty; Changed(); }
    QString CurrencyNames() const { return m_currencyNames; }
    void SetCurrencyNames(const QString& names);
    const QStringList& CurrencyNameList() const { return m_nameList; }

    // Copies only CurrencyFont.
    void Assign(const TCurrencyStyle& source) { SetCurrencyFont(source.m_currencyFont); }

    // The decimals of a field shown as an amount; false when the field is not named.
    bool DecimalsOf(const QString& fieldName, int& decimals) const;
    // The layout of an amount in a rectangle `width` wide, with "0" `zeroWidth` wide.
    AmountLayout LayoutAmount(int width, int zeroWidth, bool blank, int decimals, double value);

    void PaintField(QPainter& canvas, const QRect& rect, bool blank, int lineOffset, double value,
                    const QString& fieldName);
    void PaintAmount(QPainter& canvas, const QRect& rect, bool blank, int lineOffset, int decimals, double value);
    void MeasureFont();

    std::function<void(TCurrencyStyle& sender)> OnChange;

signals:
    void StyleChanged();

protected:
    virtual void Changed();

private:
    bool m_enabled = false;
    bool m_fixColWidth = true;
    QFont m_currencyFont;
    int m_chnWidth = 0;
    int m_engWidth = 0;
    int m_chnHeight = 0;
    int m_engHeight = 0;
    QString m_symbol;
    bool m_symbolAligned = false;
    int m_decimalNumber = 2;
    QColor m_decimalColor = QColor(255, 0, 0);
    int m_digitalNumber = 10;
    QColor m_gridLineColor = QColor(192, 192, 192);
    int m_gridLineWidth = 1;
    QColor m_kilobitColor = QColor(0, 128, 0);
    int m_maxLength = 18;
    QColor m_negativeColor = QColor(255, 0, 0);
    QFont m_negativeFont;
    bool m_showNegativeColor = false;
    bool m_showNegativeFont = false;
    bool m_showNegativeSign = true;
    TTextLayout m_textLayout = tlCenter;
    double m_magnitude = 0;
    bool m_negative = false;
    QColor m_color = QColor(255, 255, 255);
    bool m_colorUseGridCellColor = true;
    bool m_zeroEmpty = false;
    QString m_currencyNames;
    QStringList m_nameList;
};

} // namespace corvane::controls
