// The voucher print formats of a program: the formats the company keeps in
// WARRANT for its print program, and the format this machine prints a
// document key with by default (kept per user in the voucher-format file).
// The window builds its menus from these; nothing here needs a window.
#pragma once

#include <string>

namespace corvane {

class TVoucherFormats {
  public:
    explicit TVoucherFormats(std::string printProgram) : m_printProgram(std::move(printProgram)) {}

    // The select of the format names (NT002) of the print program, in name order.
    std::string ListSql() const;
    // The default format of a document key; "" when none is set or the file cannot be read.
    std::string DefaultFor(const std::string& key) const;
    // Makes `name` the default of the key, or with "" removes it; raises when the file cannot be
    // written.
    void SetDefaultFor(const std::string& key, const std::string& name) const;

  private:
    std::string m_printProgram;
};

} // namespace corvane
