// What an edit or a grid cell accepts for a field while the user types, and
// the last check before typed text goes to the field.
//
// While typing (FieldInputValidator):
// - a text field stops at its size in bytes of the interface code page, where
//   a Chinese character counts two: a typed key that does not fit is refused;
//   a pasted text keeps its first characters that fit (without splitting a
//   character), and the edit says how many were left out;
// - a field with an edit mask made of digit places ("9", "0", "#") and literals
//   takes only digits, the signs its "#" places allow, the decimal point and
//   those literals ("###.##%" takes "12.5%", not "12a"); a number field without
//   a mask takes digits, signs, the decimal point, group separators and blanks.
//
// - a character that the interface code page cannot hold is refused, and the
//   edit that AttachFieldInput fitted shows a message naming it and the field,
//   once the key's handling is done (the message must not run inside it).
//
// Before the text is written (TypedText): the same refusal for text that came
// another way, instead of storing the character as "?".
#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

#include <string>

namespace corvane::data {
class Field;
}

namespace corvane::ui {

class FieldInputValidator : public QValidator {
    Q_OBJECT

  public:
    explicit FieldInputValidator(QObject* parent = nullptr);

    // Takes the rules of `field` (none for null).
    void SetField(const data::Field* field);
    // The field's size in bytes; 0 for no limit.
    int MaxBytes() const { return m_maxBytes; }
    // True when the field takes more than digits and the characters of its mask.
    bool TakesAnyCharacter() const { return m_allowed.isEmpty(); }

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

    // The character that the last refused input could not hold in the code page, taken once.
    QString TakeRefusedCharacter() const;
    // The last input refused for being longer than the field (kept only after CutPastes), taken once.
    QString TakeTooLongInput() const;
    // Keeps refused over-long input for its edit, which keeps what fits of a pasted text.
    void CutPastes() { m_cutsPastes = true; }
    // The field's label, for messages.
    const QString& Label() const { return m_label; }

  private:
    int m_maxBytes = 0;
    // Characters other than digits that the field takes; empty: any character.
    QString m_allowed;
    QString m_label;
    mutable QString m_refused;
    bool m_cutsPastes = false;
    mutable QString m_tooLong;
};

// Fits `edit` with the input rules of `field` (none for null): a validator of
// the edit, and the message that names a refused character.
void AttachFieldInput(QLineEdit& edit, const data::Field* field);

// Shows that `character` cannot be stored in the field labelled `label`.
void ShowUnencodable(const QString& character, const QString& label);
// The same, once the event being handled is done (for a refusal met inside a widget's key handling).
void ShowUnencodableLater(const QString& character, const QString& label);

// The first character of `text` that the interface code page cannot hold, as
// text (a pair of surrogates stays whole); empty when every character fits.
QString FirstUnencodable(const QString& text);

// `text` in the interface code page, for `field`. A character the code page
// cannot hold shows a message naming the character and the field, then ends
// the action with the silent abort.
std::string TypedText(const QString& text, const data::Field& field);

// `text` cut to at most `maxBytes` bytes of the interface code page without splitting a character.
QString CutToBytes(const QString& text, int maxBytes);

} // namespace corvane::ui
