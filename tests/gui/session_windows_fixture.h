#pragma once
// A window family of the configurator's session without the rest of the
// program: the session on a scratch settings file and start folder, the Qt
// host and shell, and the family made by the test (`Windows`).
#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

#include <memory>
#include <string>

#include "app/configurator_session.h"
#include "foundation/view.h"
#include "gui/host/qt_host.h"
#include "support/test_support.h"

namespace morvane::test {

template <typename Windows>
class SessionWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        session_ = std::make_unique<ConfiguratorSession>(view_, "Software\\MorvaneTest", dir_.Path());
        Prepare(*session_);
        host_ = std::make_unique<QtHost>();
        windows_ = std::make_unique<Windows>(*session_, *host_, shell_, view_);
    }
    void TearDown() override {
        windows_.reset();
        host_.reset();
        session_.reset();
    }
    // What the session needs before the windows are made.
    virtual void Prepare(ConfiguratorSession&) {}

    template <typename W = QWidget>
    static W* Child(QWidget& w, const std::string& name) {
        W* c = w.findChild<W*>(QString::fromStdString(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    LinkEngine& Engine() { return session_->Link().Engine(); }

    TempDir dir_;
    ScopedEnv settings_{"MORVANE_SETTINGS", dir_.File("settings.ini")};
    RecordingView view_;
    QtShell shell_;
    std::unique_ptr<ConfiguratorSession> session_;
    std::unique_ptr<QtHost> host_;
    std::unique_ptr<Windows> windows_;
};

}  // namespace morvane::test
