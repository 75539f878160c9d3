/*
 * Exposes the attachment dialog as a dispatch object. Callers set the document with Init and the
 * owning window with ParentHandle. ShowModal then opens a store through the factory, checks that
 * the user and program may use it, and runs the dialog until it closes.
 */
#include "workcenter/AttachmentService.h"

#include "contracts/AttachmentContract.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/Responder.h"
#include "platform/variant/VarElements.h"
#include "workcenter/AttachmentDialog.h"
#include "workcenter/Windows.h"
#include "workcenter/WorkCenterText.h"

#include <QWidget>

namespace corvane::host {

namespace names = contract::attachments;

AttachmentService::AttachmentService(std::shared_ptr<Session> session, StoreFactory makeStore)
    : DispatchObject(std::string(names::ServiceClass)), m_session(std::move(session)), m_makeStore(std::move(makeStore)) {
    DefineMethod(names::Init, [this](Args& args) {
        Init(ArgAt(args, 0));
        return Variant();
    });
    DefineProperty(
        names::ParentHandle, [this] { return Variant(static_cast<int64_t>(ParentHandle)); },
        [this](const Variant& value) { ParentHandle = static_cast<uintptr_t>(value.ToInt64()); });
    DefineMethod(names::ShowModal, [this](Args&) {
        ShowModal();
        return Variant();
    });
}

void AttachmentService::Init(const Variant& params) {
    const std::vector<Variant> values = VarElements(params);
    // Only the first five elements are read; fewer raise an error to the caller, and more are
    // accepted.
    if (values.size() < 5) {
        throw EOleError("Init needs [company, user, program, key, key fields, kind]");
    }
    // The module's texts are in the database's code page; the store keeps UTF-8.
    const auto text = [this, &values](size_t i) { return codepage::ToUtf8(VarToStr(values[i]), m_session->CodePage); };
    Company = text(0);
    User = text(1);
    // Program is upper-cased before it opens the store and titles the dialog.
    Program = UpperCase(text(2));
    Key = text(3);
    KeyFields = text(4);
}

void AttachmentService::ShowModal() {
    // ParentHandle is a native window id; 0, or an id that no widget here has, leaves the dialog
    // without a parent.
    QWidget* parent = ParentHandle ? QWidget::find(static_cast<WId>(ParentHandle)) : nullptr;
    const std::string& page = m_session->UICodePage;
    // The client lives for this whole call because the dialog keeps a reference to it.
    AttachmentClient client(m_makeStore(), page);
    const int opened = client.Open(User, Company, m_session->DBName, Program);
    // Any non-zero answer from Open stops here: the program refusal gets its own text naming
    // program and key, and any other code is shown bare, e.g. "(3)".
    if (opened != 0) {
        const std::string why = opened == names::kProgramNotAllowed ? TrUtf8(Text::LinkProgramNotAllowed, page, {Program, Key})
                                                                    : "(" + std::to_string(opened) + ")";
        ShowHostMessage(ui::MsgDlgType::Error, Tr(Text::AppName, page), TrUtf8(Text::AttachNotAllowed, page, {why}), page,
                        parent);
        return;
    }
    client.SetDocument(Key, KeyFields);
    AttachmentDialog dialog(client, QString::fromStdString(Program + " " + Key), page, parent);
    ui::ExecModal(dialog);
}

void RegisterAttachmentService(std::shared_ptr<Session> session, StoreFactory makeStore) {
    // Each creation by name gets a fresh service sharing the same session and store factory.
    RegisterOleObject(names::ServiceClass, [session, makeStore] {
        return std::make_shared<AttachmentService>(session, makeStore);
    });
}

} // namespace corvane::host
