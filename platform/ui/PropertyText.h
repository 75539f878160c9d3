// Setting a published property of a component by name from text, as the
// layout document and the window definitions do.
//
// Published properties are Qt properties with the platform's names (matched
// without regard to case). Every widget also publishes the common control
// properties Left, Top, Width, Height, Visible, Enabled, Hint, Caption and
// Align, whether or not its class declares them.
//
// The text is read by the kind of the property:
// - integer: a decimal number; anything else raises EConvertError;
// - string: the text itself; a string list takes one item per line;
// - boolean: false when the upper-cased text occurs within "N||FALSE||0"
//   (so "f", "n", "0" and "false" are false), true otherwise, the empty text
//   included;
// - enumeration: a symbolic name ("alClient", "psLeft") or its number, and
//   otherwise 0 or 1 by the boolean rule;
// - colour: a number in the platform's 0x00BBGGRR form, or "#rrggbb";
// - a reference to a component (F2Control, FocusControl): the component's
//   name among the owner's components, empty for none; an unknown name
//   raises EConvertError.
#pragma once

#include <QString>
#include <QVariant>

class QObject;

namespace corvane::data {
class Field;
}

namespace corvane::ui {

// False when the object publishes no property of that name (nothing is set).
bool SetPropertyFromText(QObject* object, const QString& name, const QString& value);

// The property's value; invalid when the object publishes none of that name.
QVariant GetPropertyByName(const QObject* object, const QString& name);

// The same for the published properties of a dataset field: DisplayLabel,
// DisplayWidth, Index, Visible, ReadOnly, Required, EditMask, DisplayFormat
// and EditFormat. The text is in the user interface code page.
bool SetFieldPropertyFromText(data::Field& field, const QString& name, const QString& value);

// The boolean rule above.
bool TextMeansTrue(const QString& value);

} // namespace corvane::ui
