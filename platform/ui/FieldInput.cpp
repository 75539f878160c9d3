#include "platform/ui/FieldInput.h"

#include "platform/dataset/Field.h"
#include "platform/sys/Exceptions.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/FieldTraits.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/UiText.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>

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

// A paste cut to the field's size, in the language of the interface code page.
QString CutMessage(int cut, const QString& label, int maxBytes) {
    const std::string& page = UiCodePage();
    if (page == "936") {
        return QStringLiteral("贴上的文字超过“%1”的长度（%2 字节），后面 %3 个字没有贴上。")
            .arg(label)
            .arg(maxBytes)
            .arg(cut);
    }
    if (page == "950") {
        return QStringLiteral("貼上的文字超過「%1」的長度（%2 位元組），後面 %3 個字沒有貼上。")
            .arg(label)
            .arg(maxBytes)
            .arg(cut);
    }
    return QStringLiteral(
               "The pasted text is longer than \"%1\" holds (%2 bytes): its last %3 characters were "
               "left out.")
        .arg(label)
        .arg(maxBytes)
        .arg(cut);
}

// Shown from the event loop, outside any widget's handling.
void ShowCut(int cut, const QString& label, int maxBytes) {
    MessageDialogRequest request;
    request.Text = CutMessage(cut, label, maxBytes);
    request.Type = MsgDlgType::Information;
    request.Buttons = {mbOK};
    request.DefaultButton = mbOK;
    request.Caption = QApplication::applicationDisplayName();
    request.Parent = QApplication::activeWindow();
    RunGuarded([&] { ShowMessageDialog(request); });
}

// What an edit does with input its validator refused: a character the code page cannot hold is named;
// a pasted text longer than the field keeps its first characters that fit, in place of what it was to
// replace, and the edit says how many were left out; a typed key that does not fit is just refused.
// The edit tells of a refusal before it goes back to its text of before, so all of it waits until the
// edit's own handling is done (and a modal message inside that handling would let a cell editor die
// under it).
void TakeRefusedInput(QLineEdit& edit, const FieldInputValidator& validator) {
    const QString tooLong = validator.TakeTooLongInput();
    if (const QString refused = validator.TakeRefusedCharacter(); !refused.isEmpty()) {
        ShowUnencodableLater(refused, validator.Label());
        return;
    }
    if (tooLong.isEmpty()) {
        return;
    }
    QMetaObject::invokeMethod(
        &edit,
        [edit = QPointer<QLineEdit>(&edit), tooLong, label = validator.Label(),
         maxBytes = validator.MaxBytes()] {
            // A text set by the program stays as it was set: only the user's input went back.
            if (!edit || edit->text() == tooLong) {
                return;
            }
            // What the input added lies between the part both texts begin with and the part both end with.
            const QString before = edit->text();
            qsizetype head = 0;
            while (head < before.size() && head < tooLong.size() && before[head] == tooLong[head]) {
                ++head;
            }
            qsizetype tail = 0;
            while (tail < before.size() - head && tail < tooLong.size() - head &&
                   before[before.size() - 1 - tail] == tooLong[tooLong.size() - 1 - tail]) {
                ++tail;
            }
            const QString inserted = tooLong.mid(head, tooLong.size() - head - tail);
            if (inserted.isEmpty() || inserted.size() == 1 ||
                (inserted.size() == 2 && inserted[0].isHighSurrogate())) {
                return;
            }
            const int room = maxBytes - BytesOf(before.left(head)) - BytesOf(before.right(tail));
            const QString kept = room > 0 ? CutToBytes(inserted, room) : QString();
            if (!kept.isEmpty()) {
                // As the user's input (textEdited), in place of what the paste was to replace.
                edit->setSelection(static_cast<int>(head), static_cast<int>(before.size() - head - tail));
                edit->insert(kept);
            }
            ShowCut(static_cast<int>(inserted.size() - kept.size()), label, maxBytes);
        },
        Qt::QueuedConnection);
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
        // Kept for the edit, which tells a pasted text (kept as far as it fits) from a typed key
        // (refused, as a full field takes no more keys) once the input is refused.
        if (m_cutsPastes) {
            m_tooLong = input;
        }
        return Invalid;
    }
    return Acceptable;
}

QString FieldInputValidator::TakeTooLongInput() const {
    return std::exchange(m_tooLong, QString());
}

QString FieldInputValidator::TakeRefusedCharacter() const {
    return std::exchange(m_refused, QString());
}

void AttachFieldInput(QLineEdit& edit, const data::Field* field) {
    auto* validator = edit.findChild<FieldInputValidator*>(QString(), Qt::FindDirectChildrenOnly);
    if (!validator) {
        validator = new FieldInputValidator(&edit);
        // Told after the key's handling: a modal message inside it lets the cell editor die under it.
        QObject::connect(&edit, &QLineEdit::inputRejected, validator,
                         Guarded([validator, edit = &edit] { TakeRefusedInput(*edit, *validator); }));
    }
    validator->SetField(field);
    validator->CutPastes();
    // The validator counts bytes; the edit's own limit (characters) stays out of its way.
    if (edit.maxLength() != 32767) {
        edit.setMaxLength(32767);
    }
    const QValidator* wanted = field ? validator : nullptr;
    if (edit.validator() != wanted) {
        edit.setValidator(wanted);
    }
}

namespace {

MessageDialogRequest UnencodableRequest(const QString& character, const QString& label) {
    MessageDialogRequest request;
    request.Text = UnencodableMessage(character, label);
    request.Type = MsgDlgType::Warning;
    request.Buttons = {mbOK};
    request.DefaultButton = mbOK;
    request.Caption = QApplication::applicationDisplayName();
    request.Parent = QApplication::activeWindow();
    return request;
}

} // namespace

void ShowUnencodable(const QString& character, const QString& label) {
    ShowMessageDialog(UnencodableRequest(character, label));
}

void ShowUnencodableLater(const QString& character, const QString& label) {
    ShowMessageDialogLater(UnencodableRequest(character, label));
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
