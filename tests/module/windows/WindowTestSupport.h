// What the window tests share beside the identity-type fixture: an edit
// bound to a field, placed on a page as a designer would place it, and keys
// and text as the user gives them.
#pragma once

#include "module/boundary/ProgramWindow.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/DataControls.h"
#include "platform/variant/Variant.h"

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

#include <string>

namespace corvane::test {

inline ui::DBEdit* AddFieldEdit(QWidget* page, data::DataSource& source, const char* name, const char* field,
                                int top) {
    auto* edit = new ui::DBEdit(page);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(90, top, 200, 22);
    edit->SetDataSource(&source);
    edit->SetDataField(QString::fromLatin1(field));
    return edit;
}

// Makes a program window as the controller does: inside its host, from the plug-in's file in
// `folder`, its broker's host the given host object.
template <typename Window>
Window* MakeHostedWindow(const std::string& folder, const Variant& host, const std::string& plugin = "ROVI18C.so") {
    Window* window = nullptr;
    {
        const THostCreation hosted;
        window = new Window();
    }
    window->SetModuleFileName(folder + plugin);
    window->Broker().Host = host;
    return window;
}

// A key as the user presses it: at the control that has the focus, else at the window.
inline void PressKey(QWidget* window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == window ? focus : window, static_cast<Qt::Key>(key), mods);
}

// Replaces an edit's text by typing: Chinese text arrives as key events that carry their text, as an
// input method sends them.
inline void TypeInto(ui::DBEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_A, QString(c), Qt::NoModifier);
    }
}

} // namespace corvane::test
