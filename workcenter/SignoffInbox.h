// The sign-off inbox: the jobs waiting for the user's decision (those of
// users who delegated to the user included), each with its program,
// document, summary, sender, urgency, time sent, pass and action. The
// selected job shows its field summary and the pages of the document as
// sent. The approver writes an opinion and approves (Alt+A) or rejects
// (Alt+R, an opinion is required) every selected job at once; a decision of
// one job shows its result in the window, a decision of several (or one
// that was refused) lists what became of each job with its reason. Alt+H
// shows the selected job's history, Alt+D delegates for a period, F5 reads
// the list again, Esc closes. Everything goes through the session's
// sign-off engine, which decides what the user may see and decide.
#pragma once

#include "workcenter/SignoffClient.h"
#include "workcenter/WorkCenterText.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace corvane::host {

class SignoffInbox : public QDialog {
  public:
    SignoffInbox(std::shared_ptr<Session> session, QWidget* parent = nullptr);

    QTableWidget* Jobs() const { return m_jobs; }
    QTableWidget* Summary() const { return m_summary; }
    QLineEdit* Opinion() const { return m_opinion; }
    QLabel* Status() const { return m_status; }
    // The page images shown for the current job.
    const std::vector<QLabel*>& Pages() const { return m_pages; }

    // Reads the jobs again, keeping the current job when it is still there.
    void Reload();
    // Shows the job of a row (its summary and pages).
    void ShowJob(int row);
    // Approves or rejects the selected jobs with the opinion written.
    void DecideSelected(bool approve);
    void ShowHistory();
    void DelegateJobs();
    int64_t CurrentNumber() const;
    std::vector<int64_t> SelectedNumbers() const;

    // Runs after the list changed (the main window shows the count).
    std::function<void(int count)> OnCountChanged;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QString T(Text text) const;
    std::string TU(Text text, std::initializer_list<std::string> args = {}) const;
    void UpdateCommands();
    void Fail(const std::exception& failure);

    std::shared_ptr<Session> m_session;
    std::vector<SignoffJob> m_list;
    QTableWidget* m_jobs;
    QTableWidget* m_summary;
    QWidget* m_pageHolder;
    QVBoxLayout* m_pageLayout;
    std::vector<QLabel*> m_pages;
    QLineEdit* m_opinion;
    QLabel* m_status;
    QPushButton* m_approve;
    QPushButton* m_reject;
    QPushButton* m_history;
    QPushButton* m_delegate;
};

} // namespace corvane::host
