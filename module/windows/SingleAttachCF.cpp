// TfrmSingle, continued: the attachments of the current document.

#include "contracts/AttachmentContract.h"
#include "contracts/HostContract.h"
#include "module/windows/SingleCF.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"
#include "platform/variant/Dispatch.h"

namespace corvane {

namespace attachments = contract::attachments;

// Values follow the order of the master key list and are joined by JoinKey with the given
// separator. A field that cannot be read adds "", so each value stays in its place.
std::string TfrmSingle::BuildAttachmentKey(std::string_view separator) const {
    TdmSingle* dm = SingleModule();
    if (!dm || Trim(dm->MasterKey).empty()) {
        return {};
    }
    std::vector<std::string> values;
    for (const std::string& name : SplitList(dm->MasterKey, ',')) {
        const std::string fieldName = Trim(name);
        // While inserting with auto-numbering, the numbered key takes AssignedNumber instead of
        // the dataset's field.
        if (State() == TEditState::Insert && dm->AutoNumber && fieldName == dm->AutoNumberField) {
            values.push_back(dm->AssignedNumber);
            continue;
        }
        const data::Field* field = dm->cdsMain.Active() ? dm->cdsMain.FindField(fieldName) : nullptr;
        values.push_back(field ? field->AsString() : std::string());
    }
    return TAttachmentKeys::JoinKey(values, separator);
}

// Must run before HasAttachments, which only looks in the list loaded here.
void TfrmSingle::LoadAttachmentKeys() {
    AttachmentKeys.Clear();
    const Variant rows = Broker().CallCounter(
        contract::host::SimpleSQL,
        VarArrayOf({Variant(TAttachmentKeys::LoadStatement(Broker().ProgramID, Broker().CompanyID)),
                    Variant("KeyValues"), Variant(Broker().DBName), Variant("N")}));
    AttachmentKeys.Load(rows);
}

bool TfrmSingle::HasAttachments() {
    // Uses the same "||" key as ShowAttachments, so a document's lookup key and the key the
    // service gets are the same.
    return !AttachmentKeys.Keys().empty() && AttachmentKeys.Contains(BuildAttachmentKey("||"));
}

void TfrmSingle::ShowAttachments() {
    if (!AttachmentsAllowed || State() == TEditState::Insert) {
        return;
    }
    // In browse, attachments open only while miLast is enabled.
    if (State() == TEditState::Browse && !(miLast && miLast->isEnabled())) {
        return;
    }
    TdmSingle* dm = SingleModule();
    const std::string key = BuildAttachmentKey("||");
    std::string programId;
    GetProgramID(programId);
    Variant service(CreateOleObject(attachments::ServiceClass));
    service.Call(attachments::Init,
                 {VarArrayOf({Variant(Broker().CompanyID), Variant(Broker().UserID), Variant(programId), Variant(key),
                              Variant(ReplaceAll(dm ? dm->MasterKey : std::string(), ",", "||", true)),
                              Variant("1")})});
    // The window's handle is given to the service before ShowModal, so the service knows its
    // parent window.
    service.Put(attachments::ParentHandle, Variant(static_cast<int64_t>(winId())));
    service.Call(attachments::ShowModal);
}

} // namespace corvane
