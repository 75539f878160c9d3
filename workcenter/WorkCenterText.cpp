/*
 * Keeps the work center's interface texts in simplified Chinese, traditional Chinese and English,
 * and picks one by the interface code page: "950" gives traditional, "437" gives English, and any
 * other value gives simplified. Tr reads a table indexed directly by the enumeration value. Two
 * compile-time checks keep that table complete and in order. TrUtf8 also fills %1 to %9 with the
 * given arguments in one pass. ForInterface and ForStorage convert Chinese text between the
 * simplified and traditional scripts, only for code page 950, through a translator built once.
 * LookupWindowTitle names a lookup window by the table written before the first slash of the
 * lookup.
 */
#include "workcenter/WorkCenterText.h"

#include "platform/suite/Translator.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace corvane::host {

namespace {

// One row of the text table: the enumeration value it belongs to and its three UTF-8 texts, which
// Tr decodes with QString::fromUtf8.
struct Entry {
    // Must equal the row's position in kTexts; InOrder checks this at compile time, because Tr
    // finds a row by position and never reads this field.
    Text Id;
    const char* Simplified;
    const char* Traditional;
    const char* English;
};

// One line per text, in the order of the enumeration.
constexpr Entry kTexts[] = {
    {Text::AppName, "工作中心", "工作中心", "Work center"},
    {Text::Ok, "确定", "確定", "OK"},
    {Text::LoginTitle, "登录工作中心", "登入工作中心", "Log in to the work center"},
    {Text::LoginUser, "用户(&U)", "使用者(&U)", "&User"},
    {Text::LoginCompany, "公司(&C)", "公司(&C)", "&Company"},
    {Text::LoginPassword, "密码(&P)", "密碼(&P)", "&Password"},
    {Text::LoginWrongTryAgain, "%1：请再输入一次（还可以试 %2 次）。", "%1：請再輸入一次（還可以試 %2 次）。",
     "%1: type them again (%2 more tries)."},
    {Text::LoginWrong, "用户名或密码不对", "使用者名稱或密碼不對", "The user name or the password is wrong"},
    {Text::LoginDisabled, "用户 %1 已停用，请洽系统管理员", "使用者 %1 已停用，請洽系統管理員",
     "The user %1 is disabled: ask the administrator"},
    {Text::LoginRefused, "用户 %1 无法登录公司 %2：%3。", "使用者 %1 無法登入公司 %2：%3。",
     "The user %1 cannot log into company %2: %3."},
    {Text::LoginNeedsPassword, "用户 %1 需要密码：请设定 CORVANE_PASSWORD。",
     "使用者 %1 需要密碼：請設定 CORVANE_PASSWORD。", "The user %1 needs a password: set CORVANE_PASSWORD."},
    {Text::UnknownUser, "公司 %2 没有用户 %1。", "公司 %2 沒有使用者 %1。", "The company %2 has no user %1."},
    {Text::UnknownCompany, "数据库 %2 中没有公司 %1。", "資料庫 %2 中沒有公司 %1。",
     "The database %2 holds no company %1."},
    {Text::NoDatabaseFile, "公司 %1 没有数据库：找不到 %2。", "公司 %1 沒有資料庫：找不到 %2。",
     "The company %1 has no database: there is no %2."},
    {Text::NoDatabaseOnServer, "应用服务器 %2 上没有公司 %1 的数据库。",
     "應用伺服器 %2 上沒有公司 %1 的資料庫。", "The application server %2 has no database of company %1."},
    {Text::CorruptDatabase, "公司 %1 的数据库已损坏，无法读取（%2）。",
     "公司 %1 的資料庫已損壞，無法讀取（%2）。",
     "The database of company %1 is damaged and cannot be read (%2)."},
    {Text::CompanyDataFailed, "公司 %1 的数据无法打开：%2", "公司 %1 的資料無法開啟：%2",
     "The company data of %1 cannot be opened: %2"},
    {Text::ServerUnreachable, "无法连接应用服务器 %1（%2）", "無法連線應用伺服器 %1（%2）",
     "Cannot reach the application server %1 (%2)"},
    {Text::BadServerVariable, "CORVANE_APPSERVER 应写成 主机:端口，而不是“%1”。",
     "CORVANE_APPSERVER 應寫成 主機:連接埠，而不是「%1」。",
     "CORVANE_APPSERVER must name the application server as host:port, not \"%1\"."},
    {Text::NoSettingsKey, "设定库 %1 不存在，或其中没有 [Software\\KTC\\Corvane] 一节。",
     "設定庫 %1 不存在，或其中沒有 [Software\\KTC\\Corvane] 一節。",
     "The settings store %1 does not exist or has no section [Software\\KTC\\Corvane]."},
    {Text::NoClientPath, "设定库 %1 的 [Software\\KTC\\Corvane] 没有 ClientPath（客户端文件夹）。",
     "設定庫 %1 的 [Software\\KTC\\Corvane] 沒有 ClientPath（用戶端資料夾）。",
     "The settings store %1 names no ClientPath (the client folder) in [Software\\KTC\\Corvane]."},
    {Text::NoClientFile, "找不到客户端设定文件 %1（设定库 %2 的 ClientPath 下）。",
     "找不到用戶端設定檔 %1（設定庫 %2 的 ClientPath 下）。",
     "There is no client configuration file %1 (under the ClientPath of the settings store %2)."},
    {Text::BrokenClientFile, "客户端设定文件 %1 不是设定文件：其中没有任何 [节]。",
     "用戶端設定檔 %1 不是設定檔：其中沒有任何 [節]。",
     "The client configuration file %1 is no settings file: it holds no [section]."},
    {Text::NoServerName, "客户端设定文件 %1 的 [Server Information] 中 ComputerName 是空的。",
     "用戶端設定檔 %1 的 [Server Information] 中 ComputerName 是空的。",
     "The client configuration file %1 has an empty ComputerName in [Server Information]."},
    {Text::NoServerPath,
     "设定库 %1 的 [Software\\KTC\\Corvane] 没有 ServerPath：找不到公司数据库（请设定 ServerPath，或以 "
     "CORVANE_APPSERVER "
     "指定应用服务器）。",
     "設定庫 %1 的 [Software\\KTC\\Corvane] 沒有 ServerPath：找不到公司資料庫（請設定 ServerPath，或以 "
     "CORVANE_APPSERVER "
     "指定應用伺服器）。",
     "The settings store %1 names no ServerPath in [Software\\KTC\\Corvane]: the company databases cannot be "
     "found "
     "(set ServerPath, or name the application server in CORVANE_APPSERVER)."},
    {Text::BadServerFile, "服务器设定文件 %1 有误：%2", "伺服器設定檔 %1 有誤：%2",
     "The server configuration file %1 is wrong: %2"},
    {Text::NoPluginFile, "作业 %1 无法启动：%3 中没有它的文件 %2。",
     "作業 %1 無法啟動：%3 中沒有它的檔案 %2。",
     "The program %1 cannot be started: its file %2 is not in %3."},
    {Text::NoWorkFolderSection, "（客户端设定文件 %1 没有 [WorkDLLPath]，所以只找了预设的文件夹）",
     "（用戶端設定檔 %1 沒有 [WorkDLLPath]，所以只找了預設的資料夾）",
     " (the client configuration file %1 has no [WorkDLLPath], so only the default folder was searched)"},
    {Text::PluginNotLoaded, "作业 %1 无法载入：%2", "作業 %1 無法載入：%2",
     "The program %1 cannot be loaded: %2"},
    {Text::NoController, "作业 %1 没有控制器（%2 中没有 GetController）。",
     "作業 %1 沒有控制器（%2 中沒有 GetController）。",
     "The program %1 has no controller (GetController is missing in %2)."},
    {Text::NoControllerGiven, "作业 %1 没有给出控制器：%2", "作業 %1 沒有給出控制器：%2",
     "The program %1 did not give a controller: %2"},
    {Text::WindowNotStarted, "作业 %1 无法开启它的窗口。", "作業 %1 無法開啟它的視窗。",
     "The program %1 could not start its window."},
    {Text::ProgramFailed, "作业 %1 无法启动：%2", "作業 %1 無法啟動：%2",
     "The program %1 could not start: %2"},
    {Text::PluginMissingListed, "作业 %1 列在作业表中，但 %3 中没有它的文件 %2：不列出。",
     "作業 %1 列在作業表中，但 %3 中沒有它的檔案 %2：不列出。",
     "The program %1 is registered, but its file %2 is not in %3: it is not listed."},
    {Text::ProgramCode, "作业代号", "作業代號", "Program"},
    {Text::ProgramTitle, "作业名称", "作業名稱", "Title"},
    {Text::NoticeTime, "时间", "時間", "Time"},
    {Text::NoticeSender, "发送者", "發送者", "Sender"},
    {Text::NoticeText, "消息", "訊息", "Message"},
    {Text::MenuPrograms, "作业(&P)", "作業(&P)", "&Programs"},
    {Text::MenuStart, "启动(&S)", "啟動(&S)", "&Start"},
    {Text::MenuQuit, "结束(&X)", "結束(&X)", "E&xit"},
    {Text::MenuMessages, "消息中心(&M)", "訊息中心(&M)", "&Messages"},
    {Text::MenuMessageList, "消息列表(&L)", "訊息列表(&L)", "Message &list"},
    {Text::MenuProgramList, "作业列表(&P)", "作業列表(&P)", "&Program list"},
    {Text::StatusStartHint, "Enter 或双击启动作业", "Enter 或雙擊啟動作業",
     "Enter or a double click starts a program"},
    {Text::StatusNotice, "收到消息：%1", "收到訊息：%1", "Message received: %1"},
    {Text::CannotPrint, "无法打印 %1：%2", "無法列印 %1：%2", "Cannot print %1: %2"},
    {Text::NoHelpTopic, "没有「%1」的说明文件%2。", "沒有「%1」的說明檔%2。",
     "There is no help on \"%1\"%2."},
    {Text::LinkNotOfCompany, "这个链接不指向本公司的单据：%1", "這個連結不指向本公司的單據：%1",
     "This link does not point to a document of this company: %1"},
    {Text::LookupSearch, "查找（Enter 选取，Esc 取消）", "查找（Enter 選取，Esc 取消）",
     "Search (Enter picks, Esc cancels)"},
    {Text::LookupTitle, "%1 查询", "%1 查詢", "Look up %1"},
    {Text::Calculator, "计算器", "計算機", "Calculator"},
    {Text::CalculatorHint, "算式，如 (12.5+3)*4（Enter 确定，Esc 取消）",
     "算式，如 (12.5+3)*4（Enter 確定，Esc 取消）",
     "An expression, e.g. (12.5+3)*4 (Enter takes it, Esc cancels)"},
    {Text::DateTitle, "日期", "日期", "Date"},
    {Text::PhraseTitle, "常用语", "常用語", "Phrases"},
    {Text::PhraseAdd, "新增(&A)", "新增(&A)", "&Add"},
    {Text::PhraseDelete, "删除(&D)", "刪除(&D)", "&Delete"},
    {Text::CharacterTitle, "特殊字符", "特殊字元", "Special characters"},
    {Text::LinkTitle, "单据链接", "單據連結", "Document link"},
    {Text::LinkOpen, "打开(&O)", "開啟(&O)", "&Open"},
    {Text::PrintedBy, "打印：%1  %2", "列印：%1  %2", "Printed by %1 on %2"},
    {Text::DocumentUnreadable, "作业 %1 的单据读不到。", "作業 %1 的單據讀不到。",
     "The documents of program %1 cannot be read."},
    {Text::NothingPrints, "作业 %1 没有可打印的单据。", "作業 %1 沒有可列印的單據。",
     "Program %1 has no documents to print."},
    {Text::BadCatalogue, "作业 %1 的目录设定有误。", "作業 %1 的目錄設定有誤。",
     "The catalogue of program %1 is wrong."},
    {Text::NoSuchDocument, "单据 %1 不存在。", "單據 %1 不存在。", "There is no document %1."},
    {Text::PrintNotAllowed, "您没有作业 %1 的权限，不能打印它的单据。", "您沒有作業 %1 的權限，不能列印它的單據。",
     "You may not open program %1, so its documents cannot be printed."},
    {Text::NothingPrinted, "没有打印任何单据到 %1。", "沒有列印任何單據到 %1。",
     "Nothing was printed to %1."},
    {Text::AttachTitle, "附件 - %1", "附件 - %1", "Attachments - %1"},
    {Text::AttachFileName, "文件名", "檔名", "File name"},
    {Text::AttachSize, "大小", "大小", "Size"},
    {Text::AttachType, "类型", "類型", "Type"},
    {Text::AttachAddedBy, "添加人", "新增人", "Added by"},
    {Text::AttachDate, "日期", "日期", "Date"},
    {Text::AttachTime, "时间", "時間", "Time"},
    {Text::AttachRevision, "版本", "版本", "Revision"},
    {Text::AttachAdd, "添加(&A)", "新增(&A)", "&Add"},
    {Text::AttachOpen, "打开(&O)", "開啟(&O)", "&Open"},
    {Text::AttachSaveAs, "另存为(&S)", "另存新檔(&S)", "&Save as"},
    {Text::AttachReplace, "新版本(&R)", "新版本(&R)", "New &revision"},
    {Text::AttachDelete, "删除(&D)", "刪除(&D)", "&Delete"},
    {Text::AttachClose, "关闭", "關閉", "Close"},
    {Text::AttachAskDelete, "删除附件「%1」（版本 %2）？", "刪除附件「%1」（版本 %2）？",
     "Delete the attachment \"%1\" (revision %2)?"},
    {Text::AttachTooLarge, "文件「%1」有 %2 字节，服务器只保存不超过 %3 字节的文件。",
     "檔案「%1」有 %2 位元組，伺服器只保存不超過 %3 位元組的檔案。",
     "The file \"%1\" has %2 bytes; the server keeps files of at most %3 bytes."},
    {Text::AttachBadName, "文件名「%1」不能用：名称不能为空，不超过 255 字节，不含目录分隔符。",
     "檔名「%1」不能用：名稱不能為空，不超過 255 位元組，不含目錄分隔符。",
     "The file name \"%1\" cannot be used: it must not be empty, longer than 255 bytes or hold a folder separator."},
    {Text::AttachSameName, "单据已有名为「%1」的附件；要替换它，请选它后按「新版本」。",
     "單據已有名為「%1」的附件；要替換它，請選它後按「新版本」。",
     "The document already has an attachment named \"%1\"; to replace it, select it and press \"New revision\"."},
    {Text::AttachUnreadable, "无法读取文件「%1」：%2", "無法讀取檔案「%1」：%2", "The file \"%1\" cannot be read: %2"},
    {Text::AttachVanished, "文件「%1」在读取时被移走或改变了；附件没有保存。",
     "檔案「%1」在讀取時被移走或改變了；附件沒有保存。",
     "The file \"%1\" was removed or changed while it was read; the attachment was not kept."},
    {Text::AttachFailed, "附件「%1」没有完成：%2", "附件「%1」沒有完成：%2", "The attachment \"%1\" was not done: %2"},
    {Text::AttachSending, "正在上传「%1」……", "正在上傳「%1」……", "Sending \"%1\"..."},
    {Text::AttachFetching, "正在下载「%1」……", "正在下載「%1」……", "Fetching \"%1\"..."},
    {Text::AttachCancelled, "已取消；附件没有改变。", "已取消；附件沒有改變。", "Cancelled; the attachments did not change."},
    {Text::AttachChooseFiles, "选择要添加的文件", "選擇要新增的檔案", "Choose the files to add"},
    {Text::AttachNotAllowed, "不能打开这张单据的附件：%1", "不能開啟這張單據的附件：%1",
     "The attachments of this document cannot be opened: %1"},
    {Text::AttachCount, "%1 个附件", "%1 個附件", "%1 attachments"},
    {Text::LinkProgramNotAllowed, "你没有作业 %1 的权限，不能打开这个链接：%2", "你沒有作業 %1 的權限，不能開啟這個連結：%2",
     "You may not open the program %1, so this link cannot be opened: %2"},
    {Text::MenuAdmin, "管理(&A)", "管理(&A)", "&Administration"},
    {Text::MenuColours, "颜色条件(&C)...", "顏色條件(&C)...", "&Colour conditions..."},
    {Text::ColourTitle, "颜色条件定义", "顏色條件定義", "Colour conditions"},
    {Text::ColourProgram, "作业(&P)", "作業(&P)", "&Program"},
    {Text::ColourComponents, "颜色管理元件(&L)", "顏色管理元件(&L)", "Co&lour-managed components"},
    {Text::ColourSection, "部分(&T)", "部分(&T)", "Par&t"},
    {Text::ColourHead, "单头", "單頭", "Master"},
    {Text::ColourBody, "单身", "單身", "Lines"},
    {Text::ColourName, "元件名称(&N)", "元件名稱(&N)", "&Name"},
    {Text::ColourEnabled, "启用(&E)", "啟用(&E)", "&Enabled"},
    {Text::ColourAddComponent, "新增元件(&M)", "新增元件(&M)", "Add co&mponent"},
    {Text::ColourDeleteComponent, "删除元件(&K)", "刪除元件(&K)", "Delete component (&K)"},
    {Text::ColourConditions, "条件(&D)", "條件(&D)", "Con&ditions"},
    {Text::ColourCaption, "说明(&W)", "說明(&W)", "Caption (&W)"},
    {Text::ColourCondition, "SQL 条件(&Q)", "SQL 條件(&Q)", "SQL condition (&Q)"},
    {Text::ColourFont, "字体颜色(&F)...", "字體顏色(&F)...", "&Font colour..."},
    {Text::ColourBackground, "背景颜色(&B)...", "背景顏色(&B)...", "&Background..."},
    {Text::ColourBold, "粗体(&O)", "粗體(&O)", "B&old"},
    {Text::ColourItalic, "斜体(&I)", "斜體(&I)", "&Italic"},
    {Text::ColourAddCondition, "新增条件(&A)", "新增條件(&A)", "&Add condition"},
    {Text::ColourDeleteCondition, "删除条件(&R)", "刪除條件(&R)", "&Remove condition"},
    {Text::ColourPreview, "预览", "預覽", "Preview"},
    {Text::ColourPreviewText, "符合条件的资料如此显示", "符合條件的資料如此顯示", "Matching records look like this"},
    {Text::ColourNone, "(无)", "(無)", "(none)"},
    {Text::ColourSave, "保存(&S)", "儲存(&S)", "&Save"},
    {Text::ColourClose, "关闭", "關閉", "Close"},
    {Text::ColourSaved, "作业 %1 的颜色条件已保存。", "作業 %1 的顏色條件已儲存。",
     "The colour conditions of %1 are saved."},
    {Text::ColourRefused, "颜色条件未保存：%1", "顏色條件未儲存：%1", "The colour conditions were not saved: %1"},
    {Text::ColourUnreadable, "作业 %1 保存的颜色条件无法读取（%2），请重新定义。",
     "作業 %1 儲存的顏色條件無法讀取（%2），請重新定義。",
     "The stored colour conditions of %1 cannot be read (%2): define them again."},
    {Text::ColourUnsaved, "颜色条件已修改，是否保存?", "顏色條件已修改，是否儲存?",
     "The colour conditions changed. Save them?"},
    {Text::ColourNameHint, "单头：gdHead（整个列表）或编辑框名称；单身：gdBody1（整个单身）或栏位名称（一栏）",
     "單頭：gdHead（整個列表）或編輯框名稱；單身：gdBody1（整個單身）或欄位名稱（一欄）",
     "Master: gdHead (the whole list) or an edit's name; lines: gdBody1 (all lines) or a field (one column)"},
    {Text::MenuUdf, "自定义栏位(&U)...", "自訂欄位(&U)...", "&User-defined fields..."},
    {Text::UdfTitle, "自定义栏位定义", "自訂欄位定義", "User-defined fields"},
    {Text::UdfProgram, "作业(&P)", "作業(&P)", "&Program"},
    {Text::UdfFields, "已定义栏位(&L)", "已定義欄位(&L)", "Defined fie&lds"},
    {Text::UdfPart, "部分(&T)", "部分(&T)", "Par&t"},
    {Text::UdfMaster, "单头", "單頭", "Master"},
    {Text::UdfLines, "单身", "單身", "Lines"},
    {Text::UdfField, "栏位(&F)", "欄位(&F)", "&Field"},
    {Text::UdfLabel, "名称(&N)", "名稱(&N)", "&Label"},
    {Text::UdfEnglish, "英文名称(&E)", "英文名稱(&E)", "&English label"},
    {Text::UdfKind, "输入方式(&K)", "輸入方式(&K)", "&Kind"},
    {Text::UdfKindPhrase, "常用语", "常用語", "Phrase list"},
    {Text::UdfKindLookup, "F2 查询", "F2 查詢", "F2 lookup"},
    {Text::UdfKindList, "固定选项", "固定選項", "Fixed list"},
    {Text::UdfKindDerived, "计算", "計算", "Derived"},
    {Text::UdfSettings, "设定", "設定", "Settings"},
    {Text::UdfLookup, "查询(&Q)", "查詢(&Q)", "Look&up"},
    {Text::UdfF2Field, "F2 栏位(&1)", "F2 欄位(&1)", "F2 field (&1)"},
    {Text::UdfF2FieldID, "F2 栏位代号(&2)", "F2 欄位代號(&2)", "F2 field ID (&2)"},
    {Text::UdfRefFieldID, "对应栏位(&3)", "對應欄位(&3)", "Reference field (&3)"},
    {Text::UdfRefCondID, "条件栏位(&4)", "條件欄位(&4)", "Condition fields (&4)"},
    {Text::UdfPhraseHint, "使用者按 F2 从常用语中选择或输入文字。", "使用者按 F2 從常用語中選擇或輸入文字。",
     "The user types the text or picks a phrase with F2."},
    {Text::UdfItems, "选项(&I)", "選項(&I)", "&Items"},
    {Text::UdfRelated, "相关栏位(&R)", "相關欄位(&R)", "&Related fields"},
    {Text::UdfRelatedHint, "表.栏位加类型字母（C 文字，N 数字），以 ; 分隔，如 PALNB.NB003N;PALNB.NB004N",
     "表.欄位加類型字母（C 文字，N 數字），以 ; 分隔，如 PALNB.NB003N;PALNB.NB004N",
     "TABLE.FIELD and a kind letter (C text, N number), separated by ;, e.g. PALNB.NB003N;PALNB.NB004N"},
    {Text::UdfCode, "计算代码(&C)", "計算代碼(&C)", "&Computation code"},
    {Text::UdfComputationName, "计算名称(&M)", "計算名稱(&M)", "Computation na&me"},
    {Text::UdfComputationSql, "计算 SQL(&Q)", "計算 SQL(&Q)", "Computation S&QL"},
    {Text::UdfAdd, "新增栏位(&A)", "新增欄位(&A)", "&Add field"},
    {Text::UdfDelete, "删除栏位(&D)", "刪除欄位(&D)", "&Delete field"},
    {Text::UdfSave, "保存(&S)", "儲存(&S)", "&Save"},
    {Text::UdfClose, "关闭", "關閉", "Close"},
    {Text::UdfSaved, "作业 %1 的自定义栏位已保存，下次开启的作业窗口即按此显示。",
     "作業 %1 的自訂欄位已儲存，下次開啟的作業視窗即按此顯示。",
     "The user-defined fields of %1 are saved; the program's next window shows them."},
    {Text::UdfRefused, "自定义栏位未保存：%1", "自訂欄位未儲存：%1", "The user-defined fields were not saved: %1"},
    {Text::UdfUnsaved, "自定义栏位已修改，是否保存?", "自訂欄位已修改，是否儲存?", "The user-defined fields changed. Save them?"},
    {Text::UdfUnreadable, "作业 %1 的自定义栏位无法读取：%2", "作業 %1 的自訂欄位無法讀取：%2",
     "The user-defined fields of %1 cannot be read: %2"},
    {Text::UdfNoFreeField, "单头和单身的自定义栏位都已定义。", "單頭和單身的自訂欄位都已定義。",
     "Every user-defined field of the master and the lines is defined."},
    {Text::UdfNoColumns, "作业 %1 的资料表没有自定义栏位。", "作業 %1 的資料表沒有自訂欄位。",
     "The tables of %1 have no user-defined fields."},
    {Text::SignoffDone, "已完成", "已完成", "Done"},
    {Text::SignoffNoSuchJob, "签核单已不在队列中", "簽核單已不在佇列中", "The job is no longer in the queue"},
    {Text::SignoffAlreadyDecided, "单据 %1 已由其他签核者处理", "單據 %1 已由其他簽核者處理", "Document %1 was decided by another approver"},
    {Text::SignoffNotAnApprover, "您不是单据 %1 目前关卡的签核者", "您不是單據 %1 目前關卡的簽核者", "You are not an approver of the current pass of document %1"},
    {Text::SignoffNoRights, "您没有作业 %1 的权限", "您沒有作業 %1 的權限", "You may not open program %1"},
    {Text::SignoffDocumentDeleted, "单据 %1 已被删除，已退回送签人", "單據 %1 已被刪除，已退回送簽人", "Document %1 was deleted; the job went back to its sender"},
    {Text::SignoffDocumentChanged, "单据 %1 送签后已被修改，已退回送签人", "單據 %1 送簽後已被修改，已退回送簽人", "Document %1 was changed after it was sent; the job went back to its sender"},
    {Text::SignoffActionRefused, "执行失败：%1", "執行失敗：%1", "Not done: %1"},
    {Text::SignoffApproved, "同意", "同意", "Approved"},
    {Text::SignoffRejected, "不同意", "不同意", "Rejected"},
    {Text::SignoffClosed, "结束", "結束", "Closed"},
    {Text::SignoffWaiting, "未签核", "未簽核", "Waiting"},
    {Text::SignoffNoHistory, "单据没有签核记录", "單據沒有簽核記錄", "The document has no sign-off history"},
    {Text::MenuSignoff, "签核(&W)", "簽核(&W)", "Sign-&off"},
    {Text::MenuSignoffInbox, "签核待办(%1)(&I)...", "簽核待辦(%1)(&I)...", "&Inbox (%1)..."},
    {Text::SignoffInboxTitle, "签核待办", "簽核待辦", "Sign-off inbox"},
    {Text::SignoffProgram, "作业", "作業", "Program"},
    {Text::SignoffKey, "单据", "單據", "Document"},
    {Text::SignoffSummary, "摘要", "摘要", "Summary"},
    {Text::SignoffSender, "送签人", "送簽人", "Sender"},
    {Text::SignoffUrgency, "急件", "急件", "Urgency"},
    {Text::SignoffSentAt, "送签时间", "送簽時間", "Sent at"},
    {Text::SignoffPass, "关号", "關號", "Pass"},
    {Text::SignoffAction, "动作", "動作", "Action"},
    {Text::SignoffActionConfirm, "审核", "審核", "Confirm"},
    {Text::SignoffActionCancel, "取消审核", "取消審核", "Cancel confirmation"},
    {Text::SignoffActionVoid, "作废", "作廢", "Void"},
    {Text::SignoffActionRestore, "还原", "還原", "Restore"},
    {Text::SignoffUrgent, "急件", "急件", "Urgent"},
    {Text::SignoffNormal, "一般", "一般", "Normal"},
    {Text::SignoffField, "栏位", "欄位", "Field"},
    {Text::SignoffValue, "内容", "內容", "Value"},
    {Text::SignoffNoImages, "没有单据页面", "沒有單據頁面", "No pages of the document"},
    {Text::SignoffPage, "第 %1 页，共 %2 页", "第 %1 頁，共 %2 頁", "Page %1 of %2"},
    {Text::SignoffOpinion, "签核意见(&O)", "簽核意見(&O)", "&Opinion"},
    {Text::SignoffApprove, "同意(&A)", "同意(&A)", "&Approve"},
    {Text::SignoffReject, "驳回(&R)", "駁回(&R)", "&Reject"},
    {Text::SignoffHistoryButton, "签核记录(&H)", "簽核記錄(&H)", "&History"},
    {Text::SignoffDelegateButton, "委托(&D)...", "委託(&D)...", "&Delegate..."},
    {Text::SignoffRefresh, "刷新(F5)", "重新整理(F5)", "Refresh (F5)"},
    {Text::SignoffClose, "关闭", "關閉", "Close"},
    {Text::SignoffNeedOpinion, "驳回时请填写签核意见。", "駁回時請填寫簽核意見。", "Give an opinion when you reject."},
    {Text::SignoffOutcomeTitle, "签核结果", "簽核結果", "Sign-off results"},
    {Text::SignoffOutcomeSummary, "%1 笔完成，%2 笔未完成。", "%1 筆完成，%2 筆未完成。", "%1 done, %2 not done."},
    {Text::SignoffResult, "结果", "結果", "Result"},
    {Text::SignoffEmpty, "没有待签核的单据。", "沒有待簽核的單據。", "No jobs are waiting for you."},
    {Text::SignoffHistoryTitle, "签核状况 - %1 %2", "簽核狀況 - %1 %2", "Sign-off history - %1 %2"},
    {Text::SignoffBranch, "支号", "支號", "Branch"},
    {Text::SignoffRole, "流程角色", "流程角色", "Role"},
    {Text::SignoffReceivedAt, "收件时间", "收件時間", "Received"},
    {Text::SignoffDecidedAt, "签核时间", "簽核時間", "Decided"},
    {Text::SignoffStatus, "签核状态", "簽核狀態", "Result"},
    {Text::SignoffReceiver, "收件者", "收件者", "Receiver"},
    {Text::SignoffApprover, "签核者", "簽核者", "Approver"},
    {Text::SignoffOpinionColumn, "意见", "意見", "Opinion"},
    {Text::SignoffDuration, "本关耗时", "本關耗時", "Pass took"},
    {Text::SignoffDelegateTitle, "委托签核", "委託簽核", "Delegate sign-off"},
    {Text::SignoffDelegateTo, "代理人(&U)", "代理人(&U)", "&Delegate"},
    {Text::SignoffDelegateFrom, "起始日(&F)", "起始日(&F)", "&From"},
    {Text::SignoffDelegateUntil, "截止日(&T)", "截止日(&T)", "&Until"},
    {Text::SignoffDelegated, "已委托 %1 于 %2 至 %3 代为签核。", "已委託 %1 於 %2 至 %3 代為簽核。", "%1 decides your jobs from %2 to %3."},
    {Text::SignoffDelegateRefused, "无法委托：%1", "無法委託：%1", "Cannot delegate: %1"},
    {Text::SignoffFailed, "签核服务出错：%1", "簽核服務出錯：%1", "The sign-off service failed: %1"},
    {Text::SignoffDelegateSelf, "不能委托给自己", "不能委託給自己", "you cannot delegate to yourself"},
    {Text::SignoffDelegateNoUser, "没有用户 %1", "沒有使用者 %1", "there is no user %1"},
    {Text::SignoffDelegateBadPeriod, "起始日不能晚于截止日", "起始日不能晚於截止日", "the first day comes after the last"},
};

// Adding an enumerator without adding its line, or the reverse, stops the build here; Tr depends
// on this because it indexes kTexts without a bounds check.
static_assert(std::size(kTexts) == static_cast<size_t>(Text::Count), "every text has one line");

// Evaluated by the compiler; it fails at the first row whose Id is not its index. For example, two
// swapped lines or a line inserted in the wrong place would make it false even when the count
// still matches.
constexpr bool InOrder() {
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        if (static_cast<size_t>(kTexts[i].Id) != i) {
            return false;
        }
    }
    return true;
}
// Together with the count check, this makes kTexts[static_cast<size_t>(text)] the row of `text`
// for every enumerator below Text::Count.
static_assert(InOrder(), "the lines follow the enumeration");

