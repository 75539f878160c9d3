/*
 * Builds the host's small modal windows: a lookup grid with a search box, a link notice, a
 * calculator, and date, phrase and character pickers, plus the message and unsaved-changes
 * questions and Qt's own translations. WindowPickers wraps the pickers as callbacks in a Pickers
 * object. Each callback builds its window, runs it with ui::ExecModal and turns the outcome into
 * what its caller expects, with the caller's value left as it was on cancel. Titles and captions
 * come from Tr for the UI code page.
 */
#include "workcenter/Windows.h"

#include "platform/sys/NumberFormat.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/Responder.h"
#include "workcenter/WorkCenterText.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTranslator>
#include <QVBoxLayout>

namespace corvane::host {

namespace {

// Moves the table's selection from the search box with the arrow keys.
class ArrowKeys : public QObject {
public:
    // Parented to the table, so the filter is deleted together with the table it drives.
    explicit ArrowKeys(QTableWidget* table) : QObject(table), m_table(table) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Only row navigation is forwarded, and true stops the line edit from handling it as
            // well. Typing, Left and Right stay in the search box.
            if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
                QCoreApplication::sendEvent(m_table, event);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableWidget* m_table;
};

} // namespace

// Cells past the column count are dropped, and short rows leave cells without an item. With two
// columns, a row of three values shows only its first two.
LookupWindow::LookupWindow(const QString& title, const std::vector<std::string>& columns,
                           const std::vector<std::vector<std::string>>& rows, bool multiple,
                           const std::string& uiCodePage, QWidget* parent)
    : QDialog(parent), m_search(new QLineEdit(this)), m_table(new QTableWidget(this)) {
    setObjectName("frmLookup");
    setWindowTitle(title);
    m_search->setObjectName("edSearch");
    m_search->setPlaceholderText(Tr(Text::LookupSearch, uiCodePage));
    m_table->setObjectName("gdRows");
    m_table->setColumnCount(static_cast<int>(columns.size()));
    QStringList headers;
    for (const std::string& column : columns) {
        headers << QString::fromStdString(column);
    }
    m_table->setHorizontalHeaderLabels(headers);
    m_table->setRowCount(static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size() && c < columns.size(); ++c) {
            m_table->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(QString::fromStdString(rows[r][c])));
        }
    }
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    // The first row is preselected, so Ok or Enter picks it without touching the grid.
    if (m_table->rowCount() > 0) {
        m_table->selectRow(0);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_search);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    resize(520, 360);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    ui::ConnectGuarded(m_search, &QLineEdit::textChanged, this, &LookupWindow::Filter);
    // Up and down in the search box move through the rows.
    m_search->installEventFilter(new ArrowKeys(m_table));
    // Focus starts in the search box, so typing filters at once.
    m_search->setFocus();
}

// Setting the text after the delegated constructor has connected Filter fires textChanged, so the
// rows open already narrowed to the request's search.
LookupWindow::LookupWindow(const LookupRequest& request, const std::string& uiCodePage, QWidget* parent)
    : LookupWindow(QString::fromStdString(request.Title), request.Columns, request.Rows, request.Multiple, uiCodePage,
                   parent) {
    m_search->setText(QString::fromStdString(request.Search));
}

// A row stays visible when any cell contains the text, ignoring case. Empty text keeps every row.
// The selection is then moved to the first visible row, or cleared when nothing matches. For
// example, with "ab" the rows "Abc" and "xyz" leave only the first, selected.
void LookupWindow::Filter(const QString& text) {
    int first = -1;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        bool match = text.isEmpty();
        for (int c = 0; c < m_table->columnCount() && !match; ++c) {
            const QTableWidgetItem* item = m_table->item(r, c);
            // A cell without an item, as in a short row, never matches.
            match = item && item->text().contains(text, Qt::CaseInsensitive);
        }
        m_table->setRowHidden(r, !match);
        if (match && first < 0) {
            first = r;
        }
    }
    m_table->clearSelection();
    if (first >= 0) {
        m_table->selectRow(first);
    }
}

// Rows count as picked when visible and their first cell is selected, which stands for the whole
// row under SelectRows. Each picked row becomes an array of every column's text, with empty
// strings for missing cells. The result is an array of rows even under single selection, and an
// empty variant when nothing is picked.
Variant LookupWindow::Picked() const {
    std::vector<Variant> rows;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        if (m_table->isRowHidden(r) || !m_table->item(r, 0) || !m_table->item(r, 0)->isSelected()) {
            continue;
        }
        std::vector<Variant> row;
        for (int c = 0; c < m_table->columnCount(); ++c) {
            const QTableWidgetItem* item = m_table->item(r, c);
            row.push_back(item ? item->text().toStdString() : std::string());
        }
        rows.push_back(VarArrayOf(row));
    }
    return rows.empty() ? Variant() : VarArrayOf(rows);
}

