/*
 * Converts Chinese text between traditional and simplified forms for forms, dialogs and stored
 * values, driven by the modes and code pages read from the client or server configuration. Mode 1
 * goes traditional to simplified and mode 2 the reverse; the translator exists only while the
 * interface mode is non-zero, so most conversions return their input without it.
 * ConvertFormWithData builds the exclusion lines, then ConvertForm collects the form's components
 * in tree order and converts each one's fonts, text properties and view items. ShowConvertedDialog
 * turns a message in the interface code page into a dialog.
 */
#include "module/lang/CodeConverter.h"

#include "module/lang/ComponentText.h"
#include "platform/suite/CorvaneINI.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SysUtils.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QWidget>

namespace corvane {
namespace {

// Separates a component's name from the property names in one exclusion line.
constexpr char kFieldSeparator = '\x03';

// The properties converted on every component, by the names the exclusion lines use.
// In this order: a combo box's shown text is read before its items change
// (changing the selected item's text changes the shown text) and written after.
constexpr std::string_view kProperties[] = {"Caption", "Hint", "ButtonHint", "Items", "Lines", "Text", "Panels"};
constexpr std::string_view kFontProperties[] = {"Font", "TitleFont"};

// Nested arrays are flattened depth first and joined by the separator, e.g. ["EDIT1", ["Hint",
// "Text"]] becomes "EDIT1\x03Hint\x03Text"; the first value gets no separator in front.
void Flatten(const Variant& value, std::string& line) {
    if (value.IsArray()) {
        for (const Variant& element : value.Array().Elements()) {
            Flatten(element, line);
        }
        return;
    }
    if (!line.empty()) {
        line += kFieldSeparator;
    }
    line += VarToStr(value);
}

// Widgets whose children are inner parts of their own (an editor's document
// and viewport, a combo box's or spin box's editor, a view's headers and
// scroll bars), not components of the form: their texts are the widget's.
bool OwnsItsParts(const QObject* object) {
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object) ||
           qobject_cast<const QLineEdit*>(object) || qobject_cast<const QAbstractScrollArea*>(object) ||
           qobject_cast<const QTabBar*>(object) || qobject_cast<const QTabWidget*>(object);
}

// The components of a form, in tree order: its descendants without the inner
// parts of the widgets that own them, but with the pages of a tab widget and
// the widget inside a scroll area. Guarded, since converting one component
// may replace or delete another.
void CollectComponents(QObject* parent, std::vector<QPointer<QObject>>& out) {
    // A skipped tool button is not descended into either, so its children are not collected.
    const auto add = [&out](QObject* child) {
        // A tool bar's button for an action shows the action's texts; the action is the component.
        if (auto* button = qobject_cast<QToolButton*>(child); button && button->defaultAction()) {
            return;
        }
        out.emplace_back(child);
        CollectComponents(child, out);
    };
    // A tab widget contributes only its pages and a scroll area only its inner widget, each
    // followed by its own descendants; their tab bar, stack and scroll bars are never collected.
    if (auto* pages = qobject_cast<QTabWidget*>(parent)) {
        for (int i = 0; i < pages->count(); ++i) {
            add(pages->widget(i));
        }
        return;
    }
    if (auto* area = qobject_cast<QScrollArea*>(parent)) {
        if (area->widget()) {
            add(area->widget());
        }
        return;
    }
    if (OwnsItsParts(parent)) {
        return;
    }
    for (QObject* child : parent->children()) {
        add(child);
    }
}

// Converts every column of the item and then its whole subtree, depth first.
void ConvertTreeItem(QTreeWidgetItem* item, int columns, const TCodeConverter& converter, int mode) {
    for (int col = 0; col < columns; ++col) {
        item->setText(col, converter.ConvertWidgetText(mode, item->text(col)));
    }
    for (int i = 0; i < item->childCount(); ++i) {
        ConvertTreeItem(item->child(i), columns, converter, mode);
    }
}

} // namespace

// Client and server read different configurations; FromConfigFile is true only when loading
// reported no error and the named file exists.
TCodeConverter::TCodeConverter(QObject* parent, TDesignType designType) : QObject(parent), DesignType(designType) {
    setObjectName("KtConverter");
    std::unique_ptr<TCorvaneIni> config;
    if (designType == TDesignType::dtClient) {
        config = std::make_unique<TCorvaneIniC>();
    } else {
        config = std::make_unique<TCorvaneIniS>();
    }
    SystemCodePage = config->SystemCodePage;
    UICodePage = config->UICodePage;
    DBCodePage = config->DBCodePage;
    FromConfigFile =
        config->ErrorCode.empty() && !config->IniFileName.empty() && FileExists(config->IniFileName);
    SetModes(config->UIConvertMode, config->DBConvertMode);
}

