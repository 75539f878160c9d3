/*
 * A modal window that lists a document's approval records in a read-only table, one selectable row
 * at a time. SetRows builds m_cells, the 8-bit texts with the titles as row 0 and a number from 1
 * before each record. It widens m_widths from the initial widths by every cell, then fills the
 * grid and sizes the grid and the window from those widths. TextLines reads the same m_cells and
 * m_widths, so the saved text file has the grid's columns. N1Click asks for a path, writes through
 * SaveToFile and opens the file. Execute runs its own event loop until the window is hidden.
 */
#include "module/windows/FWDInfo.h"

#include "module/util/DocumentOpener.h"
#include "platform/suite/GbText.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/Responder.h"
#include "platform/ui/UiText.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

#include <fstream>

namespace corvane {

TfrmWDInfo::TfrmWDInfo(QWidget* parent) : TKtForm(parent) {
    setObjectName(QStringLiteral("frmWDInfo"));
    // Captions pass through GbText, then the form's converter into the interface code page, then
    // Text into a QString.
    setWindowTitle(Text(ConvertString(GbText("签核状况"))));
    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setColumnCount(static_cast<int>(TSignoffHistory::ColumnTitles().size()));
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(20);
    StringGrid1->horizontalHeader()->setHighlightSections(false);
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    btnOK = new QPushButton(Text(ConvertString(GbText("确定"))), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(Text(ConvertString(GbText("存成文字档"))));
    N1->setObjectName(QStringLiteral("N1"));
    N1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    N1->setShortcutContext(Qt::WindowShortcut);
    // Added to the window as well as to the menu, so Ctrl+S works while the window has focus
    // without opening the popup.
    addAction(N1);
    connect(N1, &QAction::triggered, this, [this] { ui::RunGuarded([this] { N1Click(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { btnOKClick(); }); });
    connect(StringGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) {
                ui::RunGuarded([&] { PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(at)); });
            });
    // Starting with no rows gives the titles, widths and the smallest window size before any data
    // arrives.
    SetRows({});
}

void TfrmWDInfo::SetRows(const std::vector<TApprovalRecord>& rows) {
    const auto& titles = TSignoffHistory::ColumnTitles();
    const auto& initial = TSignoffHistory::InitialWidths();
    // m_cells is rebuilt on every call, and its row 0 is always the converted titles.
    m_cells.clear();
    std::vector<std::string> header;
    for (const char* title : titles) {
        header.push_back(ConvertString(GbText(title)));
    }
    m_cells.push_back(header);
    for (size_t r = 0; r < rows.size(); ++r) {
        // Input record r becomes m_cells row r+1 with "r+1" in front. For example, the third
        // record starts with "3", followed by the record's own cells in order.
        std::vector<std::string> line{std::to_string(r + 1)};
        line.insert(line.end(), rows[r].begin(), rows[r].end());
        m_cells.push_back(line);
    }
    // Widths restart from the initial widths and only grow. Each column takes WidenedWidth over
    // every cell, titles included. Cells past the number of initial widths are not measured.
    m_widths.assign(initial.begin(), initial.end());
    for (const std::vector<std::string>& line : m_cells) {
        for (size_t c = 0; c < line.size() && c < m_widths.size(); ++c) {
            m_widths[c] = TSignoffHistory::WidenedWidth(m_widths[c], line[c]);
        }
    }

    StringGrid1->clearContents();
    // Titles go to the horizontal header, not to a grid row, so m_cells row r lands on grid row
    // r-1.
    StringGrid1->setRowCount(static_cast<int>(rows.size()));
    for (size_t c = 0; c < header.size(); ++c) {
        StringGrid1->setHorizontalHeaderItem(static_cast<int>(c), new QTableWidgetItem(Text(header[c])));
        StringGrid1->setColumnWidth(static_cast<int>(c), m_widths[c]);
    }
    for (size_t r = 1; r < m_cells.size(); ++r) {
        for (size_t c = 0; c < m_cells[r].size(); ++c) {
            auto* item = new QTableWidgetItem(Text(m_cells[r][c]));
            if (c == 0) {
                // The fixed column: the row's number, shaded like the titles.
                item->setBackground(palette().button());
                item->setTextAlignment(Qt::AlignCenter);
            }
            StringGrid1->setItem(static_cast<int>(r - 1), static_cast<int>(c), item);
        }
    }
    // An empty list leaves no row selected.
    if (!rows.empty()) {
        StringGrid1->selectRow(0);
    }

    // The grid as high as its rows and 30 pixels, at most the screen less 170; the window around it.
    int gridWidth = 2 * StringGrid1->frameWidth();
    // The grid is as wide as all its columns plus its frame on both sides, so no horizontal
    // scrolling is needed.
    for (const int width : m_widths) {
        gridWidth += width;
    }
    // Example: 10 rows of 20 px under a 24 px header give 224. On an 900 px screen the grid height
    // is min(254, 730) = 254.
    const int rowsHeight = StringGrid1->horizontalHeader()->sizeHint().height() +
                           static_cast<int>(rows.size()) * StringGrid1->verticalHeader()->defaultSectionSize();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, 768 px is taken as the available height.
    const int screenHeight = screen ? screen->availableGeometry().height() : 768;
    const int gridHeight = std::min(rowsHeight + 30, screenHeight - 170);
    StringGrid1->setGeometry(5, 5, gridWidth, gridHeight);
    // The grid sits 5 px in from the left and top and the window adds 5 px on the right. The OK
    // button is centred 20 px below the grid, and the window ends 70 px below the grid's height.
    resize(gridWidth + 10, gridHeight + 70);
    btnOK->setGeometry((width() - 80) / 2, gridHeight + 25, 80, 26);
}

std::vector<std::string> TfrmWDInfo::TextLines() const {
    std::vector<std::string> lines;
    for (const std::vector<std::string>& row : m_cells) {
        std::string line;
        // Every cell is padded to its column's width by PaddedCell, and no separator is added
        // between cells, so columns line up as in the grid.
        for (size_t c = 0; c < row.size() && c < m_widths.size(); ++c) {
            line += TSignoffHistory::PaddedCell(row[c], m_widths[c]);
        }
        lines.push_back(line);
    }
    return lines;
}

bool TfrmWDInfo::SaveToFile(const std::string& path) const {
    // Binary mode with explicit "\r\n" gives the same line ends on every platform, and trunc
    // replaces any existing file.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return false;
    }
    for (const std::string& line : TextLines()) {
        file << line << "\r\n";
    }
    file.flush();
    // The stream state after the flush tells whether every line was written.
    return static_cast<bool>(file);
}

void TfrmWDInfo::N1Click() {
    QFileDialog SaveDialog1(this);
    SaveDialog1.setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1.setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1.setOption(QFileDialog::DontUseNativeDialog);
    SaveDialog1.setDefaultSuffix(QStringLiteral("txt"));
    SaveDialog1.setNameFilter(Text(ConvertString(GbText("文本文件(*.txt)"))));
    // The overwrite prompt is the dialog's own (QFileDialog asks unless told not to).
    if (ui::ExecModal(SaveDialog1) != QDialog::Accepted || SaveDialog1.selectedFiles().isEmpty()) {
        return;
    }
    // Only the first selected file is used.
    const std::string path = SaveDialog1.selectedFiles().front().toStdString();
    if (!SaveToFile(path)) {
        ui::MessageDialogRequest request;
        request.Text = Text(ConvertString(GbText("文档保存失败 !")));
        request.Caption = QStringLiteral("Information");
        request.Type = ui::MsgDlgType::Error;
        request.Buttons = {ui::mbOK};
        request.DefaultButton = ui::mbOK;
        request.Parent = this;
        ui::ShowMessageDialog(request);
        return;
    }
    // The file is opened only after a write that succeeded.
    OpenDocument(path);
}

void TfrmWDInfo::btnOKClick() { close(); }

void TfrmWDInfo::Execute() {
    // Application-modal, and the loop below blocks the caller until close() hides the window.
    // WaitForMoreEvents sleeps between events rather than spinning.
    setWindowModality(Qt::ApplicationModal);
    show();
    StringGrid1->setFocus();
    QEventLoop loop;
    while (isVisible()) {
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void TfrmWDInfo::keyPressEvent(QKeyEvent* event) {
    // Escape closes like OK; every other key goes on to TKtForm.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TKtForm::keyPressEvent(event);
}

} // namespace corvane
