#pragma once
// The relay in the Qt program: the HTTP transport's results delivered on the
// user-interface thread (a socket notifier on the transport's descriptor: the
// requests themselves run on the transport's worker, so no frame waits for
// the network), and the relay's labels in the configurator's status bar.
#include <QObject>

class QMainWindow;
class QSocketNotifier;

namespace morvane {

class CurlPoster;
class Relay;

class QtRelayHost : public QObject {
    Q_OBJECT
public:
    explicit QtRelayHost(CurlPoster& poster, QObject* parent = nullptr);
    ~QtRelayHost() override;

private:
    CurlPoster& poster_;
    QSocketNotifier* notifier_;
};

// "HTTP rx: " and "ping:" as two panels at the end of the window's status
// bar, shown from the first relay reply on.
void MountRelayLabels(QMainWindow& window, Relay& relay, QObject* owner);

}  // namespace morvane
