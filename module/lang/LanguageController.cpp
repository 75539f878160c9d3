/*
 * Applies language packages and message texts to Qt component trees. TKtLangController turns a
 * class name into a package path under LanguageFolder, parses that file or DocumentText on
 * activation, and builds a TLangReader over the parsed document. LoadLanguage walks a component's
 * class chain, activating and reading one package for each class that has a file. The reader
 * visits the component and its descendants, giving each the root element or the first element
 * named after it. Each attribute goes to ApplyLanguageAttribute unless an OnAttribute hook claims
 * it.
 */
#include "module/lang/LanguageController.h"

#include "module/lang/ComponentText.h"
#include "module/util/PropUtils.h"
#include "platform/suite/CorvaneINI.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SysUtils.h"

#include <QComboBox>
#include <QListWidget>
#include <QMetaObject>
#include <QPointer>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace corvane {
namespace {

// A name usable as an element tag in an XPath step.
bool IsXmlName(const std::string& name) {
    // The first character must be a letter or underscore and the rest letters, digits, '_', '-' or
    // '.', so a name with '/', '[', ':', quotes or spaces never reaches the XPath expression
    // below.
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    });
}

xml::XmlNode FirstElement(const xml::XmlDocument& document, const std::string& tag) {
    if (!IsXmlName(tag)) {
        return {};
    }
    // The parentheses select the first match in the whole document; "//tag[1]" would instead match
    // every such tag that is first among its siblings.
    return document.SelectSingleNode("(//" + tag + ")[1]");
}

// "Items_3" -> ("Items", 3); false for a segment without an index.
bool SplitIndexed(const std::string& segment, std::string& name, int& index) {
    // The last underscore splits name from index, so "Sub_Items_2" gives name "Sub_Items" and is
    // refused; the index must parse and lie in 0..100000.
    const size_t underscore = segment.rfind('_');
    if (underscore == std::string::npos || underscore + 1 >= segment.size()) {
        return false;
    }
    long long value = 0;
    if (!TryParseInt(segment.substr(underscore + 1), value) || value < 0 || value > 100000) {
        return false;
    }
    name = segment.substr(0, underscore);
    index = static_cast<int>(value);
    // name and index are written before the name check, so a segment such as "Tabs_2" fills them
    // yet answers false, and the caller then treats the whole path as a plain property path.
    return SameText(name, "Items") || SameText(name, "Columns");
}

// The tab widget a tab sheet is a page of, with the page's index; null for any other component.
QTabWidget* PageOwner(QObject* component, int& index) {
    // A page's parent is the tab widget's internal stack, whose parent is the tab widget; indexOf
    // answers -1 for a widget that is not one of its pages, which makes the result null.
    auto* page = qobject_cast<QWidget*>(component);
    QObject* stack = page ? page->parent() : nullptr;
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parent()) : nullptr;
    index = tabs ? tabs->indexOf(page) : -1;
    return index >= 0 ? tabs : nullptr;
}

// Counts nodes depth-first in pre-order across all top-level items. Example: top-level A with
// children A1 and A2, then B: index 0 is A, 2 is A2, 3 is B; an index past the last node gives
// null.
QTreeWidgetItem* NodeInTreeOrder(QTreeWidget* tree, int index) {
    int seen = 0;
    QTreeWidgetItem* found = nullptr;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        if (found) {
            return;
        }
        if (seen++ == index) {
            found = item;
            return;
        }
        for (int i = 0; i < item->childCount(); ++i) {
            walk(item->child(i));
        }
    };
    for (int i = 0; i < tree->topLevelItemCount() && !found; ++i) {
        walk(tree->topLevelItem(i));
    }
    return found;
}

} // namespace

std::string LanguageCode(std::string_view codePage) {
    if (codePage == "936") {
        return "CHS";
    }
    if (codePage == "950") {
        return "CHT";
    }
    if (codePage == "437") {
        return "ENG";
    }
    return {};
}

