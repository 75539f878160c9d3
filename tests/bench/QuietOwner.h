// The window as a data module sees it in the benchmarks: texts pass unchanged,
// every check passes and nothing is shown, so that a benchmark measures the
// data module alone. The edit state is the one the benchmark works in.
#pragma once

#include "module/data/DataModuleOwner.h"

#include <string>
#include <string_view>

namespace corvane::bench {

class QuietOwner : public IDataModuleOwner {
  public:
    explicit QuietOwner(int editState = 0) : m_editState(editState) {}
    std::string ToDisplay(std::string_view text) const override { return std::string(text); }
    std::string ToStorage(std::string_view text) const override { return std::string(text); }
    std::string CodePage() const override { return "936"; }
    std::string LangText(std::string_view, std::string_view, std::string_view text) const override {
        return std::string(text);
    }
    int EditState() const override { return m_editState; }
    bool CheckRequired(data::DataSet&) override { return true; }
    void AfterMasterScroll(data::DataSet&) override {}
    void FocusField(data::Field&) override {}

  private:
    int m_editState;
};

} // namespace corvane::bench
