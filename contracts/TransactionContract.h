// The transaction manager as a work program reaches it: the programmatic name
// of the server object that confirms documents and cancels confirmations,
// its members, the layout of the parameter block a window sends, and the
// error codes and message codes of its refusals.
#pragma once

#include <string_view>

namespace corvane::contract::txn {

// Created for each transaction, in process or over the network.
inline constexpr std::string_view TransactionClass = "ZuvuzAroruruC.Class1";
// The name a window sends as element 0 of the server pair when the program names none.
inline constexpr std::string_view DefaultServerName = "ZuvuzAroruru.TxnManager";
// Element 0 of the parameter block: this prefix followed by the program code.
inline constexpr std::string_view ServerInfoPrefix = "TXN";

// Members.
inline constexpr std::string_view DoIt2 = "DoIt2";       // (block, [server name, program code]) -> bool
inline constexpr std::string_view DoCheck = "DoCheck";   // same arguments; checks only
inline constexpr std::string_view ReturnSeq = "ReturnSeq";         // text shown after a booking
inline constexpr std::string_view ErrorCode = "ErrorCode";         // int, 0 after success
inline constexpr std::string_view ResultDesc = "ResultDesc";       // [type, code, [arguments]] or empty
inline constexpr std::string_view ErrorDescript = "ErrorDescript"; // the refusal as plain text
inline constexpr std::string_view CloseCOM = "CloseCOM";

// The words of element 2 of the document array.
inline constexpr std::string_view WordConfirm = "DO";
inline constexpr std::string_view WordCancel = "UNDO";
// Voiding and restoring a voided document (the sign-off engine books them for an approved job).
inline constexpr std::string_view WordVoid = "VOID";
inline constexpr std::string_view WordRestore = "RESTORE";

// The parameter block: 10 elements.
inline constexpr int kBlockSize = 10;
inline constexpr int kBlockServerInfo = 0;
inline constexpr int kBlockCompany = 1;
inline constexpr int kBlockKind = 2;
inline constexpr int kBlockUser = 3;
inline constexpr int kBlockDocument = 5;
inline constexpr int kBlockUiCodePage = 6;
inline constexpr int kBlockDbCodePage = 7;
inline constexpr int kBlockProgramFlag = 8;

// The document array for a master key of k fields: k + 7 elements; the key values from index 3.
inline constexpr int kDocumentWord = 2;
inline constexpr int kDocumentFirstKey = 3;
inline constexpr int kDocumentExtra = 7; // elements besides the key values
// After the key values, counted from the first element past the last key: FLAG, a free element, the
// confirmation date ("YYYYMMDD" or empty), the program code.
inline constexpr int kAfterKeyFlag = 0;
inline constexpr int kAfterKeyDate = 2;
inline constexpr int kAfterKeyProgram = 3;

// ErrorCode of a refusal.
enum ErrorCodes : int {
    kTxnOk = 0,
    kTxnBadRequest = 1,      // the block is not laid out as above
    kTxnLoginRefused = 2,    // user or company not served, or not the session's
    kTxnUnknownProgram = 3,  // the program has no tables or no confirmation field on the server
    kTxnNotFound = 4,        // the document does not exist (deleted by another user)
    kTxnChanged = 5,         // FLAG differs: changed by another user since it was read
    kTxnWrongState = 6,      // the confirmation code does not allow the action
    kTxnBadDate = 7,         // the confirmation date is not a date
    kTxnDatabase = 8,        // the database refused the booking
    kTxnNoRight = 9,         // the user may not open the program (no right of the user or the user's group)
    kTxnSignoff = 10,        // sign-off decides the action: only its last approval books it
};

// The message codes of ResultDesc (type "E"; the same code of type "T" asks whether to go on).
inline constexpr std::string_view MsgBadRequest = "200021";
inline constexpr std::string_view MsgLoginRefused = "200022";
inline constexpr std::string_view MsgUnknownProgram = "200023";
inline constexpr std::string_view MsgNotFound = "200024";
inline constexpr std::string_view MsgChanged = "200025";
inline constexpr std::string_view MsgWrongState = "200026";
inline constexpr std::string_view MsgBadDate = "200027";
inline constexpr std::string_view MsgDatabase = "200028";
inline constexpr std::string_view MsgNoRight = "200029";
// Refusals of kTxnSignoff: the program's rule sends the action through sign-off; a job of the document
// waits in the sign-off queue; the program's sign-off rules cannot be read.
inline constexpr std::string_view MsgThroughSignoff = "200041";
inline constexpr std::string_view MsgSignoffWaiting = "200042";
inline constexpr std::string_view MsgSignoffUnreadable = "200043";

} // namespace corvane::contract::txn
