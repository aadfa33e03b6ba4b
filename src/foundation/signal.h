#pragma once
// Events of a core object with any number of listeners. A listener stays
// connected while its Connection lives; listeners run in the order they
// connected. A listener may connect or disconnect others while the event is
// raised: one connected then is first called at the next raise, and one
// disconnected then is not called again, not even later in the same raise
// (its owner may be gone by then).
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace morvane {

class Connection {
public:
    Connection() = default;
    explicit Connection(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
    Connection(Connection&& other) noexcept : disconnect_(std::exchange(other.disconnect_, nullptr)) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            Disconnect();
            disconnect_ = std::exchange(other.disconnect_, nullptr);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Disconnect(); }

    void Disconnect() {
        if (disconnect_) std::exchange(disconnect_, nullptr)();
    }

private:
    std::function<void()> disconnect_;
};

template <typename... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    Signal() : slots_(std::make_shared<Slots>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Connection Connect(Handler handler) {
        auto slot = std::make_shared<Slot>(std::move(handler));
        slots_->list.push_back(slot);
        std::weak_ptr<Slots> weakSlots = slots_;
        std::weak_ptr<Slot> weakSlot = slot;
        return Connection([weakSlots, weakSlot] {
            auto held = weakSlot.lock();
            if (!held) return;
            held->connected = false;
            if (auto all = weakSlots.lock()) std::erase(all->list, held);
        });
    }

    void operator()(Args... args) const {
        const auto snapshot = slots_->list;  // listeners may (dis)connect while raised
        for (const auto& s : snapshot)
            if (s->connected) s->handler(args...);
    }

    bool Empty() const { return slots_->list.empty(); }

private:
    struct Slot {
        explicit Slot(Handler h) : handler(std::move(h)) {}
        Handler handler;
        bool connected = true;
    };
    struct Slots {
        std::vector<std::shared_ptr<Slot>> list;
    };
    std::shared_ptr<Slots> slots_;
};

}  // namespace morvane