LinkNoticeWindow::LinkNoticeWindow(const QString& title, const QString& address, const std::string& uiCodePage,
                                   QWidget* parent)
    : QDialog(parent) {
    setObjectName("frmLinkNotice");
    setWindowTitle(Tr(Text::LinkTitle, uiCodePage));
    // Escaping keeps quotes, ampersands and angle brackets in the address or title from breaking
    // the rich-text link.
    auto* link = new QLabel("<a href=\"" + address.toHtmlEscaped() + "\">" + title.toHtmlEscaped() + "</a>", this);
    link->setObjectName("lblLink");
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    auto* where = new QLabel(address.toHtmlEscaped(), this);
    where->setObjectName("lblAddress");
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* open = buttons->addButton(Tr(Text::LinkOpen, uiCodePage), QDialogButtonBox::AcceptRole);
    open->setObjectName("btnOpen");
    open->setDefault(true);
    buttons->addButton(QDialogButtonBox::Close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(link);
    layout->addWidget(where);
    layout->addWidget(buttons);
    // Clicking the link only accepts the dialog; the caller decides what to do on Accepted. The
    // default Open button also accepts, and Close rejects.
    connect(link, &QLabel::linkActivated, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Only code pages 936 and 950 map to a locale. Any other returns false without installing
// anything.
bool InstallQtTranslations(QCoreApplication& app, const std::string& uiCodePage) {
    const char* locale = uiCodePage == "936" ? "zh_CN" : uiCodePage == "950" ? "zh_TW" : nullptr;
    if (!locale) {
        return false;
    }
    // Parented to the application so it lives as long as the translation is in use; on a failed
    // load it is deleted again.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QString::fromLatin1(locale)), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

// Kinds 1 to 3 have their own sets; every other value, including zero or a negative one, gets the
// default set.
std::vector<std::string> PickerCharacters(int kind) {
    switch (kind) {
    case 1:
        return {"㎡", "㎥", "㎏", "㎎", "㎜", "㎝", "㎞", "℃", "℉", "‰", "％", "￥", "＄", "£"};
    case 2:
        return {"α", "β", "γ", "δ", "ε", "θ", "λ", "μ", "π", "σ", "φ", "ω", "Δ", "Σ", "Ω"};
    case 3:
        return {"①", "②", "③", "④", "⑤", "⑥", "⑦", "⑧", "⑨", "⑩", "Ⅰ", "Ⅱ", "Ⅲ", "Ⅳ", "Ⅴ"};
    default:
        return {"±", "×", "÷", "°", "‰", "※", "√", "∑", "≤", "≥", "≠", "∞", "→", "←", "★", "☆"};
    }
}

CalculatorWindow::CalculatorWindow(const QString& expression, const std::string& uiCodePage, QWidget* parent)
    : QDialog(parent), m_expression(new QLineEdit(expression, this)), m_value(new QLabel(this)) {
    setObjectName("frmCalculator");
    setWindowTitle(Tr(Text::Calculator, uiCodePage));
    m_expression->setObjectName("edExpression");
    m_expression->setPlaceholderText(Tr(Text::CalculatorHint, uiCodePage));
    m_value->setObjectName("lblValue");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_expression);
    layout->addWidget(m_value);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The value follows every edit. It is also set once right after, because the initial text was
    // given before this connection and fired no signal.
    ui::ConnectGuarded(m_expression, &QLineEdit::textChanged, this,
                       [this] { m_value->setText(ValueText()); });
    m_value->setText(ValueText());
    // The whole expression is selected so that typing replaces it.
    m_expression->selectAll();
    m_expression->setFocus();
    resize(320, 100);
}

QString CalculatorWindow::ValueText() const {
    double value = 0;
    // An expression that does not evaluate, such as one still being typed, shows "= ?" instead of
    // an error.
    if (!EvaluateExpression(m_expression->text().toStdString(), value)) {
        return QString::fromUtf8("= ?");
    }
    return "= " + QString::fromStdString(FloatToStr(value));
}

void ShowHostMessage(ui::MsgDlgType type, const QString& caption, const std::string& text, const std::string& uiCodePage,
                     QWidget* parent) {
    ui::MessageDialogRequest request;
    request.Type = type;
    request.Buttons = {ui::mbOK};
    request.DefaultButton = ui::mbOK;
    request.ButtonCaptions[ui::mbOK] = Tr(Text::Ok, uiCodePage);
    request.Caption = caption;
    request.Text = QString::fromStdString(text);
    request.Parent = parent;
    ui::ShowMessageDialog(request);
}

// Yes answers what save returns, so a failed save keeps the window open. No answers true and drops
// the changes; Cancel or closing the question answers false.
bool ResolveUnsavedChanges(QWidget& window, const QString& question, const std::function<bool()>& save) {
    ui::MessageDialogRequest request;
    request.Type = ui::MsgDlgType::Confirmation;
    request.Caption = window.windowTitle();
    request.Text = question;
    request.Buttons = {ui::mbYes, ui::mbNo, ui::mbCancel};
    request.DefaultButton = ui::mbYes;
    request.Parent = &window;
    const int answer = ui::ShowMessageDialog(request);
    return answer == ui::mrYes ? save() : answer == ui::mrNo;
}

// Each callback captures the parent pointer and the code page by value, and builds a fresh window
// on every call.
std::shared_ptr<Pickers> WindowPickers(QWidget* parent, const std::string& uiCodePage) {
    auto pickers = std::make_shared<Pickers>();
    pickers->PickRows = [parent, uiCodePage](const LookupRequest& request) {
        LookupWindow window(request, uiCodePage, parent);
        // Cancel gives the same empty variant as accepting with nothing picked.
        return ui::ExecModal(window) == QDialog::Accepted ? window.Picked() : Variant();
    };
    pickers->Calculate = [parent, uiCodePage](std::string& expression) {
        CalculatorWindow window(QString::fromStdString(expression), uiCodePage, parent);
        if (ui::ExecModal(window) != QDialog::Accepted) {
            return false;
        }
        // Only an accepted window changes the expression. Ok accepts even when the text does not
        // evaluate, and the caller gets the text, not the value.
        expression = window.Expression()->text().toStdString();
        return true;
    };
    pickers->PickDate = [parent, uiCodePage](const std::string& date) {
        QDialog dialog(parent);
        dialog.setObjectName("frmCalendar");
        dialog.setWindowTitle(Tr(Text::DateTitle, uiCodePage));
        auto* calendar = new QCalendarWidget(&dialog);
        calendar->setObjectName("calDate");
        // Slashes and dashes are removed, so yyyy/MM/dd and yyyy-MM-dd both read as yyyyMMdd. A
        // date that does not parse leaves the calendar on its own default.
        const QDate initial = QDate::fromString(QString::fromStdString(date).remove('/').remove('-'), "yyyyMMdd");
        if (initial.isValid()) {
            calendar->setSelectedDate(initial);
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(calendar);
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
        // Cancel returns the date exactly as given. Acceptance returns yyyyMMdd without
        // separators, whatever form came in.
        if (ui::ExecModal(dialog) != QDialog::Accepted) {
            return date;
        }
        return calendar->selectedDate().toString("yyyyMMdd").toStdString();
    };
    pickers->PickPhrase = [parent, uiCodePage](std::vector<std::string>& phrases, std::string& picked) {
        QDialog dialog(parent);
        dialog.setObjectName("frmPhrase");
        dialog.setWindowTitle(Tr(Text::PhraseTitle, uiCodePage));
        auto* list = new QListWidget(&dialog);
        list->setObjectName("lbPhrases");
        for (const std::string& phrase : phrases) {
            list->addItem(QString::fromStdString(phrase));
        }
        auto* edit = new QLineEdit(QString::fromStdString(picked), &dialog);
        edit->setObjectName("edPhrase");
        auto* add = new QPushButton(Tr(Text::PhraseAdd, uiCodePage), &dialog);
        auto* remove = new QPushButton(Tr(Text::PhraseDelete, uiCodePage), &dialog);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(list);
        layout->addWidget(edit);
        layout->addWidget(add);
        layout->addWidget(remove);
        layout->addWidget(buttons);
        // The lambdas capture the local widgets by reference, which holds because the dialog and
        // its connections end within this call. Add trims the text, ignores blanks and allows
        // duplicates.
        ui::ConnectGuarded(add, &QPushButton::clicked, add, [&] {
            if (!edit->text().trimmed().isEmpty()) {
                list->addItem(edit->text().trimmed());
            }
        });
        ui::ConnectGuarded(remove, &QPushButton::clicked, remove,
                           [&] { delete list->takeItem(list->currentRow()); });
        // Choosing a phrase copies it into the edit, so Ok answers either the chosen phrase or
        // whatever was typed.
        QObject::connect(list, &QListWidget::currentTextChanged, edit, &QLineEdit::setText);
        QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        const bool ok = ui::ExecModal(dialog) == QDialog::Accepted;
        // The list is written back even on cancel, so added and removed phrases reach the caller
        // either way; picked changes only on Ok.
        phrases.clear();
        for (int i = 0; i < list->count(); ++i) {
            phrases.push_back(list->item(i)->text().toStdString());
        }
        if (ok) {
            picked = edit->text().toStdString();
        }
        return ok;
    };
    pickers->PickCharacter = [parent, uiCodePage](int kind) {
        QDialog dialog(parent);
        dialog.setObjectName("frmCharacters");
        dialog.setWindowTitle(Tr(Text::CharacterTitle, uiCodePage));
        auto* list = new QListWidget(&dialog);
        list->setObjectName("lbCharacters");
        for (const std::string& character : PickerCharacters(kind)) {
            list->addItem(QString::fromStdString(character));
        }
        list->setCurrentRow(0);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(list);
        layout->addWidget(buttons);
        QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        // Cancel, or no current item, gives an empty string; the first character is preselected so
        // Ok picks it.
        if (ui::ExecModal(dialog) != QDialog::Accepted || !list->currentItem()) {
            return std::string();
        }
        return list->currentItem()->text().toStdString();
    };
    return pickers;
}

} // namespace corvane::host
