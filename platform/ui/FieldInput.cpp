#include "platform/ui/FieldInput.h"

#include "platform/dataset/Field.h"
#include "platform/sys/Exceptions.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/FieldTraits.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/UiText.h"

#include <QApplication>
#include <QLineEdit>

#include <optional>
#include <utility>

namespace corvane::ui {

namespace {

bool IsTextType(data::FieldType type) {
    return type == data::FieldType::String || type == data::FieldType::FixedChar;
}

int BytesOf(const QString& text) {
    return static_cast<int>(FromQString(text).size());
}

// The characters besides digits that an edit mask takes ("###.##%;1; " takes signs, "." and "%"),
// or null when the mask also takes letters or other free characters.
std::optional<QString> MaskCharacters(const std::string& mask) {
    const std::string pattern = mask.substr(0, mask.find(';'));
    QString allowed = QStringLiteral(" ");
    bool escaped = false;
    for (const char c : pattern) {
        if (escaped) {
            allowed += QLatin1Char(c);
            escaped = false;
            continue;
        }
        switch (c) {
        case '9':
        case '0':
            break;
        case '#':
            allowed += QStringLiteral("+-");
            break;
        case '\\':
            escaped = true;
            break;
        case 'L':
        case 'l':
        case 'A':
        case 'a':
        case 'C':
        case 'c':
        case '<':
        case '>':
        case '!':
            return std::nullopt;
        default:
            allowed += QLatin1Char(c);
            break;
        }
    }
    // The decimal point of a number typed into a mask without one still has a place.
    return allowed;
}

// The refusal of a character, in the language of the interface code page.
QString UnencodableMessage(const QString& character, const QString& label) {
    const std::string& page = UiCodePage();
    if (page == "936") {
        return QStringLiteral("字符“%1”不在数据库的字符集中，不能存入“%2”。请改用其他字。")
            .arg(character, label);
    }
    if (page == "950") {
        return QStringLiteral("字元「%1」不在資料庫的字元集中，不能存入「%2」。請改用其他字。")
            .arg(character, label);
    }
    return QStringLiteral(
               "The character \"%1\" is not in the database's character set and cannot be stored in "
               "\"%2\". Please use another character.")
        .arg(character, label);
}

} // namespace

FieldInputValidator::FieldInputValidator(QObject* parent) : QValidator(parent) {}

void FieldInputValidator::SetField(const data::Field* field) {
    m_maxBytes = 0;
    m_allowed.clear();
    m_label.clear();
    if (!field) {
        return;
    }
    m_label = ToQString(field->DisplayLabel());
    if (IsTextType(field->DataType()) && field->Size() > 0) {
        m_maxBytes = field->Size();
    }
    if (!field->EditMask().empty()) {
        if (const std::optional<QString> allowed = MaskCharacters(field->EditMask())) {
            m_allowed = *allowed + QLatin1Char('.');
        }
    } else if (TraitsOf(field->DataType()).IsNumber) {
        m_allowed = QStringLiteral(" +-.,");
    }
}

QValidator::State FieldInputValidator::validate(QString& input, int& /*pos*/) const {
    if (!m_allowed.isEmpty()) {
        for (const QChar c : input) {
            if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !m_allowed.contains(c)) {
                return Invalid;
            }
        }
    }
    const QString refused = FirstUnencodable(input);
    if (!refused.isEmpty()) {
        m_refused = refused;
        return Invalid;
    }
    if (m_maxBytes > 0 && input.size() * 2 > m_maxBytes && BytesOf(input) > m_maxBytes) {
        return Invalid;
    }
    return Acceptable;
}

QString FieldInputValidator::TakeRefusedCharacter() const {
    return std::exchange(m_refused, QString());
}

void AttachFieldInput(QLineEdit& edit, const data::Field* field) {
    auto* validator = edit.findChild<FieldInputValidator*>(QString(), Qt::FindDirectChildrenOnly);
    if (!validator) {
        validator = new FieldInputValidator(&edit);
        QObject::connect(&edit, &QLineEdit::inputRejected, validator, [validator] {
            const QString refused = validator->TakeRefusedCharacter();
            if (!refused.isEmpty()) {
                RunGuarded([&] { ShowUnencodable(refused, validator->Label()); });
            }
        });
    }
    validator->SetField(field);
    // The validator counts bytes; the edit's own limit (characters) stays out of its way.
    if (edit.maxLength() != 32767) {
        edit.setMaxLength(32767);
    }
    const QValidator* wanted = field ? validator : nullptr;
    if (edit.validator() != wanted) {
        edit.setValidator(wanted);
    }
}

void ShowUnencodable(const QString& character, const QString& label) {
    MessageDialogRequest request;
    request.Text = UnencodableMessage(character, label);
    request.Type = MsgDlgType::Warning;
    request.Buttons = {mbOK};
    request.DefaultButton = mbOK;
    request.Caption = QApplication::applicationDisplayName();
    request.Parent = QApplication::activeWindow();
    ShowMessageDialog(request);
}

void FieldInputValidator::fixup(QString& input) const {
    if (m_maxBytes > 0) {
        input = CutToBytes(input, m_maxBytes);
    }
}

QString CutToBytes(const QString& text, int maxBytes) {
    if (BytesOf(text) <= maxBytes) {
        return text;
    }
    QString kept;
    int bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        const int size = BytesOf(character);
        if (bytes + size > maxBytes) {
            break;
        }
        kept += character;
        bytes += size;
        i += length;
    }
    return kept;
}

QString FirstUnencodable(const QString& text) {
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii || ToQString(FromQString(text)) == text) {
        return {};
    }
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        if (ToQString(FromQString(character)) != character) {
            return character;
        }
        i += length;
    }
    return {};
}

std::string TypedText(const QString& text, const data::Field& field) {
    const QString refused = FirstUnencodable(text);
    if (!refused.isEmpty()) {
        ShowUnencodable(refused, ToQString(field.DisplayLabel()));
        Abort();
    }
    return FromQString(text);
}

} // namespace corvane::ui
