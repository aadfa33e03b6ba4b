/*
 * Brings the relay's HTTP results and texts into the Qt event loop. QtRelayHost watches the
 * transport's descriptor and calls Deliver on the user-interface thread. MountRelayLabels adds two
 * hidden status-bar panels that the relay's texts fill and reveal.
 */
#include "gui/relay/relay_ui.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QSocketNotifier>
#include <QStatusBar>

#include <memory>
#include <vector>

#include "link/curl_poster.h"
#include "link/relay.h"

namespace morvane {

QtRelayHost::QtRelayHost(CurlPoster& poster, QObject* parent)
    : QObject(parent), poster_(poster), notifier_(new QSocketNotifier(poster.NotifyFd(), QSocketNotifier::Read, this)) {
    connect(notifier_, &QSocketNotifier::activated, this, [this] { poster_.Deliver(); });
}

// Disabled so the descriptor triggers no further Deliver while the host is torn down; the notifier
// goes with its QObject parent.
QtRelayHost::~QtRelayHost() { notifier_->setEnabled(false); }

namespace {

// Keeps the relay's connections as long as the owner lives.
class LabelConnections : public QObject {
public:
    using QObject::QObject;
    std::vector<Connection> connections;
};

QLabel* Panel(QMainWindow& window, const char* name) {
    auto* label = new QLabel(&window);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->hide();
    window.statusBar()->addPermanentWidget(label);
    return label;
}

}  // namespace

void MountRelayLabels(QMainWindow& window, Relay& relay, QObject* owner) {
    QPointer<QLabel> rx = Panel(window, "HttpRxLabel");
    QPointer<QLabel> ping = Panel(window, "PingLabel");
    // Parented to owner, so the stored connections last as long as owner does.
    auto* keep = new LabelConnections(owner);
    auto show = [](QPointer<QLabel> label) {
        return [label](const std::string& text) {
            // The window may delete its panel while the relay still sends; QPointer makes that a
            // no-op.
            if (!label) return;
            label->setText(QString::fromStdString(text));
            label->show();
        };
    };
    keep->connections.push_back(relay.RxLabel().Connect(show(rx)));
    keep->connections.push_back(relay.PingLabel().Connect(show(ping)));
}

}  // namespace morvane
