// Forms and their components.
//
// A form is a top-level QWidget. Its components (controls, datasets, data
// sources, actions, menus) are QObject children named by objectName, owned
// by their parent. Component names compare without regard to case, as the
// window definitions and the layout document write them. Published handlers
// ("miAddClick", "gdHeadDblClick") are invokable methods of the form and are
// called by name.
#pragma once

#include <QString>
#include <QWidget>

namespace corvane::ui {

class Form : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    explicit Form(QWidget* parent = nullptr);

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }

    // The component of that name anywhere below the form, or null.
    QObject* FindComponent(const QString& name) const;

  protected:
    // Enter that no control took presses the button that has the keyboard, else the form's default
    // button, as in a dialog.
    void keyPressEvent(QKeyEvent* event) override;
};

// The object named `name` (without regard to case) among the descendants of
// `owner`, depth first in creation order; null for an empty name.
QObject* FindComponent(const QObject* owner, const QString& name);

// Calls the published handler `name` of `owner` with the sender as its
// argument when it takes one. False when the owner publishes no such handler.
bool InvokeHandler(QObject* owner, const QString& name, QObject* sender = nullptr);

} // namespace corvane::ui
