/*
 * Shows a paste's refused rows in a dialog. It has a summary label, a read-only table with one row
 * per reason giving its block row, column title and reason, and buttons to copy or close. The
 * table is filled once in the constructor from the failures. The copy button puts on the clipboard
 * the block the caller passed, as it came, however many rows the table shows.
 */
#include "module/windows/PasteFailures.h"

#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/UiText.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvane {

namespace {

QString Localised(const char* simplified, const char* traditional, const char* english) {
    const std::string& page = ui::UiCodePage();
    // Code page 936 picks the simplified text, 950 the traditional one and any other page the
    // English one; the chosen text is read as UTF-8.
    return QString::fromUtf8(page == "936" ? simplified : page == "950" ? traditional : english);
}

} // namespace

TfrmPasteFailures::TfrmPasteFailures(QWidget* parent, const QString& summary,
                                     const std::vector<TPasteFailure>& failures, QString block)
    : QDialog(parent), m_block(std::move(block)) {
    setObjectName(QStringLiteral("frmPasteFailures"));
    setWindowTitle(Localised("未贴上的资料", "未貼上的資料", "Rows not pasted"));
    resize(640, 360);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(summary, this);
    label->setObjectName(QStringLiteral("lblSummary"));
    label->setWordWrap(true);
    layout->addWidget(label);

    m_list = new QTableWidget(this);
    m_list->setObjectName(QStringLiteral("lstFailures"));
    m_list->setColumnCount(3);
    m_list->setHorizontalHeaderLabels({Localised("区块行", "區塊列", "Block row"), Localised("栏位", "欄位", "Column"),
                                       Localised("原因", "原因", "Reason")});
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    int shown = 0;
    int total = 0;
    // total counts every reason of every failure, and the table gets at most kShownReasons rows:
    // with 1500 reasons it shows 1000 and the note below reports 500 more.
    for (const TPasteFailure& failure : failures) {
        total += static_cast<int>(failure.Reasons.size());
    }
    m_list->setRowCount(std::min(total, kShownReasons));
    for (const TPasteFailure& failure : failures) {
        for (const auto& [column, reason] : failure.Reasons) {
            // Once the cap is reached, each remaining failure stops at its first reason, so no
            // item is set past the table's row count.
            if (shown == kShownReasons) {
                break;
            }
            m_list->setItem(shown, 0, new QTableWidgetItem(QString::number(failure.BlockRow)));
            // A reason from posting has an empty column title, so its column cell stays blank.
            m_list->setItem(shown, 1, new QTableWidgetItem(column));
            m_list->setItem(shown, 2, new QTableWidgetItem(reason));
            ++shown;
        }
    }
    m_list->resizeColumnToContents(0);
    layout->addWidget(m_list);
    if (total > shown) {
        layout->addWidget(new QLabel(Localised("另有 %1 项原因未列出；复制到剪贴板可得全部。",
                                               "另有 %1 項原因未列出；複製到剪貼簿可得全部。",
                                               "%1 more reasons are not listed; the copy holds them all.")
                                         .arg(total - shown),
                                     this));
    }

    auto* buttons = new QDialogButtonBox(this);
    m_copy = buttons->addButton(Localised("复制到剪贴板", "複製到剪貼簿", "Copy to clipboard"),
                                QDialogButtonBox::ActionRole);
    m_copy->setObjectName(QStringLiteral("btnCopy"));
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setDefault(true);
    // The copy click goes through ConnectGuarded and Ok through a plain connection to accept; Ok
    // is the default button.
    ui::ConnectGuarded(m_copy, &QPushButton::clicked, this, [this] { CopyToClipboard(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

void TfrmPasteFailures::CopyToClipboard() { QApplication::clipboard()->setText(m_block); }

} // namespace corvane