std::string LanguageFolder(TDesignType designType) {
    std::string base;
    std::string codePage;
    if (designType == TDesignType::dtClient) {
        const TCorvaneIniC config;
        base = config.ClientPath;
        codePage = config.UICodePage;
    } else {
        const TCorvaneIniS config;
        base = config.ServerPath;
        codePage = config.UICodePage;
    }
    const std::string code = LanguageCode(codePage);
    if (code.empty() || base.empty()) {
        return {};
    }
    // The base is concatenated as it stands: base "/app/" with code page "950" gives
    // "/app/MultiLanguage/CHT/".
    const std::string folder = base + "MultiLanguage/" + code + "/";
    return DirectoryExists(folder) ? folder : std::string();
}

std::string GetLangText(const TCodeConverter& converter, std::string_view className, std::string_view key,
                        bool convertDefault, std::string_view defaultText) {
    // The fallback is prepared before any file work, so every early return and any std::exception
    // while loading answer the same default.
    const std::string fallback = convertDefault ? converter.ToDisplayText(defaultText) : std::string(defaultText);
    try {
        // When LanguageFolder is empty the path is just className + ".Lng".
        const std::string file = LanguageFolder(converter.DesignType) + std::string(className) + ".Lng";
        if (!FileExists(file)) {
            return fallback;
        }
        xml::XmlDocument document;
        if (!document.Load(file)) {
            return fallback;
        }
        const xml::XmlNode node = FirstElement(document, std::string(key));
        if (node.IsNull() || !node.HasAttribute("Msg")) {
            return fallback;
        }
        // Msg is read as UTF-8 and converted into the converter's interface code page, or into
        // "936" when codepage::IsKnownCodePage rejects that page.
        const std::string page = codepage::IsKnownCodePage(converter.UICodePage) ? converter.UICodePage : "936";
        return codepage::FromUtf8(node.Attribute("Msg"), page);
    } catch (const std::exception&) {
        return fallback;
    }
}

bool ApplyLanguageAttribute(QObject* component, const std::string& path, const QString& value) {
    // Only the first dot splits the path: "Columns_2.Caption" gives first "Columns_2" and rest
    // "Caption".
    const size_t dot = path.find('.');
    const std::string first = path.substr(0, dot);
    const std::string rest = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    std::string name;
    int index = 0;
    if (SplitIndexed(first, name, index)) {
        // A bare Items_N rewrites the whole list, padding with empty lines first. Example: a combo
        // with two items and path "Items_4" ends with five items, rows 2 and 3 empty.
        if (SameText(name, "Items") && rest.empty()) {
            QStringList lines;
            if (!ReadLines(component, "Items", lines)) {
                return false;
            }
            while (lines.size() <= index) {
                lines << QString();
            }
            lines[index] = value;
            return WriteLines(component, "Items", lines);
        }
        if (SameText(name, "Items") && SameText(rest, "Caption")) {
            // Items_N.Caption addresses top-level tree items (column 0) or list rows; an index
            // beyond the current count is refused, not padded.
            if (auto* tree = qobject_cast<QTreeWidget*>(component); tree && index < tree->topLevelItemCount()) {
                tree->topLevelItem(index)->setText(0, value);
                return true;
            }
            if (auto* list = qobject_cast<QListWidget*>(component); list && index < list->count()) {
                list->item(index)->setText(value);
                return true;
            }
            return false;
        }
        if (SameText(name, "Items") && SameText(rest, "Text")) {
            // Items_N.Text counts every tree node in pre-order, nested ones included.
            if (auto* tree = qobject_cast<QTreeWidget*>(component)) {
                if (QTreeWidgetItem* node = NodeInTreeOrder(tree, index)) {
                    node->setText(0, value);
                    return true;
                }
            }
            return false;
        }
        if (SameText(name, "Columns") && SameText(rest, "Caption")) {
            if (auto* tree = qobject_cast<QTreeWidget*>(component); tree && index < tree->columnCount()) {
                tree->headerItem()->setText(index, value);
                return true;
            }
            if (auto* grid = qobject_cast<QTableWidget*>(component); grid && index < grid->columnCount()) {
                // A table column may have no header item yet; one is created here and the table
                // takes ownership of it.
                QTableWidgetItem* header = grid->horizontalHeaderItem(index);
                if (!header) {
                    grid->setHorizontalHeaderItem(index, header = new QTableWidgetItem());
                }
                header->setText(value);
                return true;
            }
            return false;
        }
        // Another property of an indexed item: the walk stays at the collection.
        return false;
    }
    // A tab sheet's caption is the text of its tab.
    int page = -1;
    // Tried before SetPropByPath, so a tab page's Caption lands on its tab rather than on the page
    // widget.
    if (SameText(path, "Caption")) {
        if (QTabWidget* tabs = PageOwner(component, page)) {
            tabs->setTabText(page, value);
            return true;
        }
    }
    if (SetPropByPath(component, QString::fromStdString(path), value)) {
        return true;
    }
    // A single-segment path left over: Lines, Items or Panels are split on '\n' when ReadLines can
    // read that name from this component (the read serves only as that test); any other name goes
    // to WriteTextProperty.
    if (rest.empty()) {
        QStringList lines;
        if ((SameText(first, "Lines") || SameText(first, "Items") || SameText(first, "Panels")) &&
            ReadLines(component, first, lines)) {
            return WriteLines(component, first, value.split('\n'));
        }
        return WriteTextProperty(component, first, value);
    }
    return false;
}

