// The work center's own texts (its windows, menus, messages and the reasons
// it gives) in the language of the interface code page: simplified Chinese
// for 936, traditional Chinese for 950, English for 437. A code page the
// suite does not name gets the simplified texts, as the client configuration
// defaults to 936. Texts are UTF-8 with "%1", "%2" ... for their arguments.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace corvane::host {

enum class Text {
    AppName,
    Ok,
    // the login
    LoginTitle,
    LoginUser,
    LoginCompany,
    LoginPassword,
    LoginWrongTryAgain,
    LoginWrong,
    LoginDisabled,
    LoginRefused,
    LoginNeedsPassword,
    UnknownUser,
    UnknownCompany,
    NoDatabaseFile,
    NoDatabaseOnServer,
    CorruptDatabase,
    CompanyDataFailed,
    ServerUnreachable,
    BadServerVariable,
    // the configuration
    NoSettingsKey,
    NoClientPath,
    NoClientFile,
    BrokenClientFile,
    NoServerName,
    NoServerPath,
    BadServerFile,
    // starting programs
    NoPluginFile,
    NoWorkFolderSection,
    PluginNotLoaded,
    NoController,
    NoControllerGiven,
    WindowNotStarted,
    ProgramFailed,
    PluginMissingListed,
    // the main window
    ProgramCode,
    ProgramTitle,
    NoticeTime,
    NoticeSender,
    NoticeText,
    MenuPrograms,
    MenuStart,
    MenuQuit,
    MenuMessages,
    MenuMessageList,
    MenuProgramList,
    StatusStartHint,
    StatusNotice,
    // the host's answers to programs
    CannotPrint,
    NoHelpTopic,
    LinkNotOfCompany,
    // the pickers and the lookup window
    LookupSearch,
    LookupTitle,
    Calculator,
    CalculatorHint,
    DateTitle,
    PhraseTitle,
    PhraseAdd,
    PhraseDelete,
    CharacterTitle,
    LinkTitle,
    LinkOpen,
    // printing
    PrintedBy,
    DocumentUnreadable,
    NothingPrints,
    BadCatalogue,
    NoSuchDocument,
    NothingPrinted,
    // attachments and document links
    AttachTitle,
    AttachFileName,
    AttachSize,
    AttachType,
    AttachAddedBy,
    AttachDate,
    AttachTime,
    AttachRevision,
    AttachAdd,
    AttachOpen,
    AttachSaveAs,
    AttachReplace,
    AttachDelete,
    AttachClose,
    AttachAskDelete,
    AttachTooLarge,
    AttachBadName,
    AttachSameName,
    AttachUnreadable,
    AttachVanished,
    AttachFailed,
    AttachSending,
    AttachFetching,
    AttachCancelled,
    AttachChooseFiles,
    AttachNotAllowed,
    AttachCount,
    LinkProgramNotAllowed,
    // the colour definition window
    MenuAdmin,
    MenuColours,
    ColourTitle,
    ColourProgram,
    ColourComponents,
    ColourSection,
    ColourHead,
    ColourBody,
    ColourName,
    ColourEnabled,
    ColourAddComponent,
    ColourDeleteComponent,
    ColourConditions,
    ColourCaption,
    ColourCondition,
    ColourFont,
    ColourBackground,
    ColourBold,
    ColourItalic,
    ColourAddCondition,
    ColourDeleteCondition,
    ColourPreview,
    ColourPreviewText,
    ColourNone,
    ColourSave,
    ColourClose,
    ColourSaved,
    ColourRefused,
    ColourUnreadable,
    ColourUnsaved,
    ColourNameHint,
    Count
};

// The text in the language of the interface code page.
QString Tr(Text text, std::string_view uiCodePage);
// The same as UTF-8, with its arguments put in.
std::string TrUtf8(Text text, std::string_view uiCodePage, std::initializer_list<std::string> args = {});

// A text the company data keeps in simplified Chinese (a program's title, a column title),
// as the interface shows it: in traditional Chinese under code page 950, as it is otherwise.
std::string ForInterface(std::string_view simplified, std::string_view uiCodePage);

// The title of the lookup window of a catalogued lookup ("PALMB/03"), in words; the table's
// name for a lookup that has no title.
QString LookupWindowTitle(const std::string& lookup, std::string_view uiCodePage);

} // namespace corvane::host
