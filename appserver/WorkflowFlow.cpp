/*
 * Builds a program's sign-off passes from WDSFL rows for one document type, turning each row's
 * user or group code into user IDs from ADMUSER. Rows are grouped by pass number in a std::map, so
 * the kept passes sit in m_passes in ascending number order. Pass and After search that ordered
 * vector.
 */
#include "appserver/WorkflowFlow.h"

#include "appserver/Database.h"
#include "platform/sys/SysUtils.h"

#include <algorithm>
#include <map>

namespace corvane::server {

WorkflowFlow WorkflowFlow::Read(Database& db, const std::string& program, const std::string& documentType) {
    WorkflowFlow flow;
    // The type's own rows are tried first; the "****" rows are read only when the type has no rows
    // at all.
    for (const std::string& type : {documentType, std::string("****")}) {
        Statement rows(db, "SELECT FL003, FL004, FL005, COALESCE(FL006,0), COALESCE(FL007,'') FROM WDSFL "
                           "WHERE FL001=? AND FL002=? ORDER BY FL003, FL004 DESC, FL005");
        rows.Bind(1, Variant(program));
        rows.Bind(2, Variant(type));
        std::map<int, WorkflowPass> passes;
        bool any = false;
        while (rows.Step()) {
            any = true;
            const int number = static_cast<int>(rows.Int(0));
            WorkflowPass& pass = passes[number];
            pass.Number = number;
            // The role comes from the pass's first row in the query's FL004 DESC, FL005 order.
            if (pass.Role.empty()) {
                pass.Role = Trim(rows.Text(4));
            }
            // Required starts at 1, so a NULL or zero FL006 still asks for one approval.
            pass.Required = std::max(pass.Required, static_cast<int>(rows.Int(3)));
            const std::string kind = UpperCase(Trim(rows.Text(1)));
            const std::string code = Trim(rows.Text(2));
            std::vector<std::string> users;
            if (kind == "G") {
                Statement members(db, "SELECT USER_ID FROM ADMUSER WHERE USR_GROUP=? ORDER BY USER_ID");
                members.Bind(1, Variant(code));
                while (members.Step()) {
                    users.push_back(Trim(members.Text(0)));
                }
            } else {
                Statement user(db, "SELECT USER_ID FROM ADMUSER WHERE USER_ID=?");
                user.Bind(1, Variant(code));
                if (user.Step()) {
                    users.push_back(code);
                }
            }
            for (const std::string& user : users) {
                // The linear search keeps each user once, at its first position.
                if (std::find(pass.Receivers.begin(), pass.Receivers.end(), user) == pass.Receivers.end()) {
                    pass.Receivers.push_back(user);
                }
            }
        }
        // Any row counts, so a type whose passes all end up without receivers yields an empty flow
        // and never reaches "****".
        if (!any) {
            // No rows for the type: the rows for all types.
            continue;
        }
        for (auto& [number, pass] : passes) {
            if (!pass.Receivers.empty()) {
                // For example, Required 3 with 2 receivers becomes 2.
                pass.Required = std::min(pass.Required, static_cast<int>(pass.Receivers.size()));
                flow.m_passes.push_back(pass);
            }
        }
        break;
    }
    return flow;
}

const WorkflowPass* WorkflowFlow::Pass(int number) const {
    for (const WorkflowPass& pass : m_passes) {
        if (pass.Number == number) {
            return &pass;
        }
    }
    return nullptr;
}

const WorkflowPass* WorkflowFlow::After(int number) const {
    for (const WorkflowPass& pass : m_passes) {
        // This relies on the ascending order, so After(2) with passes 1 and 3 returns pass 3.
        if (pass.Number > number) {
            return &pass;
        }
    }
    return nullptr;
}

} // namespace corvane::server