TLangReader::TLangReader(const xml::XmlDocument& document, std::vector<std::string> excludeControls)
    : m_document(document), m_exclude(std::move(excludeControls)) {}

bool TLangReader::IsExcluded(const QString& name) const {
    // Both the component name and each excluded name are trimmed, then compared with SameText.
    const std::string trimmed = Trim(name.toStdString());
    return std::any_of(m_exclude.begin(), m_exclude.end(),
                       [&](const std::string& excluded) { return SameText(Trim(excluded), trimmed); });
}

void TLangReader::Apply(QObject* component, const xml::XmlNode& element) {
    // Per element the handlers run in this order: BeforeLoadComponent, then each attribute (the
    // default assignment only when OnAttribute is absent or answers false), then
    // AfterLoadComponent.
    if (BeforeLoadComponent) {
        BeforeLoadComponent(component, element);
    }
    // A combo box keeps its selected item across the reading.
    auto* combo = qobject_cast<QComboBox*>(component);
    // Saved once before all attributes and restored only while still below the item count; a saved
    // -1 clears whatever the attributes selected.
    const int selected = combo ? combo->currentIndex() : -1;
    for (const auto& [path, value] : element.Attributes()) {
        if (OnAttribute && OnAttribute(component, path, value)) {
            continue;
        }
        // The answer is dropped: an attribute that cannot be applied is ignored.
        ApplyLanguageAttribute(component, path, QString::fromStdString(value));
    }
    if (combo && selected < combo->count()) {
        combo->setCurrentIndex(selected);
    }
    if (AfterLoadComponent) {
        AfterLoadComponent(component, element);
    }
}

void TLangReader::ReadTree(QObject* component, bool isRoot) {
    if (isRoot) {
        // The root gets the document element first and then, when its name matches a tag, that
        // element too, so the named element's values are applied last.
        const xml::XmlNode root = m_document.DocumentElement();
        if (!root.IsNull()) {
            Apply(component, root);
        }
    }
    const QString name = component->objectName();
    // Exclusion only skips the component's own element; its children are still visited.
    if (!name.isEmpty() && !IsExcluded(name)) {
        const xml::XmlNode element = FirstElement(m_document, name.toStdString());
        if (!element.IsNull()) {
            Apply(component, element);
        }
    }
    // A copy of guarded pointers: applying a value or a load-component handler may add or delete components.
    std::vector<QPointer<QObject>> children;
    for (QObject* child : component->children()) {
        children.emplace_back(child);
    }
    for (const QPointer<QObject>& child : children) {
        // A child deleted while an earlier sibling was read is skipped.
        if (child) {
            ReadTree(child, false);
        }
    }
}

void TLangReader::ReadComponent(QObject* component) {
    if (component) {
        ReadTree(component, true);
    }
}

