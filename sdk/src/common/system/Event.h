#pragma once
// Synchronous signals whose listeners are tied to lifetime tokens.
//
// The event holds each token weakly: once the token's last strong owner lets
// go, the handler is never called again and is erased at the next clean-up,
// so listeners never have to disconnect before they die. Handlers may
// connect, disconnect and emit again while an emit runs:
// - listeners connected during an emit wait until the outermost emit ends;
// - listeners disconnected during an emit are blanked, never called again;
// - the listener vector never changes size while any emit runs.
//
// An event has no lock: one thread at a time uses it (the main thread for
// every event that several threads see).

#include "common/system/Ptr.h"

#include <algorithm>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace vld {

template <class... Args>
class EventSlot {
public:
    using Handler = std::function<void(Args...)>;

    struct Listener {
        boost::weak_ptr<const void> lifetime;
        Handler handler;
    };

    EventSlot() = default;
    EventSlot(const EventSlot&) = delete;
    EventSlot& operator=(const EventSlot&) = delete;

    // The owner's own shared ownership is the token (also inside its constructor).
    template <class Owner, class Member>
    void then(Owner* owner, Member member)
    {
        then(boost::shared_from_raw(owner), owner, member);
    }

    template <class Owner, class Member>
    void then(const boost::shared_ptr<const void>& lifetime, Owner* owner, Member member)
    {
        if constexpr (std::is_invocable_v<Member, Owner*, Args...>)
            connect(lifetime, [owner, member](Args... args) { (owner->*member)(std::forward<Args>(args)...); });
        else
            connect(lifetime, [owner, member](Args...) { (owner->*member)(); });
    }

    void then(const boost::shared_ptr<const void>& lifetime, std::function<void()> function)
    {
        connect(lifetime, [function = std::move(function)](Args...) { function(); });
    }

    void connect(const boost::shared_ptr<const void>& lifetime, Handler handler)
    {
        Listener listener{lifetime, std::move(handler)};
        if (emitDepth == 0) {
            listeners.push_back(std::move(listener));
        } else {
            addedDuringEmit.push_back(std::move(listener));
            dirty = true;
        }
    }

    void disconnect(const boost::shared_ptr<const void>& lifetime)
    {
        const void* target = lifetime.get();
        auto matchesOrDead = [target](const Listener& listener) {
            const auto locked = listener.lifetime.lock();
            return !locked || locked.get() == target;
        };
        std::erase_if(addedDuringEmit, matchesOrDead);
        if (emitDepth == 0) {
            std::erase_if(listeners, matchesOrDead);
            return;
        }
        for (Listener& listener : listeners) {
            const auto locked = listener.lifetime.lock();
            if ((locked && locked.get() == target) || (!locked && target == nullptr)) {
                listener.lifetime.reset();
                dirty = true;
            }
        }
    }

    std::size_t listenerCount() const { return listeners.size() + addedDuringEmit.size(); }

    // Whether some listener's token is still alive.
    bool hasLiveListeners() const
    {
        const auto alive = [](const Listener& listener) { return !listener.lifetime.expired(); };
        return std::any_of(listeners.begin(), listeners.end(), alive)
            || std::any_of(addedDuringEmit.begin(), addedDuringEmit.end(), alive);
    }

protected:
    void emitToListeners(Args... args)
    {
        ++emitDepth;
        struct DepthGuard {
            int& depth;
            ~DepthGuard() { --depth; }
        } guard{emitDepth};
        // Indices, not iterators: nothing reallocates during an emit, but the
        // range is fixed at the start so late additions are never called.
        const std::size_t count = listeners.size();
        for (std::size_t i = 0; i < count; ++i) {
            const auto locked = listeners[i].lifetime.lock();
            if (!locked) {
                dirty = true;
                continue;
            }
            listeners[i].handler(args...);
        }
    }

    void compact()
    {
        if (!dirty || emitDepth != 0)
            return;
        std::erase_if(listeners, [](const Listener& listener) { return listener.lifetime.expired(); });
        for (Listener& listener : addedDuringEmit)
            listeners.push_back(std::move(listener));
        addedDuringEmit.clear();
        dirty = false;
    }

    bool isDirty() const { return dirty; }

private:
    std::vector<Listener> listeners;
    std::vector<Listener> addedDuringEmit;
    int emitDepth = 0;
    bool dirty = false;
};

// The owner's side of an event: only the owner emits.
template <class... Args>
class Event : public EventSlot<Args...> {
public:
    void emit(Args... args)
    {
        // A throwing handler skips the clean-up; a later emit does it.
        this->emitToListeners(std::forward<Args>(args)...);
        this->compact();
    }

    using EventSlot<Args...>::isDirty;
};

// The lifetime token of an object that listens without being shared itself.
// Destroying the provider silences every listener connected with its token.
class EventTokenProvider {
public:
    ptr<int> getEventToken()
    {
        if (!token)
            token = boost::make_shared<int>();
        return token;
    }

private:
    ptr<int> token;
};

} // namespace vld
