// What the window tests share beside the identity-type fixture: an edit
// bound to a field, placed on a page as a designer would place it.
#pragma once

#include "platform/dataset/DataSource.h"
#include "platform/ui/DataControls.h"

#include <QString>
#include <QWidget>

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

} // namespace corvane::test