// Shared by the text table and the lookup titles, so both follow one rule for choosing a language.
const char* Pick(const char* simplified, const char* traditional, const char* english,
                 std::string_view uiCodePage) {
    // The comparison is on the exact string: "950" gives traditional and "437" gives English;
    // "936", an empty code page or any unknown value falls through to simplified Chinese.
    return uiCodePage == "950" ? traditional : uiCodePage == "437" ? english : simplified;
}

// The three language forms of one catalogued lookup window title, chosen by Pick just like a text
// table row.
struct LookupTitle {
    const char* Simplified;
    const char* Traditional;
    const char* English;
};

// The lookup windows of the host's catalogued lookups, by table (every lookup of a table lists the same
// rows).
const std::map<std::string, LookupTitle>& LookupTitles() {
    // A function-local static: it is built on the first call (C++ makes that initialisation
    // thread-safe) and then kept until the program ends. Its keys are table names, compared with
    // the part of a lookup before its first '/'.
    static const std::map<std::string, LookupTitle> titles = {
        {"PALMB", {"津贴扣款信息查询", "津貼扣款資訊查詢", "Allowances and deductions"}},
        {"PALNC", {"福利金基数信息查询", "福利金基數資訊查詢", "Welfare bases"}},
        {"PALNA", {"身份类别信息查询", "身份類別資訊查詢", "Identity types"}},
        {"CMSMF", {"币别信息查询", "幣別資訊查詢", "Currencies"}},
        {"INVMB", {"品号信息查询", "品號資訊查詢", "Items"}},
        {"INVMH", {"条码信息查询", "條碼資訊查詢", "Bar codes"}},
        {"COPMA", {"客户信息查询", "客戶資訊查詢", "Customers"}},
        {"PURMA", {"厂商信息查询", "廠商資訊查詢", "Suppliers"}},
        {"ACTMA", {"会计科目信息查询", "會計科目資訊查詢", "Accounts"}},
    };
    // A reference to the static map, so a caller may keep it or compare iterators from two calls,
    // as LookupWindowTitle does.
    return titles;
}

} // namespace

