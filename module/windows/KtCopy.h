// TfrmCopy, the two-step dialog with which a document window copies an
// existing document into a new one. The first page (tbsSource) asks for the
// key values of the source document, proposing the current document's; "下
// 一步" lets the owner window read that document and start the new one. The
// second page (tbsDest) asks for the key values of the new document, typed
// straight into the new master record through data-aware edits; "下一步"
// there closes the dialog with OK once every key is filled and the owner
// accepts the new key. "上一步" goes back from the second page to the first
// (the owner undoes the new document it started); "取消" and Esc give up (the
// new document goes too).
//
// A blank key, a source that does not exist and a new key that may not be
// used are each named; the dialog stays on its page with what was typed and
// the keyboard on the edit at fault.
//
// Keys: Up and Down move to the previous and next control, Enter in an edit
// moves on (on a button it presses it), F2 on a key edit is the owner's
// lookup (also the buttons beside the new keys).
#pragma once

#include "module/windows/CopyDialogOwner.h"

#include <QDialog>

#include <array>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

namespace data {
class DataSet;
class DataSource;
} // namespace data

namespace controls {
class TExtPageControl;
class TF2Button;
class TKtDBEdit;
class TTabSheet;
} // namespace controls

class TfrmCopy : public QDialog {
    Q_OBJECT

  public:
    // At most this many key fields: the dialog has as many rows.
    static constexpr int kMaxKeys = 8;

    explicit TfrmCopy(ICopyDialogOwner& owner);

    controls::TExtPageControl* PageControl1 = nullptr;
    controls::TTabSheet* tbsSource = nullptr;
    controls::TTabSheet* tbsDest = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    std::array<QLabel*, kMaxKeys> lblSource{};
    std::array<QLineEdit*, kMaxKeys> edSource{};
    std::array<QLabel*, kMaxKeys> lblDest{};
    std::array<controls::TKtDBEdit*, kMaxKeys> edDest{};
    std::array<controls::TF2Button*, kMaxKeys> btnDest{};
    QWidget* Panel1 = nullptr;
    QPushButton* BBOK = nullptr;
    QPushButton* BBCancel = nullptr;
    QPushButton* BBPrior = nullptr;

    // Blank key values are accepted (a document window refuses them).
    bool AllowBlankKeys = false;
    // The key values of the two pages, in the server code page.
    Variant SourceKeys;
    Variant DestKeys;
    // What the owner read of the source, handed back unchanged.
    Variant SourceMaster;
    Variant SourceLines;
    Variant SourceLineKeys;

    // One row per name of `keyFields` (names separated by ","): the source edit proposes the field's
    // current value, the new-key edit is bound to `dataSource` and the field. A name that `dataSet`
    // does not have is named ("Error happend in KtCopy") and ends the rows there.
    void Setup(data::DataSet& dataSet, data::DataSource& dataSource, const std::string& keyFields);
    // The number of key rows shown.
    int KeyCount() const { return m_keyCount; }

    // "下一步": on the source page reads the source and moves on; on the new-key page closes with OK.
    void BBOKClick();
    // "上一步": from the new-key page back to the source page.
    void BBPriorClick();
    // The close check of OK: true when the dialog may close.
    bool FormCloseQuery();

    void done(int result) override;

  protected:
    // The F2 request of a button beside a new key: the owner's lookup for that edit.
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Texts of the owner's interface (UTF-8 in, converted for the owner's code page).
    QString Caption(const char* utf8) const;
    // Names a blank key (the row's label followed by " 不可空白 !") and puts the keyboard on `edit`.
    void ShowBlank(int row, QWidget* edit);
    void ShowPage(controls::TTabSheet* page);
    void FocusEdit(QWidget* edit);
    std::string ToServer(const QString& text) const;

    ICopyDialogOwner& m_owner;
    int m_keyCount = 0;
    // Set while the owner holds a new document started from the source.
    bool m_sourceRead = false;
};

// Shows the copy dialog for the key fields `keyFields` of `dataSet` (the new keys typed through
// `dataSource`) and answers true when the user finished with OK; only then are the three outputs
// filled. A window that refuses blank keys passes false for `allowBlank`.
bool ShowCopyDialog(ICopyDialogOwner& owner, data::DataSet& dataSet, data::DataSource& dataSource,
                    bool allowBlank, Variant& sourceMaster, Variant& sourceLineKeys, Variant& sourceLines,
                    const std::string& keyFields);

} // namespace corvane
