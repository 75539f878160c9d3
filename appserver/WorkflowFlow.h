// The sign-off flow of a program and document type as the engine walks it:
// the passes of WDSFL (the type's own rows, else those for all types "****"),
// each with its role, the users who receive it (users named, and the members
// of groups named, each once, in the order of the rows) and how many of them
// must approve it (at least one, at most all). A pass nobody receives is left
// out; a flow without passes is no flow.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane::server {

class Database;

struct WorkflowPass {
    int Number = 0;
    std::string Role;
    std::vector<std::string> Receivers;
    int Required = 1;
};

class WorkflowFlow {
  public:
    // Reads the flow; empty when the program has none for the type.
    static WorkflowFlow Read(Database& db, const std::string& program, const std::string& documentType);

    bool IsEmpty() const { return m_passes.empty(); }
    const std::vector<WorkflowPass>& Passes() const { return m_passes; }
    const WorkflowPass* Pass(int number) const;
    // The pass after `number`, none after the last.
    const WorkflowPass* After(int number) const;

  private:
    std::vector<WorkflowPass> m_passes;
};

} // namespace corvane::server