TCodeConverter::~TCodeConverter() = default;

// An existing translator is kept while the mode stays non-zero; mode 0 drops it, after which
// ConvertString, ConvertText and ConvertWidgetText return their input.
void TCodeConverter::SetModes(int uiMode, int dbMode) {
    UIConvertMode = uiMode;
    DBConvertMode = dbMode;
    if (UIConvertMode != 0 && !m_translator) {
        m_translator = std::make_unique<TTranslator>();
    } else if (UIConvertMode == 0) {
        m_translator.reset();
    }
}

// The BIG5/GB helpers must work even at interface mode 0, so a separate translator is made on
// first use when the mode translator is absent.
const TTranslator& TCodeConverter::Library() const {
    if (m_translator) {
        return *m_translator;
    }
    if (!m_directTranslator) {
        m_directTranslator = std::make_unique<TTranslator>();
    }
    return *m_directTranslator;
}

// Converts byte encodings (BIG5 to GB for mode 1, GB to BIG5 for mode 2); any other mode, empty
// text or missing translator returns the input.
std::string TCodeConverter::ConvertString(int mode, std::string_view text) const {
    if (!m_translator || text.empty()) {
        return std::string(text);
    }
    if (mode == 1) {
        return m_translator->BIG5toGB(text);
    }
    if (mode == 2) {
        return m_translator->GBtoBIG5(text);
    }
    return std::string(text);
}

// Arrays are converted element by element on a copy; wide strings convert between Unicode forms
// through UTF-8, narrow strings by encoding, and other types come back unchanged.
Variant TCodeConverter::ConvertText(int mode, const Variant& value) const {
    if (mode == 0 || !m_translator || value.IsEmptyOrNull()) {
        return value;
    }
    if (value.IsArray()) {
        Variant copy = value;
        for (Variant& element : copy.Array().Elements()) {
            element = ConvertText(mode, element);
        }
        return copy;
    }
    if (mode != 1 && mode != 2) {
        return value;
    }
    if (value.Type() == VarType::WideString) {
        const std::string utf8 = codepage::Utf16ToUtf8(value.ToWideString());
        return Variant(codepage::Utf8ToUtf16(mode == 1 ? m_translator->TraditionalToSimplified(utf8)
                                                       : m_translator->SimplifiedToTraditional(utf8)));
    }
    if (value.Type() != VarType::String) {
        return value;
    }
    return Variant(ConvertString(mode, value.ToString()));
}

// A QString is Unicode, so the Unicode form conversion is used rather than the encoding one.
QString TCodeConverter::ConvertWidgetText(int mode, const QString& text) const {
    if (!m_translator || text.isEmpty() || (mode != 1 && mode != 2)) {
        return text;
    }
    const std::string utf8 = text.toStdString();
    return QString::fromStdString(mode == 1 ? m_translator->TraditionalToSimplified(utf8)
                                            : m_translator->SimplifiedToTraditional(utf8));
}

Variant TCodeConverter::ToStorage(const Variant& value) const {
    try {
        // Reverses the interface mode to turn shown text back into stored text: mode 1 stores with
        // mode 2, mode 2 with mode 1, and any other mode leaves the value as it is; a conversion
        // error also returns it unchanged.
        return ConvertText(UIConvertMode == 1 ? 2 : UIConvertMode == 2 ? 1 : 0, value);
    } catch (const std::exception&) {
        return value;
    }
}

std::string TCodeConverter::ToStorageText(std::string_view text) const {
    try {
        return ConvertString(UIConvertMode == 1 ? 2 : UIConvertMode == 2 ? 1 : 0, text);
    } catch (const std::exception&) {
        return std::string(text);
    }
}

// Uses the database mode, but ConvertText still needs the translator, which only a non-zero
// interface mode creates.
Variant TCodeConverter::DisplayToDB(const Variant& value) const {
    try {
        return ConvertText(DBConvertMode == 1 ? 2 : DBConvertMode == 2 ? 1 : 0, value);
    } catch (const std::exception&) {
        return value;
    }
}