TKtLangController::TKtLangController(QObject* parent, TDesignType designType)
    : QObject(parent), DesignType(designType) {
    setObjectName("LangController");
}

TKtLangController::~TKtLangController() = default;

void TKtLangController::SetActive(bool active) {
    // Setting the current state again does nothing and fires no handler.
    if (active == Active()) {
        return;
    }
    if (!active) {
        if (BeforeClose) {
            BeforeClose(this);
        }
        // The reader holds a reference to the document, so it is released first.
        m_reader.reset();
        m_document.reset();
        if (AfterClose) {
            AfterClose(this);
        }
        return;
    }
    if (BeforeOpen) {
        BeforeOpen(this);
    }
    // The old reader goes before parsing starts, so if parsing throws the controller is left
    // inactive.
    m_reader.reset();
    auto document = std::make_unique<xml::XmlDocument>();
    if (!DocumentText.empty()) {
        if (!document->LoadXml(DocumentText)) {
            throw xml::EXmlError(document->ErrorText());
        }
    } else {
        if (m_fileName.empty()) {
            throw Exception("Cannot Find File " + m_fileName + "!");
        }
        if (!document->Load(m_fileName)) {
            throw xml::EXmlError(document->ErrorText());
        }
    }
    // A document without a root element is refused, so ReadTree always has a document element to
    // apply to the root.
    if (document->DocumentElement().IsNull()) {
        throw xml::EXmlError("The language document has no document element");
    }
    m_document = std::move(document);
    m_reader = std::make_unique<TLangReader>(*m_document, m_exclude);
    // The handlers are copied into the reader here, so handlers assigned on the controller later
    // take effect only at the next activation; the exclusion list, in contrast, is forwarded by
    // SetExcludeControls.
    m_reader->BeforeLoadComponent = BeforeLoadComponent;
    m_reader->AfterLoadComponent = AfterLoadComponent;
    m_reader->OnAttribute = OnAttribute;
    if (AfterOpen) {
        AfterOpen(this);
    }
}

void TKtLangController::SetLangPackageName(const std::string& name) {
    if (name == m_packageName) {
        return;
    }
    m_packageName = name;
    // Deactivating when the file changes makes the next SetActive(true) parse the new file instead
    // of keeping the old document.
    const std::string fileName = LanguageFolder(DesignType) + name + ".Lng";
    if (fileName != m_fileName) {
        m_fileName = fileName;
        SetActive(false);
    }
}

void TKtLangController::SetExcludeControls(std::vector<std::string> names) {
    m_exclude = std::move(names);
    if (m_reader) {
        m_reader->SetExcludeControls(m_exclude);
    }
}

void TKtLangController::ReadComponent(QObject* component) {
    if (!m_reader) {
        throw Exception("No active LanguageController!");
    }
    m_reader->ReadComponent(component);
}

std::vector<std::string> ClassChain(const QObject* component) {
    std::vector<std::string> chain;
    // Walks from the object's own class up through its superclasses, drops any namespace prefix
    // and stops at the first name made of 'Q' and an upper-case letter. Example: corvane::B
    // derived from corvane::A derived from QObject yields A, B after the reversal.
    for (const QMetaObject* meta = component ? component->metaObject() : nullptr; meta; meta = meta->superClass()) {
        std::string name = meta->className();
        const size_t scope = name.rfind("::");
        if (scope != std::string::npos) {
            name = name.substr(scope + 2);
        }
        if (name.size() > 1 && name[0] == 'Q' && std::isupper(static_cast<unsigned char>(name[1]))) {
            break;
        }
        chain.push_back(name);
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

void LoadLanguage(TKtLangController& controller, QObject* component) {
    // Packages are applied base class first, so a derived class's values override its bases'. A
    // class without a file is skipped, yet its name still repoints and may deactivate the
    // controller.
    for (const std::string& name : ClassChain(component)) {
        controller.SetLangPackageName(name);
        if (FileExists(controller.FileName())) {
            controller.SetActive(true);
            controller.ReadComponent(component);
        }
    }
}

} // namespace corvane
