// TfrmShowStatus, the progress window of long operations: Start shows a
// text and a gauge over a range, Step advances it, Finish closes it. The
// window is shown without being modal and repaints at once, so the user
// sees the progress while the work runs on the one thread.
#pragma once

#include "module/windows/KTForm.h"

#include <QLabel>
#include <QProgressBar>

namespace corvane {

class TfrmShowStatus : public TKtForm {
    Q_OBJECT

public:
    explicit TfrmShowStatus(QWidget* parent = nullptr);

    QLabel* Label() const { return m_label; }
    QProgressBar* StatusBar() const { return m_statusBar; }

    // Text is 8-bit in the interface code page; a range of 0..0 hides the gauge.
    void Start(std::string_view text, int min, int max);
    void Step();
    void Finish();

private:
    QLabel* m_label;
    QProgressBar* m_statusBar;
};

} // namespace corvane
