#pragma once
// Events of a core object with any number of listeners. A listener stays
// connected while its Connection lives; listeners run in the order they
// connected. A listener may connect or disconnect others while the event is
// raised: those changes take effect from the next raise.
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
        const int id = ++slots_->lastId;
        slots_->list.emplace_back(id, std::make_shared<Handler>(std::move(handler)));
        std::weak_ptr<Slots> weak = slots_;
        return Connection([weak, id] {
            if (auto held = weak.lock())
                std::erase_if(held->list, [id](const auto& s) { return s.first == id; });
        });
    }

    void operator()(Args... args) const {
        const auto snapshot = slots_->list;  // listeners may (dis)connect while raised
        for (const auto& s : snapshot) (*s.second)(args...);
    }

    bool Empty() const { return slots_->list.empty(); }

private:
    struct Slots {
        int lastId = 0;
        std::vector<std::pair<int, std::shared_ptr<Handler>>> list;
    };
    std::shared_ptr<Slots> slots_;
};

}  // namespace morvane