std::string TCodeConverter::Big5ToGBText(std::string_view text) const {
    return text.empty() ? std::string() : Library().BIG5toGB(text);
}

std::string TCodeConverter::GBToBig5Text(std::string_view text) const {
    return text.empty() ? std::string() : Library().GBtoBIG5(text);
}

// Modes 2 and 3 give 136 and all others 134; ShowConvertedDialog turns 136 into the "BIG5" charset
// name and anything else into "GB2312".
int TCodeConverter::ModeCharset(int mode) { return mode == 2 || mode == 3 ? 136 : 134; }

// The mode is ignored: every mode gets the same font family.
void TCodeConverter::SetModeFont(int, QFont& font) { font.setFamily("SimSun"); }

// Runs only when the system code page is "950", and then always with mode 2, whatever the
// interface mode.
void TCodeConverter::ConvertCaption(QWidget* form) const {
    if (form && SystemCodePage == "950") {
        form->setWindowTitle(ConvertWidgetText(2, form->windowTitle()));
    }
}

// An exclusion line is uppercased and each property name is looked for anywhere in it, so a line
// "EDIT1\x03Hint" skips Hint on that component and converts the rest.
void TCodeConverter::ConvertComponent(QObject* component, const std::string* exclusion) {
    const int mode = UIConvertMode;
    const std::string upperLine = exclusion ? UpperCase(*exclusion) : std::string();
    const auto excluded = [&](std::string_view name) {
        return exclusion && upperLine.find(UpperCase(name)) != std::string::npos;
    };
    for (std::string_view name : kFontProperties) {
        QFont font;
        if (!excluded(name) && ReadFontProperty(component, name, font)) {
            SetModeFont(mode, font);
            WriteFontProperty(component, name, font);
        }
    }
    QString shownText;
    // Read before the loop, while the items are unchanged, and written back at Text's turn, after
    // Items, as kProperties requires.
    const bool hasText = !excluded("Text") && ReadTextProperty(component, "Text", shownText) && !shownText.isEmpty();
    for (std::string_view name : kProperties) {
        if (excluded(name)) {
            continue;
        }
        QString text;
        QStringList lines;
        if (name == "Text") {
            if (hasText) {
                WriteTextProperty(component, name, ConvertWidgetText(mode, shownText));
            }
        } else if (name == "Items" || name == "Lines" || name == "Panels") {
            // List properties convert line by line and are written back only when at least one
            // line was read.
            if (ReadLines(component, name, lines) && !lines.isEmpty()) {
                for (QString& line : lines) {
                    line = ConvertWidgetText(mode, line);
                }
                WriteLines(component, name, lines);
            }
        } else if (ReadTextProperty(component, name, text) && !text.isEmpty()) {
            WriteTextProperty(component, name, ConvertWidgetText(mode, text));
        }
    }
}

// Components whose texts live outside their properties: list and tree views,
// tab sets and string grids.
void TCodeConverter::ConvertSpecial(QObject* component, bool deep) {
    // Only modes 1 and 2 convert these view items; any other mode leaves them as they are.
    const int mode = UIConvertMode;
    if (mode != 1 && mode != 2) {
        return;
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(component)) {
        const int columns = tree->columnCount();
        if (QTreeWidgetItem* header = tree->headerItem()) {
            for (int col = 0; col < columns; ++col) {
                header->setText(col, ConvertWidgetText(mode, header->text(col)));
            }
        }
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree->topLevelItem(i);
            // Deep converts every nested row; otherwise only the top-level rows of the tree
            // change.
            if (deep) {
                ConvertTreeItem(item, columns, *this, mode);
            } else {
                for (int col = 0; col < columns; ++col) {
                    item->setText(col, ConvertWidgetText(mode, item->text(col)));
                }
            }
        }
    } else if (auto* tabs = qobject_cast<QTabBar*>(component)) {
        const int selected = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setTabText(i, ConvertWidgetText(mode, tabs->tabText(i)));
        }
        tabs->setCurrentIndex(selected);
    } else if (auto* pages = qobject_cast<QTabWidget*>(component)) {
        const int selected = pages->currentIndex();
        for (int i = 0; i < pages->count(); ++i) {
            pages->setTabText(i, ConvertWidgetText(mode, pages->tabText(i)));
        }
        pages->setCurrentIndex(selected);
    } else if (auto* grid = qobject_cast<QTableWidget*>(component); grid && deep) {
        for (int row = 0; row < grid->rowCount(); ++row) {
            for (int col = 0; col < grid->columnCount(); ++col) {
                if (QTableWidgetItem* cell = grid->item(row, col)) {
                    cell->setText(ConvertWidgetText(mode, cell->text()));
                }
            }
        }
        for (int col = 0; col < grid->columnCount(); ++col) {
            if (QTableWidgetItem* header = grid->horizontalHeaderItem(col)) {
                header->setText(ConvertWidgetText(mode, header->text()));
            }
        }
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (QTableWidgetItem* header = grid->verticalHeaderItem(row)) {
                header->setText(ConvertWidgetText(mode, header->text()));
            }
        }
    }
}