// `text` must be an enumerator below Text::Count; the row is taken by position, so the
// compile-time checks above are what tie the value to its texts.
QString Tr(Text text, std::string_view uiCodePage) {
    const Entry& entry = kTexts[static_cast<size_t>(text)];
    return QString::fromUtf8(Pick(entry.Simplified, entry.Traditional, entry.English, uiCodePage));
}

// Returns UTF-8: the chosen pattern goes through QString and back with toStdString. The arguments
// replace the placeholders %1 to %9 in order. For example, LoginWrongTryAgain in "437" with
// {"Wrong", "3"} gives "Wrong: type them again (3 more tries)."
std::string TrUtf8(Text text, std::string_view uiCodePage, std::initializer_list<std::string> args) {
    // One pass, so that an argument holding "%2" stays as it is.
    const std::string pattern = Tr(text, uiCodePage).toStdString();
    // Copied into a vector so that a placeholder number can index the arguments directly.
    const std::vector<std::string> values(args);
    std::string result;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A placeholder is '%' followed by one byte read as a digit. A '%' at the end of the
        // pattern gives 0. A non-digit byte gives a value outside 1..9; a byte below '0' gives a
        // negative difference that wraps to a huge size_t. In each case the range test below
        // fails.
        const size_t number =
            i + 1 < pattern.size() && pattern[i] == '%' ? static_cast<size_t>(pattern[i + 1] - '0') : 0;
        // A placeholder with no matching argument is copied as it is. For example, "%3" with two
        // arguments copies '%' here and '3' on the next pass, so the literal "%3" stays in the
        // result. Because the output is never scanned again, an argument that contains "%2" is
        // also left unchanged.
        if (number >= 1 && number <= values.size()) {
            result += values[number - 1];
            // Skips the digit that this placeholder used, so the loop goes on after it.
            ++i;
        } else {
            result += pattern[i];
        }
    }
    return result;
}

