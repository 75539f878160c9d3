// TKtForm, the root of every window and dialog of the module: it carries the
// window's code-page converter (KtConverter) and language controller
// (LangController), converts its own texts once, loads the language
// packages of its class chain when it is first shown (LocalizeOnShow), and
// gives its texts the suite's font, "宋体" at 13 pixels, which is mapped to
// an installed CJK font.
//
// Texts inside are 8-bit in the interface code page; the widgets hold
// Unicode and the conversion happens at the widget boundary.
#pragma once

#include "module/lang/CodeConverter.h"
#include "module/lang/LanguageController.h"
#include "platform/ui/Components.h"

#include <string>
#include <string_view>

namespace corvane {

class TKtForm : public ui::Form {
    Q_OBJECT

public:
    explicit TKtForm(QWidget* parent = nullptr);
    ~TKtForm() override;

    TCodeConverter* KtConverter = nullptr;
    TKtLangController* LangController = nullptr;
    bool Converted = false;
    bool LocalizeOnShow = true;

    // Applies the packages of `target`'s class chain, root first, stopping
    // before the platform's form class.
    virtual void LoadLanguage(QObject* target, bool withAncestors);
    // The same, stopping also before TKtForm (used for data modules).
    virtual void LoadLanguageBelowRoot(QObject* target, bool withAncestors);

    // Converts the form's texts once for the interface conversion mode.
    void ConvertOnce();
    std::string ConvertString(std::string_view text) const;
    std::string SystemCodePage() const;
    std::string UICodePage() const;
    int ConvertMode() const;
    std::string GetLangText(std::string_view className, std::string_view key, bool convertDefault,
                            std::string_view defaultText) const;

    // Gives every one-image button of the form a greyed second image (once;
    // run when the form's controls exist: at start-up or on the first show).
    void AddDisabledGlyphs();
    // Under the English interface (code page 437) every control takes Tahoma (once, like the glyphs).
    void ApplyInterfaceFonts();

    // The module's text of a widget boundary crossing (8-bit in the interface code page).
    static QString Text(std::string_view text);

    // The suite's window font: "宋体" at 13 pixels.
    static QFont SuiteFont();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplyLanguageChain(QObject* target, bool withAncestors, const QMetaObject* stopBefore);
    bool m_localized = false;
    bool m_glyphsDone = false;
    bool m_fontsDone = false;
};

} // namespace corvane
