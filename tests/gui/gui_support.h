#pragma once
// Shared by the GUI test files: one QApplication for the test program (on the
// off-screen platform unless another is chosen) and a wait that keeps the
// event loop running.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace morvane::test {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!QCoreApplication::instance()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "morvane_tests_gui";
            static char* argv[] = {name, nullptr};
            app_ = std::make_unique<QApplication>(argc, argv);
        }
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

// Registered once for the whole test program.
inline ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Runs the event loop until cond holds or timeoutMs passed; cond's last value.
inline bool WaitFor(const std::function<bool()>& cond, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        if (clock.elapsed() > timeoutMs) return cond();
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Every 50 ms while timer runs: the modal dialog showing is remembered in
// seen (a message box by its text, another dialog by its objectName) and
// answered "Yes" where it offers it, closed otherwise, so that no question
// can hold a test. Dialogs keep accepts are left alone.
inline void AnswerDialogs(QTimer& timer, std::vector<std::string>& seen,
                          std::function<bool(const QDialog&)> keep = {}) {
    QObject::connect(&timer, &QTimer::timeout, [&seen, keep = std::move(keep)] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal || (keep && keep(*modal))) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.push_back(box->text().toStdString());
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                yes->click();
                return;
            }
        } else {
            seen.push_back(modal->objectName().toStdString());
        }
        modal->close();
    });
    timer.start(50);
}

}  // namespace morvane::test