void TCodeConverter::ConvertForm(QWidget* form, bool useExclusions, bool deep) {
    if (!m_translator || !form) {
        return;
    }
    // Caption, tooltip and the application-wide tooltip and menu fonts are set before the
    // components are walked.
    ConvertCaption(form);
    form->setToolTip(ConvertWidgetText(UIConvertMode, form->toolTip()));
    QFont font = QApplication::font();
    SetModeFont(UIConvertMode, font);
    QToolTip::setFont(font);
    QApplication::setFont(font, "QMenu");
    if (UIConvertMode == 0) {
        return;
    }
    std::vector<QPointer<QObject>> components;
    CollectComponents(form, components);
    // QPointer turns components deleted by an earlier conversion into null, which are skipped
    // along with the converter itself.
    for (const QPointer<QObject>& component : components) {
        if (!component || component == this) {
            continue;
        }
        const std::string name = UpperCase(component->objectName().toStdString());
        const std::string* exclusion = nullptr;
        // The first line whose part before the separator equals the uppercased object name
        // applies; unnamed components never match.
        if (useExclusions && !name.empty()) {
            for (const std::string& line : ExclusionList) {
                const size_t separator = line.find(kFieldSeparator);
                if (UpperCase(line.substr(0, separator)) == name) {
                    exclusion = &line;
                    break;
                }
            }
        }
        if (exclusion) {
            // A listed component converts only what its line does not name, and only when it names something.
            if (exclusion->find(kFieldSeparator) != std::string::npos) {
                ConvertComponent(component, exclusion);
            }
            continue;
        }
        ConvertComponent(component, nullptr);
        ConvertSpecial(component, deep);
    }
}

// Replaces the exclusion list on each call: each array element becomes one flattened line, a
// single non-empty value becomes one line, and an empty value leaves none.
void TCodeConverter::ConvertFormWithData(QWidget* form, const Variant& data, bool deep) {
    if (!m_translator) {
        return;
    }
    ExclusionList.clear();
    if (data.IsArray()) {
        for (const Variant& element : data.Array().Elements()) {
            JoinBuffer.clear();
            Flatten(element, JoinBuffer);
            ExclusionList.push_back(JoinBuffer);
        }
    } else if (!data.IsEmptyOrNull()) {
        ExclusionList.push_back(VarToStr(data));
    }
    ConvertForm(form, true, deep);
}

int TCodeConverter::ShowConvertedDialog(QWidget* form, std::string_view text, ui::MsgDlgType kind,
                                        const std::vector<ui::MsgDlgBtn>& buttons) const {
    // An empty text shows no dialog and answers mrNone.
    if (text.empty()) {
        return ui::mrNone;
    }
    std::string shown(text);
    if (UICodePage == "936" || SystemCodePage == "936") {
        shown += "      ";
    }
    // A minimized form is restored first so the dialog has a visible parent.
    if (form && form->isMinimized()) {
        form->showNormal();
    }
    ui::MessageDialogRequest request;
    // The message is taken as text in the interface code page ("936" when that page is unknown)
    // and turned into UTF-8 for the dialog; the first button is the default.
    const std::string page = codepage::IsKnownCodePage(UICodePage) ? UICodePage : "936";
    request.Text = QString::fromStdString(codepage::ToUtf8(shown, page));
    request.Type = kind;
    request.Buttons = buttons;
    request.DefaultButton = buttons.empty() ? std::optional<ui::MsgDlgBtn>() : buttons.front();
    request.Parent = form;
    request.Caption = form ? form->windowTitle() : QString();
    SetModeFont(UIConvertMode, request.Font);
    request.FontCharset = ModeCharset(UIConvertMode) == 136 ? "BIG5" : "GB2312";
    return ui::ShowMessageDialog(request);
}

} // namespace corvane
