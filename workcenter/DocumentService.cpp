/*
 * Exposes CheckOut as a dispatch method that fetches one file kept for a managed document. It
 * opens the attachment store for the first listed user and lists the document's items. It then
 * picks one item by revision, or the newest by sequence number, and downloads it into its own
 * folder under the user's private folder. Each call builds a fresh store through the factory, and
 * the session's code pages convert the texts on the way in.
 */
#include "workcenter/DocumentService.h"

#include "contracts/AttachmentContract.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SysUtils.h"
#include "platform/variant/VarElements.h"
#include "workcenter/AttachmentClient.h"
#include "workcenter/AttachmentDialog.h"

#include <QDir>

namespace corvane::host {

namespace names = contract::attachments;

DocumentService::DocumentService(std::shared_ptr<Session> session, StoreFactory makeStore)
    : DispatchObject(std::string(names::DocumentServiceClass)), m_session(std::move(session)),
      m_makeStore(std::move(makeStore)) {
    // Pads the arguments to two, so that args[0] and args[1] exist even when the caller passes
    // fewer.
    DefineMethod(names::CheckOut, [this](Args& args) {
        if (args.size() < 2) {
            args.resize(2);
        }
        return Variant(CheckOut(args[0], args[1]));
    });
}

int DocumentService::CheckOut(const Variant& params, Variant& output) {
    // Cleared first, so that every early return, and the throw below, leaves output Empty.
    output = Variant();
    const std::vector<Variant> values = VarElements(params);
    if (values.size() < 3) {
        throw EOleError("CheckOut needs [user, mode, document, version, ...]");
    }
    // Element i is converted from the session's code page to UTF-8; elements the array lacks read
    // as empty text.
    const auto text = [this, &values](size_t i) {
        return i < values.size() ? codepage::ToUtf8(VarToStr(values[i]), m_session->CodePage) : std::string();
    };
    AttachmentClient client(m_makeStore(), m_session->UICodePage);
    if (client.Open(text(0), m_session->Company, m_session->DBName, std::string(names::DocumentProgram)) != 0) {
        return -2;
    }
    const std::string document = text(2);
    client.SetDocument(document, "DOCUMENT");
    long long wanted = 0;
    // A version that parses as an integer selects the item with that Revision, the last listed if
    // several share it; otherwise, as for an empty version, the highest SeqNo wins.
    const bool byVersion = TryParseInt(Trim(text(3)), wanted);
    const AttachmentItem* chosen = nullptr;
    const std::vector<AttachmentItem> items = client.List();
    for (const AttachmentItem& item : items) {
        if (byVersion ? item.Revision == wanted : (!chosen || item.SeqNo > chosen->SeqNo)) {
            chosen = &item;
        }
    }
    if (!chosen) {
        return -1;
    }
    // Each item gets its own dms-<SeqNo> folder, so same-named files of different items land in
    // different places.
    const QString folder = AttachmentDialog::PrivateFolder() + QStringLiteral("/dms-") + QString::number(chosen->SeqNo);
    QDir().mkpath(folder);
    const std::string path = (folder + QStringLiteral("/") + QString::fromStdString(chosen->FileName)).toStdString();
    client.Download(chosen->SeqNo, path);
    output = VarArrayOf({Variant(path)});
    return 0;
}

void RegisterDocumentService(std::shared_ptr<Session> session, StoreFactory makeStore) {
    RegisterOleObject(names::DocumentServiceClass, [session, makeStore] {
        return std::make_shared<DocumentService>(session, makeStore);
    });
}

} // namespace corvane::host
