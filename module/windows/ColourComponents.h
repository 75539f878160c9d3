// The colour-managed controls of a window and the painting from the colour
// rows the application server delivers beside the list (cdsMainColor, and
// nested in it cdsBodyColor for the lines).
//
// A definition document names, per section ("head" for the master part,
// "body" for the lines), the components that are coloured: a grid as a
// whole, one column of the line grid (a "body" component named after a
// field), or a single edit. Each colour row holds, per component, a style
// text "bkcolor=N;colorx=N;bold=Y;italic=Y" (colours as the definitions
// write them, red in the low byte). Nothing here shows a message: a style
// that cannot be applied leaves the control as it was.
#pragma once

#include "module/windows/ColourConditions.h"
#include "platform/variant/Variant.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

namespace data {
class DataSet;
} // namespace data

using TColorConditions = std::vector<TColorCondition>;

struct TColorComponent {
    std::string ComponentName;
    // The named control; for a "body" component that names a field, the line grid "gdBody1".
    QPointer<QWidget> Control;
    // The field of a line-grid column; empty for a whole grid or an edit.
    std::string ColumnName;
    TColorConditions Conditions;
    QFont SavedFont;
    QColor SavedFontColor;
    QColor SavedColor = Qt::white;
    bool IsSaved = false;
};

// What one style text asks of a cell or a control.
struct TCellStyle {
    std::optional<QColor> Background;
    std::optional<QColor> Font;
    bool Bold = false;
    bool Italic = false;
};

// The value of `key` in a style text: after the first `key` "=", up to the next ";" or the end;
// a value of a single "'" is empty.
std::string StyleValue(std::string_view text, std::string_view key);
// The style a text asks for; false (and `style` as far as it was read) when a colour is not a number.
bool ReadCellStyle(std::string_view text, TCellStyle& style);
// Each of red, green and blue replaced by 255 minus itself.
QColor Complementary(const QColor& colour);

class TColorComponents {
  public:
    // The enabled components of `section` of a definition document, with their conditions; the
    // controls are looked up by name under `window`. A document that is not XML raises Exception
    // "颜色管理xml格式错误".
    void Load(QWidget* window, std::string_view section, const std::string& document);
    void Clear() { Items.clear(); }
    bool Empty() const { return Items.empty(); }

    // The first component whose control is named `name` and whose column is `column`.
    TColorComponent* FindColorComponent(std::string_view name, std::string_view column);
    TColorComponent* FindByColumn(std::string_view column);

    // Remember and put back the font and colour of every control that is not a grid.
    void SaveControlColours();
    void RestoreControlColours();
    // Paints every control that is not a grid from the current row of `colourRows`. Only a white or
    // system background takes "bkcolor"; a font colour equal to the background takes its complement.
    void ApplyRowColours(const data::DataSet& colourRows);

    // The style of one grid cell: the components of `grid` that colour the column of `fieldName`
    // (or the whole grid when no component names the column), from the row of `colourRows` whose
    // `keyFields` (";"-separated) hold `keyValues`. Nothing when no row or no style applies. `ok`
    // turns false when an error occurred; the walk goes on.
    std::optional<TCellStyle> GridCellStyle(const QWidget* grid, const std::string& fieldName,
                                            data::DataSet& colourRows, const std::string& keyFields,
                                            const Variant& keyValues, bool& ok) const;
    // Paints one grid cell as GridCellStyle says; false when an error occurred.
    bool ApplyGridColours(const QWidget* grid, const std::string& fieldName, QColor& brush, QColor& fontColour,
                          QFont& font, data::DataSet& colourRows, const Variant& keyValues,
                          const std::string& keyFields) const;

    std::vector<TColorComponent> Items;

  private:
    // The style text read last, and what it asks for.
    mutable std::string m_lastStyleText;
    mutable std::optional<TCellStyle> m_lastStyle;
    mutable bool m_lastStyleOk = true;
};

} // namespace corvane
