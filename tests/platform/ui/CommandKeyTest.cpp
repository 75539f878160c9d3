/*
 * Checks the helpers that keep a command's caption and key together in one QAction text, caption
 * then tab then key, as Qt menus draw them. One test draws the same menu twice, once with Qt's own
 * setShortcut and once through SetCommandKey, and compares the images pixel by pixel. The other
 * sets caption and key in turn and checks that each change leaves the other part intact.
 * CommandKey also reads a key that Qt handles itself through setShortcut.
 */
#include "platform/ui/CommandKey.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>

namespace corvane::ui {
namespace {

// A menu of commands whose keys are set by `setKey`, drawn as the user sees it.
template <typename SetKey>
QImage DrawMenu(SetKey setKey) {
    QMenu menu;
    const struct {
        const char* caption;
        QKeySequence key;
    } commands[] = {
        {"新增(&A)", Qt::Key_F5},
        {"第一个(&F)", QKeySequence(Qt::CTRL | Qt::Key_H)},
        {"保存视图(&G)", {}},
        {"资料转Excel(含格式)", QKeySequence(Qt::CTRL | Qt::Key_F1)},
    };
    for (const auto& command : commands) {
        // setKey is either setShortcut or SetCommandKey, so the two images differ only in how the
        // key reached the action. The empty key covers a command without one.
        setKey(*menu.addAction(QString::fromUtf8(command.caption)), command.key);
    }
    menu.resize(menu.sizeHint());
    return menu.grab().toImage();
}

TEST(CommandKey, AMenuShowsTheKeysAsItShowsShortcutsOfItsOwn) {
    const QImage own = DrawMenu([](QAction& action, const QKeySequence& key) { action.setShortcut(key); });
    const QImage commands = DrawMenu([](QAction& action, const QKeySequence& key) { SetCommandKey(action, key); });
    EXPECT_EQ(commands.size(), own.size());
    // QImage equality compares every pixel, so any shift of the key column or caption fails here.
    EXPECT_TRUE(commands == own) << "the keys are drawn elsewhere than Qt draws its shortcuts";
}

TEST(CommandKey, CaptionAndKeyChangeApart) {
    QAction action(QString::fromUtf8("更改(&E)"));
    EXPECT_TRUE(CommandKey(action).isEmpty());
    SetCommandKey(action, Qt::Key_F7);
    // The key text is appended after a tab, and the caption with its accelerator stays unchanged.
    EXPECT_EQ(action.text(), QString::fromUtf8("更改(&E)\tF7"));
    EXPECT_EQ(CommandKey(action), QKeySequence(Qt::Key_F7));

    SetCommandCaption(action, "&Edit");
    EXPECT_EQ(CommandCaption(action), "&Edit");
    EXPECT_EQ(action.text(), "&Edit\tF7");

    SetCommandKey(action, QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_EQ(action.text(), "&Edit\tCtrl+E");
    // An empty key removes the tab along with the key text.
    SetCommandKey(action, {});
    EXPECT_EQ(action.text(), "&Edit");
    EXPECT_TRUE(CommandKey(action).isEmpty());

    // A shortcut Qt handles itself is still the command's key.
    QAction own("&Save");
    own.setShortcut(Qt::Key_F12);
    EXPECT_EQ(CommandKey(own), QKeySequence(Qt::Key_F12));
    EXPECT_EQ(CommandCaption(own), "&Save");
}

} // namespace
} // namespace corvane::ui
