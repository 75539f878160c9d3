// The transaction manager "ZuvuzAroruruC.Class1": confirms a document and
// cancels its confirmation for a work program, in one database transaction.
//
// A window sends the parameter block of contracts/TransactionContract.h with
// DoIt2. Voiding (VOID, from "N" or empty to "V") and restoring (RESTORE, from "V" to "N")
// change the code and FLAG the same way and hand out no booking number. The manager takes the program's master and line tables, the master
// key and the line link from the program catalogue (PROGCAT) and the names of
// its confirmation fields from the confirmation catalogue (TXNCAT), and in one
// transaction: checks that the document exists and that its FLAG is the one
// the window read, checks the transition (DO from "N", empty or "U"; UNDO
// from "Y"), writes the code into the master and, when the program names a
// line field, into every line, writes the confirmation date, MODIFIER,
// MODI_DATE and the next FLAG, and hands out a booking number (ReturnSeq).
// Nothing is written unless all of it is. DoCheck runs the same checks and
// changes nothing. Every member first refuses a user who may not open the
// program (kTxnNoRight), before it reads the program's settings or document.
// Where sign-off decides, DoIt2 books nothing: a document whose job waits in
// the sign-off queue or that is in the workflow, and an action that the
// program's sign-off rule (read as the window reads it) sends through
// sign-off, are refused; so is every booking of a program whose rules cannot
// be read. Only the sign-off engine's last approval books those (Apply). A
// refusal answers false with ErrorCode, ResultDesc ([type, message code,
// [arguments]], so the window shows a coded message) and ErrorDescript (the
// same in words, in the interface code page).
#pragma once

#include "appserver/ServerConfiguration.h"
#include "platform/variant/Dispatch.h"

#include <memory>
#include <string>
#include <vector>

namespace corvane::server {

class Database;

class TransactionManager : public DispatchObject {
public:
    explicit TransactionManager(DatabaseResolver resolver = &DefaultDatabasePath);
    ~TransactionManager() override;

    // Only this user of this company may send transactions (a network session's login).
    void RestrictToLogin(std::string user, std::string company) {
        m_loginUser = std::move(user);
        m_loginCompany = std::move(company);
    }

    // Runs the transaction of the block (check only with `checkOnly`); true when it was done.
    bool Run(const Variant& block, const Variant& server, bool checkOnly);

    // Runs an action (a word of the contract) on a document inside the caller's open transaction on
    // `db`: the key values and texts in UTF-8, `flag` the FLAG the document must still have, `date` the
    // confirmation date ("YYYYMMDD"; empty: the day of the booking). False with ErrorCode and
    // ErrorDescript when refused; database failures are thrown, so that the caller's transaction is
    // rolled back. This is the sign-off engine's way to book after the last approval: the program's
    // sign-off rules do not stop it.
    bool Apply(Database& db, const std::string& program, const std::string& user, const std::string& word,
               const std::vector<std::string>& keyValues, int flag, const std::string& date,
               const std::string& uiCodePage);

    const std::string& ReturnSeq() const { return m_returnSeq; }
    int ErrorCode() const { return m_errorCode; }
    const Variant& ResultDesc() const { return m_resultDesc; }
    const std::string& ErrorDescript() const { return m_errorDescript; }

private:
    struct Request;
    struct Refusal;
    Request Parse(const Variant& block, const Variant& server) const;
    void OpenDatabase(Request& request);
    // Refuses a user who may not open the request's program (a right of the user or the user's group).
    static void RequireProgramRight(Database& db, const Request& request);
    static void ReadCatalogue(Database& db, Request& request);
    static void ReadDocument(Request& request);
    // Whether a client may book the request directly, past sign-off; throws the refusal when a job of
    // the document waits in the sign-off queue, when the document is in the workflow, when the
    // program's rule sends the action through sign-off for a document under sign-off, and when the
    // rules cannot be read.
    static void RefuseWhereSignoffDecides(Database& db, const Request& request);
    void Book(Database& db, Request& request, bool checkOnly, bool ownTransaction);
    void Refuse(const Refusal& refusal, const std::string& uiCodePage);

    DatabaseResolver m_resolver;
    std::unique_ptr<Database> m_db;
    std::string m_dbPath;
    std::string m_loginUser;
    std::string m_loginCompany;
    std::string m_returnSeq;
    int m_errorCode = 0;
    Variant m_resultDesc;
    std::string m_errorDescript;
};

} // namespace corvane::server
