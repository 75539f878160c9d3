/*
 * Wraps the sign-off engine object kept in the session and converts its variant rows into
 * SignoffJob, ApprovalRecord and SignoffOutcome by column position. Every engine call goes through
 * Engine, which throws when the session holds no dispatch object. OpenSignoff must succeed first,
 * because it alone stores the engine in session.Workflow. The counter functions take the module's
 * parameter arrays and convert texts between the session's database code page and UTF-8. They
 * answer either a result code or an XML text that is built by hand with Escaped and read back with
 * InnerText. The remaining helpers turn stamps, durations, summaries and result codes into display
 * text for the inbox and the history window.
 */
#include "workcenter/SignoffClient.h"

#include "contracts/WorkflowContract.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"
#include "platform/variant/VarElements.h"
#include "workcenter/WorkCenterText.h"

#include <QDateTime>
#include <QUrl>

#include <cstdio>

namespace corvane::host {

namespace wf = contract::workflow;

namespace {

// Every engine call below passes through here. After a failed OpenSignoff (Workflow cleared),
// those calls throw here instead of calling a non-object.
Variant Engine(const Session& session) {
    if (!session.Workflow.IsDispatch()) {
        throw EOleError("The work center has no sign-off engine open");
    }
    return session.Workflow;
}

// An absent column reads as empty text, so a row shorter than the column index still parses.
std::string At(const std::vector<Variant>& items, size_t index) {
    return index < items.size() ? VarToStr(items[index]) : std::string();
}

// A job row of the engine (Inbox or Job answer).
SignoffJob ReadJob(const Variant& row) {
    // Inbox and Job rows are read by the same InboxColumn positions. On a row that lacks the
    // JobColumn positions, the key condition and image sizes read as empty through At.
    const std::vector<Variant> c = VarElements(row);
    SignoffJob job;
    const auto at = [&](wf::InboxColumn column) { return At(c, static_cast<size_t>(column)); };
    // Column 0 is the job number; an empty row gives 0.
    job.Number = c.empty() ? 0 : c[0].ToInt64();
    job.Program = at(wf::InboxColumn::Program);
    job.Title = at(wf::InboxColumn::Title);
    job.Key = at(wf::InboxColumn::Key);
    job.Summary = at(wf::InboxColumn::Summary);
    job.Sender = at(wf::InboxColumn::Sender);
    job.SenderName = at(wf::InboxColumn::SenderName);
    job.Urgency = at(wf::InboxColumn::Urgency);
    job.SentAt = at(wf::InboxColumn::SentAt);
    long long pass = 0;
    // A pass text that fails TryParseInt gives 0.
    job.Pass = TryParseInt(at(wf::InboxColumn::Pass), pass) ? static_cast<int>(pass) : 0;
    job.Action = at(wf::InboxColumn::Action);
    job.KeyCondition = At(c, static_cast<size_t>(wf::JobColumn::KeyCondition));
    // The sizes arrive as one ';'-separated text, and pieces that fail TryParseInt are skipped.
    // For example, "120;x;40" gives {120, 40}.
    for (const std::string& size : SplitList(At(c, static_cast<size_t>(wf::JobColumn::ImageSizes)), ';')) {
        long long bytes = 0;
        if (TryParseInt(size, bytes)) {
            job.ImageSizes.push_back(bytes);
        }
    }
    return job;
}

// Only &, < and > are replaced; quotes pass through unchanged, so the result is only used between
// tags in this file.
std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The inner text of the first element `name` in `xml`, unescaped; empty when there is none.
std::string InnerText(const std::string& xml, const std::string& name) {
    // Only the bare opening tag is matched. An element written with attributes, such as <Name
    // a="1">, is not found and gives empty.
    const size_t open = xml.find("<" + name + ">");
    if (open == std::string::npos) {
        return std::string();
    }
    // Skips '<', the name and '>'. Without a closing tag, the text runs to the end of xml.
    const size_t start = open + name.size() + 2;
    const size_t close = xml.find("</" + name + ">", start);
    std::string text = xml.substr(start, close == std::string::npos ? std::string::npos : close - start);
    // &amp; is undone last so that "&amp;lt;" becomes "&lt;" and not "<".
    for (const auto& [entity, plain] :
         {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
        for (size_t at = text.find(entity); at != std::string::npos;
             at = text.find(entity, at + plain.size())) {
            text.replace(at, entity.size(), plain);
        }
    }
    return text;
}

std::string CodePageOf(const std::string& asked, const Session& session) {
    // Keeps "936" and "950" and turns "437" into "1252". Anything else, including an absent
    // parameter, falls back to the session's code page.
    return asked == "936" || asked == "950" ? asked : asked == "437" ? std::string("1252") : session.CodePage;
}

} // namespace

int OpenSignoff(Session& session, DispatchPtr engine) {
    // Opens with [user, company, database]. Only answer 0 stores the engine; any other answer
    // clears Workflow, so later calls throw in Engine and InsertSignoffJob answers kNoFlow.
    Variant object(std::move(engine));
    const int answer =
        object
            .Call(wf::Open,
                  {VarArrayOf({Variant(session.User), Variant(session.Company), Variant(session.DBName)})})
            .ToInt();
    session.Workflow = answer == 0 ? object : Variant();
    return answer;
}

std::vector<SignoffJob> SignoffInboxJobs(Session& session) {
    std::vector<SignoffJob> jobs;
    // Each element of the Inbox answer becomes one job, in the engine's order.
    for (const Variant& row : VarElements(Engine(session).Call(wf::Inbox))) {
        jobs.push_back(ReadJob(row));
    }
    return jobs;
}

bool SignoffJobDetail(Session& session, int64_t number, SignoffJob& job) {
    const Variant row = Engine(session).Call(wf::Job, {Variant(number)});
    // A non-array answer gives false and leaves job untouched.
    if (!row.IsArray()) {
        return false;
    }
    job = ReadJob(row);
    return true;
}

std::string SignoffImage(Session& session, int64_t number, int index) {
    return VarToStr(Engine(session).Call(wf::Image, {Variant(number), Variant(index)}));
}

std::vector<SignoffOutcome> DecideSignoff(Session& session, const std::vector<int64_t>& numbers, bool approve,
                                          const std::string& opinion) {
    std::vector<Variant> list;
    for (const int64_t number : numbers) {
        list.emplace_back(number);
    }
    std::vector<SignoffOutcome> outcomes;
    // No numbers means no engine call at all, so this answers empty even when no engine is open.
    if (list.empty()) {
        return outcomes;
    }
    for (const Variant& row : VarElements(
             Engine(session).Call(wf::Decide, {VarArrayOf(list), Variant(approve), Variant(opinion)}))) {
        const std::vector<Variant> c = VarElements(row);
        // Each answer row is [number, result, reason]. A row without a result counts as
        // kActionRefused, and a missing reason reads as empty.
        outcomes.push_back(
            {c.empty() ? 0 : c[0].ToInt64(), c.size() > 1 ? c[1].ToInt() : wf::kActionRefused, At(c, 2)});
    }
    return outcomes;
}

std::vector<ApprovalRecord> SignoffHistory(Session& session, const std::string& program,
                                           const std::string& key) {
    std::vector<ApprovalRecord> records;
    for (const Variant& row :
         VarElements(Engine(session).Call(wf::History, {Variant(program), Variant(key)}))) {
        const std::vector<Variant> c = VarElements(row);
        const auto at = [&](wf::HistoryColumn column) { return At(c, static_cast<size_t>(column)); };
        ApprovalRecord record;
        long long number = 0;
        // The same number variable serves both parses; a pass or branch that fails to parse gives
        // 0.
        record.Pass = TryParseInt(at(wf::HistoryColumn::Pass), number) ? static_cast<int>(number) : 0;
        record.Branch = TryParseInt(at(wf::HistoryColumn::Branch), number) ? static_cast<int>(number) : 0;
        record.Role = at(wf::HistoryColumn::Role);
        record.ReceivedAt = at(wf::HistoryColumn::ReceivedAt);
        record.DecidedAt = at(wf::HistoryColumn::DecidedAt);
        record.Result = at(wf::HistoryColumn::Result);
        record.Receiver = at(wf::HistoryColumn::Receiver);
        record.ReceiverName = at(wf::HistoryColumn::ReceiverName);
        record.Approver = at(wf::HistoryColumn::Approver);
        record.ApproverName = at(wf::HistoryColumn::ApproverName);
        record.Opinion = at(wf::HistoryColumn::Opinion);
        records.push_back(record);
    }
    return records;
}

std::string DelegateSignoff(Session& session, const std::string& to, const std::string& from,
                            const std::string& until) {
    // The from and until texts go to the engine exactly as given.
    return VarToStr(Engine(session).Call(wf::Delegate, {Variant(to), Variant(from), Variant(until)}));
}

std::vector<std::pair<std::string, std::string>> SummaryFields(const std::string& summary) {
    std::vector<std::pair<std::string, std::string>> fields;
    // For example, "A,N,1;B,C,x;y;" splits into "A,N,1", "B,C,x", "y" and a trailing blank. The
    // loop below turns these into (A, "1") and (B, "x;y").
    std::vector<std::string> entries = SplitText(summary, ";");
    // Every entry ends with ";": the text after the last one is no field.
    while (!entries.empty() && Trim(entries.back()).empty()) {
        entries.pop_back();
    }
    for (const std::string& entry : entries) {
        // name, kind ("N" or "C"), value: the value may hold commas itself, and semicolons: a piece
        // that does not begin a field is the rest of the value before it.
        const size_t first = entry.find(',');
        // An entry with fewer than two commas has no kind, so it can only continue a value or
        // stand alone.
        const size_t second = first == std::string::npos ? std::string::npos : entry.find(',', first + 1);
        const std::string kind =
            second == std::string::npos ? std::string() : Trim(entry.substr(first + 1, second - first - 1));
        // Only a trimmed kind of exactly N or C starts a field. Any other entry extends the
        // previous value with its ';' restored or, before any field and when not blank, becomes a
        // name with an empty value.
        if (kind == "N" || kind == "C") {
            // The name keeps any surrounding spaces, and the value keeps everything after the
            // second comma, commas included.
            fields.emplace_back(entry.substr(0, first), entry.substr(second + 1));
        } else if (!fields.empty()) {
            fields.back().second += ";" + entry;
        } else if (!Trim(entry).empty()) {
            fields.emplace_back(entry, std::string());
        }
    }
    return fields;
}

std::string StampText(const std::string& stamp) {
    // Shorter texts, including empty ones, come back unchanged. Of a longer stamp only the first
    // 14 digits are shown: "12345678901234567" gives "1234-56-78 90:12:34".
    if (stamp.size() < 14) {
        return stamp;
    }
    return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " +
           stamp.substr(8, 2) + ":" + stamp.substr(10, 2) + ":" + stamp.substr(12, 2);
}

std::string PassDuration(const std::vector<ApprovalRecord>& records, size_t first, size_t last) {
    std::string received;
    std::string decided;
    // Scans first..last, clamped to the records that exist.
    for (size_t i = first; i <= last && i < records.size(); ++i) {
        // received takes the earliest non-empty receipt stamp. Equal-length digit stamps compare
        // in time order as text.
        if (received.empty() || (!records[i].ReceivedAt.empty() && records[i].ReceivedAt < received)) {
            received = records[i].ReceivedAt;
        }
        // A record with neither a decision time nor a result is still waiting, so the pass has no
        // duration yet.
        if (records[i].DecidedAt.empty() && records[i].Result.empty()) {
            return std::string(); // still open
        }
        decided = std::max(decided, records[i].DecidedAt);
    }
    // Parses only the first 14 digits. A short or invalid stamp gives -1, which makes the function
    // answer empty.
    const auto seconds = [](const std::string& stamp) -> long long {
        if (stamp.size() < 14) {
            return -1;
        }
        const QDateTime time =
            QDateTime::fromString(QString::fromStdString(stamp.substr(0, 14)), "yyyyMMddHHmmss");
        return time.isValid() ? time.toSecsSinceEpoch() : -1;
    };
    const long long from = seconds(received);
    const long long to = seconds(decided);
    // A missing receipt, or a decision earlier than the receipt, also gives empty.
    if (from < 0 || to < from) {
        return std::string();
    }
    const long long span = to - from;
    // For example, 93900 seconds gives "1d 2h", 7500 gives "2h 05m" and 125 gives "2m 05s".
    const long long days = span / 86400;
    const long long hours = span % 86400 / 3600;
    const long long minutes = span % 3600 / 60;
    char text[48];
    if (days > 0) {
        std::snprintf(text, sizeof text, "%lldd %lldh", days, hours);
    } else if (hours > 0) {
        std::snprintf(text, sizeof text, "%lldh %02lldm", hours, minutes);
    } else {
        std::snprintf(text, sizeof text, "%lldm %02llds", minutes, span % 60);
    }
    return text;
}

std::string OutcomeText(const SignoffOutcome& outcome, const std::string& uiCodePage) {
    // Any result code not listed, including kActionRefused itself, gets the refused text. The
    // engine's reason is passed as the text's argument.
    const Text text = outcome.Result == wf::kDecided           ? Text::SignoffDone
                      : outcome.Result == wf::kNoSuchJob       ? Text::SignoffNoSuchJob
                      : outcome.Result == wf::kAlreadyDecided  ? Text::SignoffAlreadyDecided
                      : outcome.Result == wf::kNotAnApprover   ? Text::SignoffNotAnApprover
                      : outcome.Result == wf::kNoRights        ? Text::SignoffNoRights
                      : outcome.Result == wf::kDocumentDeleted ? Text::SignoffDocumentDeleted
                      : outcome.Result == wf::kDocumentChanged ? Text::SignoffDocumentChanged
                                                               : Text::SignoffActionRefused;
    // The reason is the server's, in simplified Chinese.
    return TrUtf8(text, uiCodePage, {ForInterface(outcome.Reason, uiCodePage)});
}

std::string RecordResultText(const std::string& result, const std::string& uiCodePage) {
    // Any result other than approved, rejected or closed, including empty, reads as waiting.
    const Text text = result == wf::ResultApproved   ? Text::SignoffApproved
                      : result == wf::ResultRejected ? Text::SignoffRejected
                      : result == wf::ResultClosed   ? Text::SignoffClosed
                                                     : Text::SignoffWaiting;
    return TrUtf8(text, uiCodePage);
}

int InsertSignoffJob(Session& session, const Variant& params) {
    if (!session.Workflow.IsDispatch()) {
        // A server without the sign-off engine has no flow for any program.
        return wf::kNoFlow;
    }
    // params is [job]. Its fields may be plain values, nulls or arrays.
    const std::vector<Variant> items = VarElements(params);
    const std::vector<Variant> job = items.empty() ? std::vector<Variant>() : VarElements(items[0]);
    // With images the job carries their bytes (element 11) and sizes (element 12) before its marker.
    const bool images = job.size() >= 14;
    // Every field except the image bytes and sizes goes through ToDb: array fields element by
    // element, with nulls passed unchanged. The engine therefore gets the fields in their order,
    // minus elements 11 and 12.
    std::vector<Variant> texts;
    for (size_t i = 0; i < job.size(); ++i) {
        if (images && (i == 11 || i == 12)) {
            continue;
        }
        if (job[i].IsArray()) {
            std::vector<Variant> inner;
            for (const Variant& value : VarElements(job[i])) {
                inner.emplace_back(ToDb(session, value));
            }
            texts.push_back(VarArrayOf(inner));
        } else if (job[i].IsNull()) {
            texts.push_back(job[i]);
        } else {
            texts.emplace_back(ToDb(session, job[i]));
        }
    }
    std::string bytes;
    if (images) {
        // The bytes as a text of bytes, or as an array of byte values.
        if (job[11].IsArray()) {
            for (const Variant& value : VarElements(job[11])) {
                // Each byte value keeps only its low 8 bits, so 300 becomes 44.
                bytes += static_cast<char>(value.ToInt() & 0xFF);
            }
        } else {
            bytes = VarToStr(job[11]);
        }
    }
    // Sends the fields, the image bytes as one text and the sizes as text (both empty without
    // images). The engine's integer is the answer.
    return Engine(session)
        .Call(wf::InsertJob,
              {VarArrayOf(texts), Variant(bytes), Variant(images ? VarToStr(job[12]) : std::string())})
        .ToInt();
}

std::string ApprovalXml(Session& session, const Variant& params) {
    const std::vector<Variant> p = VarElements(params);
    // The answer's code page comes from parameter 3 via CodePageOf. The language of the result
    // words follows from it: "950" stays "950", "1252" gives "437" and anything else gives "936".
    const std::string codePage = CodePageOf(At(p, 3), session);
    const std::string language = codePage == "950" ? "950" : codePage == "1252" ? "437" : "936";
    // The key condition arrives in the session's database code page and goes to the engine as
    // UTF-8, with an empty program.
    const std::string keyCondition = codepage::ToUtf8(At(p, 2), session.CodePage);
    // ErrNum is "0" with records, "1" when there are none and "2" when the lookup threw; in the
    // last case ErrDis carries the exception text.
    std::string errNum = "0";
    std::string errDis;
    std::vector<ApprovalRecord> records;
    try {
        records = SignoffHistory(session, "", keyCondition);
        if (records.empty()) {
            errNum = "1";
            errDis = TrUtf8(Text::SignoffNoHistory, language);
        }
    } catch (const std::exception& failure) {
        errNum = "2";
        errDis = failure.what();
    }
    std::string xml = "<RetVal><ApproveInfo><PassNoInfoList>";
    // Pass/branch rows (1,1), (1,2), (1,1), (2,1) give three PassNoInfo blocks: rows 0–1, then row
    // 2, because its branch does not rise, then row 3.
    for (size_t i = 0; i < records.size();) {
        // One pass of one round: its records follow one another.
        size_t end = i;
        while (end + 1 < records.size() && records[end + 1].Pass == records[i].Pass &&
               records[end + 1].Branch > records[end].Branch) {
            ++end;
        }
        xml += "<PassNoInfo><PassNo>" + std::to_string(records[i].Pass) + "</PassNo><BranchInfoList>";
        for (size_t r = i; r <= end; ++r) {
            const ApprovalRecord& record = records[r];
            xml += "<BranchInfo><BranchNo>" + std::to_string(record.Branch) + "</BranchNo><FlowRole>" +
                   Escaped(record.Role) + "</FlowRole><RecTime>" + StampText(record.ReceivedAt) +
                   "</RecTime><ApproveTime>" + StampText(record.DecidedAt) + "</ApproveTime><ApproveRet>" +
                   Escaped(RecordResultText(record.Result, language) +
                           (record.Opinion.empty() ? std::string() : ": " + record.Opinion)) +
                   "</ApproveRet><RecPersonId>" + Escaped(record.Receiver) + "</RecPersonId><RecPersonName>" +
                   Escaped(record.ReceiverName) + "</RecPersonName><ApprovePersonId>" +
                   Escaped(record.Approver) + "</ApprovePersonId><ApprovePersonName>" +
                   Escaped(record.ApproverName) + "</ApprovePersonName></BranchInfo>";
        }
        xml += "</BranchInfoList></PassNoInfo>";
        i = end + 1;
    }
    xml += "</PassNoInfoList></ApproveInfo><RetInfo><ErrNum>" + errNum + "</ErrNum><ErrDis>" +
           Escaped(errDis) + "</ErrDis></RetInfo></RetVal>";
    // Names and roles are kept in simplified Chinese: in traditional characters for code page 950.
    return codepage::FromUtf8(ForInterface(xml, language), codePage);
}

std::string WebServiceAnswer(Session& session, const Variant& params) {
    const std::vector<Variant> p = VarElements(params);
    // The request arrives in the database code page, and only the first TargetFormID and
    // TargetSheetNo elements are read from it.
    const std::string request = codepage::ToUtf8(At(p, 2), session.CodePage);
    const std::string program = Trim(InnerText(request, "TargetFormID"));
    const std::string key = InnerText(request, "TargetSheetNo");
    // Without a form code, the URL element is empty. The form code is trimmed but the key is not.
    const std::string url = program.empty() ? std::string() : HistoryAddress(session.Company, program, key);
    const std::string answer = "<Response><ResponseContent><ContentText><URL>" + Escaped(url) +
                               "</URL></ContentText></ResponseContent></Response>";
    return codepage::FromUtf8(answer, session.CodePage);
}

std::string HistoryAddress(const std::string& company, const std::string& program, const std::string& key) {
    QUrl url;
    // The host is the lower-cased company and the path is /program/key. The key is percent-encoded
    // before it goes into the path, so ReadHistoryAddress can split the path into exactly two
    // segments.
    url.setScheme(kHistoryScheme);
    url.setHost(QString::fromStdString(company).toLower());
    url.setPath("/" + QString::fromStdString(program) + "/" +
                    QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(key))),
                QUrl::TolerantMode);
    return url.toString(QUrl::FullyEncoded).toStdString();
}

bool ReadHistoryAddress(const std::string& address, std::string& company, std::string& program,
                        std::string& key) {
    const QUrl url(QString::fromStdString(address));
    // Anything that does not parse as a URL with this scheme is rejected.
    if (!url.isValid() || url.scheme() != kHistoryScheme) {
        return false;
    }
    const QStringList parts = url.path(QUrl::FullyEncoded).split('/', Qt::SkipEmptyParts);
    // The encoded path is split, so exactly two non-empty segments are required.
    if (parts.size() != 2) {
        return false;
    }
    // Company and program come back upper-cased. The key is percent-decoded but keeps its case.
    // The answer is false when program or key is empty.
    company = UpperCase(url.host().toStdString());
    program = UpperCase(QUrl::fromPercentEncoding(parts[0].toUtf8()).toStdString());
    key = QUrl::fromPercentEncoding(parts[1].toUtf8()).toStdString();
    return !program.empty() && !key.empty();
}

} // namespace corvane::host