namespace {

// The conversion tables, read once; null when they cannot be read (texts then stay as they are).
const TTranslator* Translator() {
    // A lambda that runs at once, so the translator is built once even across threads. If its
    // constructor throws a std::exception, null is stored and no second attempt is made; every
    // later call gets null.
    static const std::unique_ptr<TTranslator> translator = []() -> std::unique_ptr<TTranslator> {
        try {
            return std::make_unique<TTranslator>();
        } catch (const std::exception&) {
            return nullptr;
        }
    }();
    // May be null; each caller then returns its text unchanged.
    return translator.get();
}

} // namespace

// For any code page but "950", Translator() is not called at all, so the conversion tables are
// read only when a traditional Chinese interface first needs them. Without a translator, the
// simplified text is returned as a copy.
std::string ForInterface(std::string_view simplified, std::string_view uiCodePage) {
    const TTranslator* translator = uiCodePage == "950" ? Translator() : nullptr;
    return translator ? translator->SimplifiedToTraditional(simplified) : std::string(simplified);
}

// The reverse of ForInterface: text shown and edited in traditional Chinese is stored in
// simplified Chinese. Other code pages, or a missing translator, store the text exactly as it was
// shown.
std::string ForStorage(std::string_view shown, std::string_view uiCodePage) {
    const TTranslator* translator = uiCodePage == "950" ? Translator() : nullptr;
    return translator ? translator->TraditionalToSimplified(shown) : std::string(shown);
}

// Only the table name chooses the title, so every lookup on one table gets the same window title.
QString LookupWindowTitle(const std::string& lookup, std::string_view uiCodePage) {
    // The table is the text before the first '/'. Without a slash, find returns npos and substr
    // keeps the whole string. For example, "INVMB/x" gives "INVMB", which "437" titles "Items".
    const std::string table = lookup.substr(0, lookup.find('/'));
    const auto it = LookupTitles().find(table);
    // An unknown table gets the general pattern instead. For example, "XYZ" in "437" gives "Look
    // up XYZ", and an empty lookup gives "Look up " with nothing after it.
    if (it == LookupTitles().end()) {
        // QString::arg fills the lowest-numbered placeholder, which is the only one, %1, in all
        // three LookupTitle patterns.
        return Tr(Text::LookupTitle, uiCodePage).arg(QString::fromStdString(table));
    }
    return QString::fromUtf8(
        Pick(it->second.Simplified, it->second.Traditional, it->second.English, uiCodePage));
}

} // namespace corvane::host
