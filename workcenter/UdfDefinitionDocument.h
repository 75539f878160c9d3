// A program's user-defined fields as the user-defined field window edits
// them: for each field its part (master or lines), its label and English
// label, how it is filled (a phrase list, an F2 lookup, a fixed list or a
// value the server derives) and what that needs (the lookup's reference and
// parameters, the list's items, the related fields and the computation).
// It reads what the server's UdfDefinition answers and gives the rows its
// SetUdfDefinition stores (contracts/HostDataContract.h).
#pragma once

#include "contracts/HostDataContract.h"
#include "contracts/UdfFieldRow.h"
#include "platform/variant/Variant.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::host {

using DefinedUdfField = contract::UdfField;

class UdfDefinitionDocument {
  public:
    // Reads the answer of the server's UdfDefinition.
    static UdfDefinitionDocument FromAnswer(const Variant& answer);
    // The fields as the server's SetUdfDefinition takes them.
    Variant Rows() const;

    // The document as the interface of `uiCodePage` shows it: the labels, list items, computation
    // names and lookup descriptions the company keeps in simplified Chinese, in traditional Chinese
    // under code page 950.
    UdfDefinitionDocument ForInterface(std::string_view uiCodePage) const;
    // This document, shown to the user and edited, as the company keeps it: a text the user left as
    // it was shown keeps its stored form (`stored` is the document before ForInterface); a changed
    // one goes back to simplified Chinese.
    UdfDefinitionDocument ForStorage(const UdfDefinitionDocument& stored, std::string_view uiCodePage) const;

    // The first user-defined column of the part that no field defines yet; empty when there is none.
    std::string FreeField(bool lines) const;

    std::vector<DefinedUdfField> Fields;
    std::string MasterTable;
    std::string DetailTable; // empty for a program without lines
    std::vector<std::string> MasterFields; // the user-defined columns of each table
    std::vector<std::string> DetailFields;
    std::vector<std::pair<std::string, std::string>> Lookups; // reference ("INV-MB") and description
};

} // namespace corvane::host
