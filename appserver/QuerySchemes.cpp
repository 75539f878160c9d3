/*
 * Keeps the saved query schemes of the connection's user and program in CONSAVE. Each public call
 * first checks the owner a record names with OwnerProblem, then checks a new name with NameProblem
 * where one is given. Only then does it touch the table, through a one-shot Statement. Names, the
 * user and scheme texts are converted from the code page to UTF-8 on the way in and back on Load;
 * the program is bound as it is. Insert, Delete and Rename answer with an empty text on success or
 * with the reason for refusing.
 */
#include "appserver/QuerySchemes.h"

#include "appserver/Database.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/DateTime.h"
#include "platform/sys/SysUtils.h"
#include "platform/variant/Dispatch.h"

namespace corvane::server {
namespace {

// The element `i` of a scheme record, empty when the record is shorter.
Variant Element(const Variant& record, int i) {
    // Counts from the array's low bound, so element 0 is always the first. A non-array or a record
    // that is too short gives an empty Variant, which reads as no text.
    return record.IsArray() && i < record.Length() ? record.At(record.LowBound() + i) : Variant();
}

// What is wrong with a scheme's new name (NCONDITION holds 40 bytes); empty when nothing.
std::string NameProblem(const std::string& name) {
    // The limit counts the bytes of the name as it was received, before conversion to UTF-8.
    if (name.empty()) {
        return "A scheme needs a name";
    }
    if (name.size() > 40) {
        return "The scheme name " + name + " is longer than 40 bytes";
    }
    return {};
}

} // namespace

// An empty user or program in the record stands for the connection's own, and only a different one
// is refused. The user is checked first.
std::string QuerySchemes::OwnerProblem(const Variant& record, int userAt, int programAt) const {
    const std::string user = VarToStr(Element(record, userAt));
    const std::string program = VarToStr(Element(record, programAt));
    if (!user.empty() && !SameText(user, m_user)) {
        return "The schemes of user " + user + " belong to that user";
    }
    if (!program.empty() && !SameText(program, m_program)) {
        return "The schemes of program " + program + " are not open here";
    }
    return {};
}

// True when the connection's user and program already have a scheme of this name.
bool QuerySchemes::Exists(const std::string& name) {
    Statement read(m_db, "SELECT 1 FROM CONSAVE WHERE NCONDITION=? AND CREATOR=? AND PROGRAMME=?");
    read.Bind(1, codepage::ToUtf8(name, m_codePage));
    read.Bind(2, codepage::ToUtf8(m_user, m_codePage));
    read.Bind(3, m_program);
    return read.Step();
}

// A plain owner is read as the user alone and an array as [user, program]. Either way only the
// connection's own rows are read; the owner decides only whether to refuse.
Variant QuerySchemes::Load(const Variant& owner) {
    if (owner.IsArray()) {
        if (const std::string problem = OwnerProblem(owner, 0, 1); !problem.empty()) {
            throw EOleError(problem);
        }
    } else if (const std::string user = VarToStr(owner); !user.empty() && !SameText(user, m_user)) {
        throw EOleError("The schemes of user " + user + " belong to that user");
    }
    Statement read(m_db, "SELECT NCONDITION, VCONDITION, ActivePage, CREATE_DATE FROM CONSAVE "
                          "WHERE PROGRAMME=? AND CREATOR=? ORDER BY NCONDITION");
    read.Bind(1, m_program);
    read.Bind(2, codepage::ToUtf8(m_user, m_codePage));
    std::vector<Variant> rows;
    while (read.Step()) {
        // The active page is narrowed to int, and the date is passed on as stored.
        rows.push_back(VarArrayOf({codepage::FromUtf8(read.Text(0), m_codePage),
                                   codepage::FromUtf8(read.Text(1), m_codePage), Variant(static_cast<int>(read.Int(2))),
                                   read.Text(3)}));
    }
    return VarArrayOf(rows);
}

std::string QuerySchemes::Insert(const Variant& record) {
    // [name, user, date, program, scheme text, active page, replace]
    const std::string name = Trim(VarToStr(record.IsArray() ? Element(record, 0) : record));
    // A bare value is the name alone and carries no owner to check.
    if (const std::string problem = record.IsArray() ? OwnerProblem(record, 1, 3) : std::string();
        !problem.empty()) {
        return problem;
    }
    if (const std::string problem = NameProblem(name); !problem.empty()) {
        return problem;
    }
    const Variant replace = Element(record, 6);
    // A missing, null or true element 6 allows an existing name to be overwritten. Only a false
    // value gives the used-already reason when the name exists.
    if (Exists(name) && !(replace.IsEmptyOrNull() || replace.ToBool())) {
        return "The scheme name " + name + " is used already";
    }
    // An empty date becomes today's date in the yyyymmdd form.
    std::string date = Trim(VarToStr(Element(record, 2)));
    if (date.empty()) {
        date = FormatDateTime("yyyymmdd", Now());
    }
    const Variant page = Element(record, 5);
    Statement write(m_db, "INSERT OR REPLACE INTO CONSAVE (NCONDITION, CREATOR, PROGRAMME, VCONDITION, ActivePage, "
                           "CREATE_DATE) VALUES (?,?,?,?,?,?)");
    write.Bind(1, codepage::ToUtf8(name, m_codePage));
    write.Bind(2, codepage::ToUtf8(m_user, m_codePage));
    write.Bind(3, m_program);
    write.Bind(4, codepage::ToUtf8(VarToStr(Element(record, 4)), m_codePage));
    // A missing page is stored as 0.
    write.Bind(5, Variant(page.IsEmptyOrNull() ? 0 : page.ToInt()));
    write.Bind(6, date);
    write.Step();
    return {};
}

std::string QuerySchemes::Delete(const Variant& record) {
    // [name, user, program]
    const std::string name = VarToStr(record.IsArray() ? Element(record, 0) : record);
    if (const std::string problem = record.IsArray() ? OwnerProblem(record, 1, 2) : std::string();
        !problem.empty()) {
        return problem;
    }
    Statement remove(m_db, "DELETE FROM CONSAVE WHERE NCONDITION=? AND CREATOR=? AND PROGRAMME=?");
    remove.Bind(1, codepage::ToUtf8(name, m_codePage));
    remove.Bind(2, codepage::ToUtf8(m_user, m_codePage));
    remove.Bind(3, m_program);
    remove.Step();
    // Changes reports the rows the delete removed; none means the name was not there.
    return m_db.Changes() > 0 ? std::string() : "There is no scheme " + name;
}

std::string QuerySchemes::Rename(const Variant& from, const Variant& to) {
    // [old name, user, program] and [new name, user, program]
    const std::string oldName = VarToStr(from.IsArray() ? Element(from, 0) : from);
    // Only the new name is trimmed; the old one must match the stored name exactly.
    const std::string newName = Trim(VarToStr(to.IsArray() ? Element(to, 0) : to));
    for (const Variant* record : {&from, &to}) {
        if (const std::string problem = record->IsArray() ? OwnerProblem(*record, 1, 2) : std::string();
            !problem.empty()) {
            return problem;
        }
    }
    if (const std::string problem = NameProblem(newName); !problem.empty()) {
        return problem;
    }
    // Renaming a scheme to its own name skips the existence check, which would otherwise find the
    // scheme itself.
    if (newName != oldName && Exists(newName)) {
        return "The scheme name " + newName + " is used already";
    }
    Statement rename(m_db, "UPDATE CONSAVE SET NCONDITION=? WHERE NCONDITION=? AND CREATOR=? AND PROGRAMME=?");
    rename.Bind(1, codepage::ToUtf8(newName, m_codePage));
    rename.Bind(2, codepage::ToUtf8(oldName, m_codePage));
    rename.Bind(3, codepage::ToUtf8(m_user, m_codePage));
    rename.Bind(4, m_program);
    rename.Step();
    return m_db.Changes() > 0 ? std::string() : "There is no scheme " + oldName;
}

} // namespace corvane::server
