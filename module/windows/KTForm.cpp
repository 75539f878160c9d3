/*
 * Base behaviour shared by the module's windows. Construction creates the converter and the
 * language controller, sets the interface code page when the converter read the client's settings,
 * and picks the suite font, or Tahoma under code page 437. The first show adds greyed button
 * images, switches fonts under 437 and, with LocalizeOnShow, loads the language packages; each of
 * these runs once behind its own flag. ApplyLanguageChain walks the class's meta-objects from the
 * most derived class upward, then reads their packages root first, with the most derived last.
 */
#include "module/windows/KTForm.h"

#include "module/controls/GSpeedButton.h"
#include "module/data/FieldLanguage.h"
#include "module/data/RadicalCD.h"
#include "module/windows/DisabledGlyph.h"
#include "platform/suite/CorvaneINI.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/UiText.h"

#include <QFont>
#include <QFontDatabase>
#include <QShowEvent>

#include <algorithm>

namespace corvane {

namespace {

const QString kSongTi = QString::fromUtf8("宋体");

// "宋体" is not installed on this platform: its name is substituted by the
// first CJK font that is, so the suite's font setting still holds.
void MapSongTi() {
    // The function-local static runs the lookup once per process; later calls only read it.
    static const bool mapped = [] {
        const QStringList candidates = {QStringLiteral("SimSun"),
                                        QStringLiteral("Noto Serif CJK SC"),
                                        QStringLiteral("Noto Sans CJK SC"),
                                        QStringLiteral("WenQuanYi Zen Hei"),
                                        QStringLiteral("AR PL UMing CN"),
                                        QStringLiteral("Droid Sans Fallback")};
        const QStringList installed = QFontDatabase::families();
        QStringList present;
        for (const QString& family : candidates) {
            // Candidates keep their listed order, so the first one installed is preferred. If none
            // is installed, the name is left without substitutes.
            if (installed.contains(family, Qt::CaseInsensitive)) {
                present << family;
            }
        }
        if (!present.isEmpty()) {
            QFont::insertSubstitutions(kSongTi, present);
        }
        return true;
    }();
    (void)mapped;
}

} // namespace

QFont TKtForm::SuiteFont() {
    MapSongTi();
    QFont font(kSongTi);
    font.setPixelSize(13);
    return font;
}

TKtForm::TKtForm(QWidget* parent) : ui::Form(parent) {
    setObjectName(QStringLiteral("KtForm"));
    // UICodePage() and the other code page readers go through KtConverter, so it must exist before
    // the checks below.
    KtConverter = new TCodeConverter(this, TDesignType::dtClient);
    // The window's 8-bit texts are in the interface code page of the client's settings: widgets
    // show them in that page (a site that sets 950 sees BIG5 texts, not GBK read as BIG5).
    if (KtConverter->FromConfigFile) {
        ui::SetUiCodePage(UICodePage());
    }
    LangController = new TKtLangController(this, TDesignType::dtClient);
    LangController->setObjectName(QStringLiteral("LangController"));
    setFont(SuiteFont());
    // Hints show; no scaling by the screen's resolution is done by the suite's windows.
    setAttribute(Qt::WA_AlwaysShowToolTips, true);
    // Under code page 437 Tahoma replaces the suite font at the same 13-pixel size.
    if (UICodePage() == "437") {
        QFont english(QStringLiteral("Tahoma"));
        english.setPixelSize(13);
        setFont(english);
    }
}

TKtForm::~TKtForm() = default;

QString TKtForm::Text(std::string_view text) { return ui::ToQString(text); }

void TKtForm::ApplyLanguageChain(QObject* target, bool withAncestors, const QMetaObject* stopBefore) {
    if (!target || !LangController) {
        return;
    }
    std::vector<std::string> chain;
    // The walk stops at ui::Form, at stopBefore, or at QWidget or QObject, whichever it meets
    // first. Without withAncestors it takes only the target's own class. Example: a TfrmWDInfo
    // target with ancestors gives TKtForm then TfrmWDInfo after the reversal; with stopBefore set
    // to TKtForm it gives TfrmWDInfo alone.
    for (const QMetaObject* meta = target->metaObject(); meta; meta = meta->superClass()) {
        if (meta == &ui::Form::staticMetaObject || meta == stopBefore || meta == &QWidget::staticMetaObject ||
            meta == &QObject::staticMetaObject) {
            break;
        }
        std::string name = meta->className();
        // Namespace qualifiers are dropped, so "corvane::TKtForm" becomes "TKtForm".
        const size_t scope = name.rfind("::");
        if (scope != std::string::npos) {
            name = name.substr(scope + 2);
        }
        chain.push_back(name);
        if (!withAncestors) {
            break;
        }
    }
    std::reverse(chain.begin(), chain.end());
    for (const std::string& name : chain) {
        LangController->SetLangPackageName(name);
        // A class without a package file is skipped, and the other classes of the chain still
        // apply.
        if (!LangController->FileName().empty() && FileExists(LangController->FileName())) {
            LangController->SetActive(true);
            LangController->ReadComponent(target);
            // A data module's fields are not components of their own: their elements are read here.
            if (const auto* dataModule = qobject_cast<const TdmRadical*>(target);
                dataModule && LangController->Document()) {
                ApplyFieldLanguage(dataModule->ClientDataSets(), *LangController->Document(), ui::UiCodePage());
            }
        }
    }
}

void TKtForm::LoadLanguage(QObject* target, bool withAncestors) {
    ApplyLanguageChain(target, withAncestors, nullptr);
}

void TKtForm::LoadLanguageBelowRoot(QObject* target, bool withAncestors) {
    ApplyLanguageChain(target, withAncestors, &TKtForm::staticMetaObject);
}

void TKtForm::ConvertOnce() {
    // Converted is public, so code outside may also set it to keep the conversion from running.
    if (!Converted) {
        KtConverter->ConvertForm(this, true, true);
        Converted = true;
    }
}

std::string TKtForm::ConvertString(std::string_view text) const {
    return KtConverter->ConvertString(KtConverter->UIConvertMode, text);
}

std::string TKtForm::SystemCodePage() const { return KtConverter->SystemCodePage; }

std::string TKtForm::UICodePage() const { return KtConverter->UICodePage; }

int TKtForm::ConvertMode() const { return KtConverter->UIConvertMode; }

std::string TKtForm::GetLangText(std::string_view className, std::string_view key, bool convertDefault,
                                 std::string_view defaultText) const {
    return corvane::GetLangText(*KtConverter, className, key, convertDefault, defaultText);
}

void TKtForm::AddDisabledGlyphs() {
    if (m_glyphsDone) {
        return;
    }
    m_glyphsDone = true;
    const QPalette colours = palette();
    for (controls::TGSpeedButton* button : findChildren<controls::TGSpeedButton*>()) {
        // Only buttons with exactly one image that is not null get a second, disabled image, built
        // from the palette's button, light and dark colours. NumGlyphs then records the two
        // images.
        if (button->NumGlyphs() == 1 && !button->Glyph().isNull()) {
            button->SetGlyph(AddDisabledGlyph(button->Glyph(), colours.color(QPalette::Button),
                                              colours.color(QPalette::Light), colours.color(QPalette::Dark)));
            button->SetNumGlyphs(2);
        }
    }
}

void TKtForm::ApplyInterfaceFonts() {
    // Returns at once outside code page 437. The flag is set only when the fonts are actually
    // changed.
    if (m_fontsDone || UICodePage() != "437") {
        return;
    }
    m_fontsDone = true;
    for (QWidget* widget : findChildren<QWidget*>()) {
        QFont font = widget->font();
        font.setFamily(QStringLiteral("Tahoma"));
        widget->setFont(font);
    }
}

void TKtForm::showEvent(QShowEvent* event) {
    // The base showEvent runs first. The glyph and font steps are called on every show but act
    // only once, and the language load happens only on the first show.
    ui::Form::showEvent(event);
    AddDisabledGlyphs();
    ApplyInterfaceFonts();
    if (LocalizeOnShow && !m_localized) {
        // Set before loading, so a show triggered while the packages are read does not load them
        // again.
        m_localized = true;
        LoadLanguage(this, true);
    }
}

} // namespace corvane
