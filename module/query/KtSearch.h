// Text search in a grid (quick locate, Ctrl+F): TktSearchDialog is the
// component a window places on itself, TKtUserIntl carries the dialog's
// texts and font, and TfrmSearchDlg is the modal dialog. The search walks
// the records of the grid's dataset on the client, comparing the text shown
// in one column, and leaves the dataset on the first match; it never asks
// the server. While it walks, the data module does not fetch further
// packets (FetchOnScroll is off and restored afterwards).
#pragma once

#include "platform/sys/Exceptions.h"
#include "platform/ui/Components.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace corvane {

class TdmBase;

namespace data {
class DataSet;
}
namespace ui {
class DBGrid;
}

class ESearchError : public Exception {
public:
    using Exception::Exception;
};

enum class TSearchDirection { sdForward, sdBackward };
enum class TSearchOrigin { soFromCursor, soFromBeginning };
enum class TSortFields { sfSortByFieldName, sfSortByFieldNo };

struct TKtUserMessages {
    QString DataSourceNotActive = QStringLiteral("DataSource does not reference an active DataSet");
    QString SearchedTextBlank = QStringLiteral("The search string cannot be blank.");
    QString SearchedTextNotFound = QStringLiteral("Search string \"%s\" not found");
};

struct TKtUserDialogInfo {
    QString BtnClose = QStringLiteral("Cl&ose");
    QString BtnNext = QStringLiteral("&Next");
    QString ChkCaseSentitive = QStringLiteral("&Case sentitive");
    QString ChkWholeWords = QStringLiteral("&Whole words only");
    QString GrpDirection = QStringLiteral("Direction");
    QString GrpFields = QStringLiteral("&Search Field");
    QString GrpOptions = QStringLiteral("Options");
    QString GrpOrigin = QStringLiteral("Origin");
    QString LblSearchText = QStringLiteral("&Text to find");
    QString RbBackward = QStringLiteral("&Backward");
    QString RbForward = QStringLiteral("Forwar&d");
    QString RbFromBeginning = QStringLiteral("From b&eginning");
    QString RbFromCursor = QStringLiteral("&From cursor");
};

class TKtUserIntl : public QObject {
public:
    explicit TKtUserIntl(QObject* parent = nullptr);
    QFont DialogFont;
    TKtUserMessages UserMessages;
    TKtUserDialogInfo UserDialogInfo;
    void Assign(const TKtUserIntl& other);
};

class TfrmSearchDlg;

// The search itself: moves `grid`'s dataset to the next record whose shown
// text in the column of `fieldName` matches; false (position unchanged) when none does.
bool FindInGrid(ui::DBGrid* grid, const std::string& fieldName, const QString& text, bool fromBeginning,
                bool backward, bool wholeWord, bool caseSensitive);

class TktSearchDialog : public QObject {
public:
    explicit TktSearchDialog(QObject* parent = nullptr);
    ~TktSearchDialog() override;

    QString Caption = QStringLiteral("Search text");
    bool CaseSensitive = false;
    bool WholeWordsOnly = false;
    TSearchDirection Direction = TSearchDirection::sdForward;
    TSearchOrigin Origin = TSearchOrigin::soFromCursor;
    TSortFields SortFields = TSortFields::sfSortByFieldName;
    bool ShowMessages = true;
    QPointer<TKtUserIntl> UserIntl;
    QPointer<ui::DBGrid> SearchGrid;
    // The data module whose packet fetching pauses during a search (none: nothing to pause).
    QPointer<TdmBase> DataModule;

    std::function<void(TfrmSearchDlg& dialog)> OnInitDialog;
    std::function<void(TfrmSearchDlg& dialog, const QString& fieldName, const QString& displayLabel)> OnSelectField;
    std::function<void(TfrmSearchDlg& dialog)> BeforeSearch;
    std::function<void(TfrmSearchDlg& dialog, bool& found)> AfterSearch;

    // Shows the dialog for SearchGrid; false, as the dialog has no OK button.
    bool Execute();
    data::DataSet* GetDataSet() const;
    // The text remembered from the last execution.
    QString SearchText;
    // The dialog while it runs.
    TfrmSearchDlg* Dialog() const { return m_dialog; }

    const TKtUserMessages& Messages() const;
    // Raises ESearchError when the grid has no open dataset.
    void CheckDataSet() const;
    // One search with the dialog's settings, as its Next button runs it.
    bool Search(const std::string& fieldName, const QString& text, bool fromBeginning, bool backward,
                bool wholeWord, bool caseSensitive);

private:
    TKtUserMessages m_ownMessages;
    TfrmSearchDlg* m_dialog = nullptr;
};

class TfrmSearchDlg : public ui::Form {
    Q_OBJECT

public:
    TfrmSearchDlg(TktSearchDialog* search, QWidget* parent = nullptr);

    QLabel* lblText;
    QComboBox* cbbText;
    QGroupBox* grpOptions;
    QCheckBox* chkCase;
    QCheckBox* chkWholeWords;
    QGroupBox* grpFields;
    QComboBox* cbbFields;
    QGroupBox* grpDirection;
    QRadioButton* rbForward;
    QRadioButton* rbBackward;
    QGroupBox* grpOrigin;
    QRadioButton* rbCursor;
    QRadioButton* rbBeginning;
    QPushButton* btnNext;
    QPushButton* btnClose;
    // The field names, parallel to the items of cbbFields.
    std::vector<std::string> FieldNames;

    Q_INVOKABLE void FormShow();
    Q_INVOKABLE void btnNextClick();
    Q_INVOKABLE void btnCloseClick();
    Q_INVOKABLE void cbbFieldsChange();
    Q_INVOKABLE void rbBeginningClick();

    // Runs the dialog modally.
    void RunModal();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TktSearchDialog* m_search;
    bool m_running = false;
};

} // namespace corvane
