// The identity-type window started as the host starts it, on the demo company through the work
// center's services and an in-process application server.
#pragma once

#include "module/programs/rovi18/Rovi18CF.h"
#include "platform/ui/UiText.h"
#include "workcenter/HostServices.h"

#include "tests/module/data/DataTestSupport.h"
#include "tests/module/windows/WindowTestSupport.h"
#include "tests/workcenter/HostTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace corvane {

class Rovi18Window : public ::testing::Test {
  protected:
    explicit Rovi18Window(test::Transport transport = test::Transport::InProcess) : site(transport) {
        session->ClientPath = site.ClientFolder();
        host::OpenDemoCompany(*session);
        host->ShowHelp = [this](const std::string&, const std::string& topic) {
            HelpTopics.push_back(topic);
        };
    }
    ~Rovi18Window() override {
        for (const QPointer<TfrmRovi18>& window : m_windows) {
            delete window.data();
        }
        ui::SetUiCodePage("936");
    }

    // Makes the window as the controller does (inside its host, from the plug-in's file) and starts it.
    template <typename Window = TfrmRovi18> Window* Start(const Variant& params, bool* started = nullptr) {
        Window* window =
            test::MakeHostedWindow<Window>(site.dir.Folder(), Variant(std::static_pointer_cast<Dispatch>(host)));
        m_windows.emplace_back(window);
        const bool result = window->Initialize(params);
        if (started) {
            *started = result;
        }
        return window;
    }
    // The list is empty until queried: lists every type, as a query without a condition does.
    static void ListAll(TfrmRovi18* window) { window->ApplyCondition(window->dm().cdsMain, "", ""); }
    static Variant HostArray() { return VarArrayOf({"DS", "DEMO", "DEMO", 0, ""}); }

    void ShowAndActivate(QWidget* window) {
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    // Starts the window on type 01 (lines D001, D002, D003), shown and with the keyboard in it.
    TfrmRovi18* Open() {
        TfrmRovi18* window = Start(HostArray());
        ShowAndActivate(window);
        ListAll(window);
        return window;
    }
    // A key as the keyboard sends it: to the focused control of the window (or the window).
    void Press(TfrmRovi18* window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == window ? focus : window, static_cast<Qt::Key>(key), mods);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Types text as a keyboard does: each key to the widget that has the focus then.
    void Type(const char* utf8) {
        for (const QChar c : QString::fromUtf8(utf8)) {
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        }
    }
    // The lines of a type in the database, one text per line: item, shares, base, decimals, rounding,
    // remark, by item.
    std::vector<std::string> StoredLines(const std::string& type = "01") {
        return site.Rows("SELECT NB002, NB003, NB004, NB005, NB006, NB008, NB007 FROM PALNB WHERE NB001='" + type +
                         "' ORDER BY NB002");
    }

    test::DemoSite site;
    std::shared_ptr<host::Session> session = std::make_shared<host::Session>();
    std::shared_ptr<host::Pickers> pickers = std::make_shared<host::Pickers>();
    std::shared_ptr<host::HostObject> host = std::make_shared<host::HostObject>(session, pickers);
    test::MessageLog messages;
    std::vector<std::string> HelpTopics;

  private:
    std::vector<QPointer<TfrmRovi18>> m_windows;
};

} // namespace corvane
