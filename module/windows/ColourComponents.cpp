/*
 * Reads a window's colour definitions and paints its controls and grid cells from the colour rows.
 * Load turns one section of the definition XML into components bound to controls found by name.
 * SaveControlColours and RestoreControlColours keep and put back the original look of every
 * component that is not a grid, and ApplyRowColours paints those from the current colour row.
 * Grids are instead painted cell by cell: ApplyGridColours asks GridCellStyle, which locates the
 * row by key once per call and caches the last parsed style text across calls. A style text is
 * always parsed by ReadCellStyle through StyleValue.
 */
#include "module/windows/ColourComponents.h"

#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/suite/GbText.h"
#include "platform/sys/Exceptions.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <pugixml.hpp>

namespace corvane {

namespace {

// Any item view counts as a grid. Grids are painted per cell, so the save, restore and
// row-painting passes skip them.
bool IsGrid(const QWidget* control) { return qobject_cast<const QAbstractItemView*>(control) != nullptr; }

// Whether the current colour row is the one of `keyValues` (one value, or an array in the order of the
// ";"-separated `keyFields`). The cells of one grid row are painted one after the other: only the
// first of them needs to look for the row.
bool IsCurrentRow(const data::DataSet& colourRows, const std::string& keyFields, const Variant& keyValues) {
    // An empty dataset has no current row to compare, so the caller falls back to Locate.
    if (colourRows.IsEmpty()) {
        return false;
    }
    const std::vector<std::string> fields = SplitList(keyFields, ';');
    // A key count that does not match the value count is never treated as the current row. For
    // example, "A;B" needs an array of exactly 2 values.
    if (fields.size() != (keyValues.IsArray() ? static_cast<size_t>(keyValues.Length()) : 1u)) {
        return false;
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        const data::Field* field = colourRows.FindField(fields[i]);
        // Array values are read from LowBound upward, pairing the i-th field with the i-th value.
        const Variant& value = keyValues.IsArray() ? keyValues.At(keyValues.LowBound() + static_cast<int>(i)) : keyValues;
        // Values are compared as strings. A key field missing from the colour rows means this is
        // not the row.
        if (!field || field->AsString() != VarToStr(value)) {
            return false;
        }
    }
    return true;
}

// An input control shows its colour in the base role, anything else in the window role.
bool IsInput(const QWidget* control) {
    return qobject_cast<const QLineEdit*>(control) || qobject_cast<const QComboBox*>(control) ||
           qobject_cast<const QAbstractSpinBox*>(control) || qobject_cast<const QTextEdit*>(control) ||
           qobject_cast<const QPlainTextEdit*>(control);
}

QPalette::ColorRole BackgroundRole(const QWidget* control) { return IsInput(control) ? QPalette::Base : QPalette::Window; }
QPalette::ColorRole TextRole(const QWidget* control) { return IsInput(control) ? QPalette::Text : QPalette::WindowText; }

// The roles depend on the control kind: Base and Text for inputs, Window and WindowText for other
// controls.
void SetColours(QWidget* control, const QColor& background, const QColor& text) {
    QPalette palette = control->palette();
    palette.setColor(BackgroundRole(control), background);
    palette.setColor(TextRole(control), text);
    control->setPalette(palette);
    if (!IsInput(control)) {
        // Other widgets do not paint their Window role unless auto-fill is on.
        control->setAutoFillBackground(true);
    }
}

// Blank text means the style sets no colour and leaves `ok` as it was. An unreadable colour clears
// `ok`, and since `ok` is and-ed, it stays false for the rest of the text.
std::optional<QColor> ReadColour(const std::string& text, bool& ok) {
    if (Trim(text).empty()) {
        return std::nullopt;
    }
    std::optional<QColor> colour = DefinitionColour(text);
    ok = ok && colour.has_value();
    return colour;
}

} // namespace

// Only the first occurrence of "key=" counts. For example, with "bkcolor=255;bold=Y", key "bold"
// gives "Y", key "italic" gives "", and "bold='" gives "".
std::string StyleValue(std::string_view text, std::string_view key) {
    const std::string marker = std::string(key) + "=";
    const size_t at = text.find(marker);
    if (at == std::string_view::npos) {
        return {};
    }
    const size_t start = at + marker.size();
    const size_t end = text.find(';', start);
    std::string value(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    return value == "'" ? std::string() : value;
}

bool ReadCellStyle(std::string_view text, TCellStyle& style) {
    bool ok = true;
    style.Background = ReadColour(StyleValue(text, "bkcolor"), ok);
    style.Font = ReadColour(StyleValue(text, "colorx"), ok);
    // Only an exact "Y" turns bold or italic on; any other value, or none, means off.
    style.Bold = StyleValue(text, "bold") == "Y";
    style.Italic = StyleValue(text, "italic") == "Y";
    return ok;
}

QColor Complementary(const QColor& colour) {
    // For example, (0, 0, 255) becomes (255, 255, 0). The result is fully opaque, whatever the
    // input's alpha.
    return QColor(255 - colour.red(), 255 - colour.green(), 255 - colour.blue());
}

void TColorComponents::Load(QWidget* window, std::string_view section, const std::string& document) {
    // Items are cleared before parsing, so a document that fails to load leaves no components
    // behind.
    Items.clear();
    pugi::xml_document doc;
    if (!doc.load_buffer(document.data(), document.size())) {
        throw Exception(GbText("颜色管理xml格式错误"));
    }
    const std::string query = "//colormanager/" + std::string(section) + "/component[@enable=\"Y\"]";
    for (const pugi::xpath_node& node : doc.select_nodes(query.c_str())) {
        TColorComponent component;
        component.ComponentName = Trim(node.node().attribute("name").value());
        // In "body", every name except gdBody1 is a column of gdBody1. For example, "Qty" gives
        // Control gdBody1 with ColumnName "Qty", while "head" component "edtNo" gives Control
        // edtNo with no column.
        const bool isColumn = section == "body" && component.ComponentName != "gdBody1";
        const std::string controlName = isColumn ? std::string("gdBody1") : component.ComponentName;
        // With no window, or a control that is not found, Control stays null, and every painting
        // pass skips the component.
        if (window && !controlName.empty()) {
            component.Control = window->findChild<QWidget*>(QString::fromStdString(controlName));
        }
        if (isColumn) {
            component.ColumnName = component.ComponentName;
        }
        for (const pugi::xml_node condition : node.node().children("condition")) {
            component.Conditions.push_back(ColorConditionOf(condition));
        }
        Items.push_back(std::move(component));
    }
}

TColorComponent* TColorComponents::FindColorComponent(std::string_view name, std::string_view column) {
    for (TColorComponent& component : Items) {
        // The match is on the control's object name, not on ComponentName, so a column component
        // is found as ("gdBody1", field).
        if (component.Control && component.Control->objectName().toStdString() == name &&
            component.ColumnName == column) {
            return &component;
        }
    }
    return nullptr;
}

TColorComponent* TColorComponents::FindByColumn(std::string_view column) {
    for (TColorComponent& component : Items) {
        if (component.ColumnName == column) {
            return &component;
        }
    }
    return nullptr;
}

void TColorComponents::SaveControlColours() {
    for (TColorComponent& component : Items) {
        QWidget* control = component.Control;
        if (!control || IsGrid(control)) {
            continue;
        }
        component.SavedFont = control->font();
        component.SavedFontColor = control->palette().color(TextRole(control));
        component.SavedColor = control->palette().color(BackgroundRole(control));
        // Only components marked here are restored. ApplyRowColours otherwise starts from the
        // control's current look.
        component.IsSaved = true;
    }
}

void TColorComponents::RestoreControlColours() {
    for (const TColorComponent& component : Items) {
        QWidget* control = component.Control;
        if (!control || IsGrid(control) || !component.IsSaved) {
            continue;
        }
        control->setFont(component.SavedFont);
        SetColours(control, component.SavedColor, component.SavedFontColor);
    }
}

void TColorComponents::ApplyRowColours(const data::DataSet& colourRows) {
    for (const TColorComponent& component : Items) {
        QWidget* control = component.Control;
        if (!control || IsGrid(control)) {
            continue;
        }
        // The colour row carries one field per control, named like the control, holding its style
        // text. A control without such a field is left alone.
        const data::Field* column = colourRows.FindField(control->objectName().toStdString());
        if (!column) {
            continue;
        }
        TCellStyle style;
        if (!ReadCellStyle(column->AsString(), style)) {
            // A style that cannot be read leaves the control as it was set up.
            continue;
        }
        // The test uses the original background, so a colour painted by an earlier row still
        // counts as unset and can be replaced.
        const QColor saved = component.IsSaved ? component.SavedColor : control->palette().color(BackgroundRole(control));
        QColor background = control->palette().color(BackgroundRole(control));
        const QPalette system = QApplication::palette();
        // Only an unset background takes the condition's: white, the window colour, the selected text colour.
        if (style.Background && (saved == QColor(Qt::white) || saved == system.color(QPalette::Base) ||
                                 saved == system.color(QPalette::HighlightedText))) {
            background = *style.Background;
        }
        QColor text = component.IsSaved ? component.SavedFontColor : control->palette().color(TextRole(control));
        if (style.Font) {
            // For example, a white font on a white background is drawn black.
            text = *style.Font == background ? Complementary(*style.Font) : *style.Font;
        }
        // Starting from the saved font resets bold and italic each time, so a style without
        // "bold=Y" turns bold off again.
        QFont font = component.IsSaved ? component.SavedFont : control->font();
        font.setBold(style.Bold);
        font.setItalic(style.Italic);
        control->setFont(font);
        SetColours(control, background, text);
    }
}

std::optional<TCellStyle> TColorComponents::GridCellStyle(const QWidget* grid, const std::string& fieldName,
                                                          data::DataSet& colourRows, const std::string& keyFields,
                                                          const Variant& keyValues, bool& ok) const {
    std::optional<TCellStyle> result;
    // Inactive colour rows give no style and leave `ok` as it was.
    if (!grid || !colourRows.Active()) {
        return result;
    }
    const std::string gridName = grid->objectName().toStdString();
    bool located = false;
    bool searched = false;
    for (const TColorComponent& component : Items) {
        if (component.Control != grid) {
            continue;
        }
        try {
            const bool isColumn = !component.ColumnName.empty();
            // A column component applies only to its own field. A whole-grid component applies
            // only when the colour rows have a field named after the grid and no component of this
            // grid names the field, so a column definition overrides the grid's.
            if (isColumn ? component.ColumnName != fieldName
                         : (!colourRows.FindField(gridName) ||
                            std::any_of(Items.begin(), Items.end(), [&](const TColorComponent& other) {
                                return other.Control == grid && other.ColumnName == fieldName;
                            }))) {
                continue;
            }
            // The row is located once per call, however many components match. IsCurrentRow spares
            // a Locate when the current row already holds the key.
            if (!searched) {
                searched = true;
                located = IsCurrentRow(colourRows, keyFields, keyValues) || colourRows.Locate(keyFields, keyValues);
            }
            if (!located) {
                // Without a row, the call answers nothing at once, and no later component is
                // looked at.
                return result;
            }
            const data::Field* column = colourRows.FindField(isColumn ? component.ColumnName : gridName);
            const std::string text = column ? column->AsString() : std::string();
            // A blank style text leaves this component out, and the walk goes on to the next.
            if (Trim(text).empty()) {
                continue;
            }
            // The cells of a row, and the rows of a condition, share their style text: it is read once.
            if (text != m_lastStyleText || !m_lastStyle) {
                TCellStyle style;
                m_lastStyleOk = ReadCellStyle(text, style);
                // Equal background and font colours are resolved here, once per text, before
                // caching.
                if (style.Background && style.Font && *style.Background == *style.Font) {
                    style.Font = Complementary(*style.Font);
                }
                m_lastStyleText = text;
                m_lastStyle = style;
            }
            ok = ok && m_lastStyleOk;
            // Each later matching component replaces the result, so when several name the same
            // column, the last one wins.
            result = m_lastStyle;
        } catch (const std::exception&) {
            // A failing Locate or field read marks the call as failed, and the walk goes on with
            // the next component.
            ok = false;
        }
    }
    return result;
}

bool TColorComponents::ApplyGridColours(const QWidget* grid, const std::string& fieldName, QColor& brush,
                                        QColor& fontColour, QFont& font, data::DataSet& colourRows,
                                        const Variant& keyValues, const std::string& keyFields) const {
    bool ok = true;
    const std::optional<TCellStyle> style = GridCellStyle(grid, fieldName, colourRows, keyFields, keyValues, ok);
    if (!style) {
        // With no style, the cell keeps the brush, font colour and font it came with.
        return ok;
    }
    if (style->Background) {
        brush = *style->Background;
    }
    if (style->Font) {
        fontColour = *style->Font;
    }
    // A font colour equal to the cell's background (set here or before) reads in its complement.
    if (fontColour == brush) {
        fontColour = Complementary(fontColour);
    }
    // Bold and italic are only added, never cleared, so the cell keeps whatever font emphasis it
    // came with.
    if (style->Bold) {
        font.setBold(true);
    }
    if (style->Italic) {
        font.setItalic(true);
    }
    return ok;
}

} // namespace corvane
