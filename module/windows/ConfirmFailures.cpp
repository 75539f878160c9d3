/*
 * Builds a modal dialog listing the documents a confirmation batch failed on, each with its keys
 * joined by "-" and its reason, and reports whether the user asked to run the batch again.
 * Captions follow the UI code page through Localised; the Retry and Close buttons end the dialog
 * with the matching Answer value, which Run maps back.
 */
#include "module/windows/ConfirmFailures.h"

#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/Responder.h"
#include "platform/ui/UiText.h"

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
    // Code page 936 picks the simplified text, 950 the traditional, and any other page the English
    // one.
    return QString::fromUtf8(page == "936" ? simplified : page == "950" ? traditional : english);
}

} // namespace

TfrmConfirmFailures::TfrmConfirmFailures(QWidget* parent, const TConfirmBatchResult& result) : QDialog(parent) {
    setObjectName(QStringLiteral("frmConfirmFailures"));
    setWindowTitle(Localised("未完成的单据", "未完成的單據", "Documents not done"));
    resize(640, 320);
    auto* layout = new QVBoxLayout(this);
    // The count covers every failure, including those flagged as anomalies, matching the rows
    // below.
    auto* label = new QLabel(Localised("以下 %1 笔单据未完成:", "以下 %1 筆單據未完成:", "%1 documents were not done:")
                                 .arg(result.Failed.size()),
                             this);
    label->setObjectName(QStringLiteral("lblSummary"));
    layout->addWidget(label);

    m_list = new QTableWidget(this);
    m_list->setObjectName(QStringLiteral("lstFailures"));
    m_list->setColumnCount(2);
    m_list->setHorizontalHeaderLabels({Localised("单据", "單據", "Document"), Localised("原因", "原因", "Reason")});
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setRowCount(static_cast<int>(result.Failed.size()));
    int row = 0;
    for (const TConfirmBatchResult::Failure& failure : result.Failed) {
        std::string keys;
        for (const std::string& key : failure.Keys) {
            // Keys {"A", "7"} show as "A-7"; a failure without keys shows an empty cell.
            keys += (keys.empty() ? "" : "-") + key;
        }
        m_list->setItem(row, 0, new QTableWidgetItem(ui::ToQString(keys)));
        m_list->setItem(row, 1, new QTableWidgetItem(ui::ToQString(failure.Reason)));
        ++row;
    }
    m_list->resizeColumnToContents(0);
    layout->addWidget(m_list);

    auto* buttons = new QDialogButtonBox(this);
    m_retry = buttons->addButton(Localised("重新执行(&R)", "重新執行(&R)", "&Run again on these"),
                                 QDialogButtonBox::AcceptRole);
    m_retry->setObjectName(QStringLiteral("btnRetry"));
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("btnClose"));
    // Close is the default button, so pressing Enter does not rerun the batch.
    close->setDefault(true);
    ui::ConnectGuarded(m_retry, &QPushButton::clicked, this, [this] { done(Retry); });
    ui::ConnectGuarded(close, &QPushButton::clicked, this, [this] { done(Close); });
    layout->addWidget(buttons);
}

TfrmConfirmFailures::Answer TfrmConfirmFailures::Run() {
    // Any result other than Retry counts as Close.
    return ui::ExecModal(*this) == Retry ? Retry : Close;
}

} // namespace corvane
