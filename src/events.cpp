/*
 * Carries payloads from publishers to subscribers through one process-wide table of handlers keyed
 * by topic string. The typed publish and subscribe operations are generated from the same topic
 * table, so the untyped pointer that crosses the bus is cast back to the type it came from.
 * EventSubscriptions remembers ids and topics and hands them back to the bus on destruction.
 */
#include "events.h"

#include <algorithm>

namespace orvanta {

const std::vector<std::string>& all_topic_strings() {
    static const std::vector<std::string> topics = [] {
        std::vector<std::string> list;
#define ORVANTA_TOPIC_STRING(CONST, STR, OP, PAYLOAD) list.emplace_back(STR);
        ORVANTA_TOPICS(ORVANTA_TOPIC_STRING)
#undef ORVANTA_TOPIC_STRING
        auto after = std::find(list.begin(), list.end(), TOPICS::PROJECT_SET_DESTINATION);
        // Needs project.set_destination to be in the table: without it the search would give
        // end(), and the position after that is invalid.
        list.insert(after + 1, TOPICS::PROJECT_LOADED);
        return list;
    }();
    return topics;
}

EventBus& EventBus::instance() {
    static EventBus bus;
    return bus;
}

// Handler and flag are held by shared pointers, so the copies a delivery works on share them with
// the list. Ids are unique across topics.
SubscriptionId EventBus::subscribe(const std::string& topic, RawHandler handler) {
    const SubscriptionId id = _next_id++;
    _subscribers[topic].push_back(
        {id, std::make_shared<RawHandler>(std::move(handler)), std::make_shared<bool>(true)});
    return id;
}

// The topic must be the one subscribed to, as only its list is searched; an unknown id or topic
// does nothing. The flag is cleared before the erase, which removes only the list's own copy.
void EventBus::unsubscribe(SubscriptionId id, const std::string& topic) {
    auto found = _subscribers.find(topic);
    if (found == _subscribers.end()) return;
    auto& list = found->second;
    auto it = std::find_if(list.begin(), list.end(), [id](const Subscriber& s) { return s.id == id; });
    if (it == list.end()) return;
    *it->active = false;
    list.erase(it);
}

void EventBus::publish(const std::string& topic, const void* payload) {
    auto found = _subscribers.find(topic);
    if (found == _subscribers.end()) return;
    // Handlers may subscribe, withdraw or publish while we iterate.
    const std::vector<Subscriber> snapshot = found->second;
    // A handler subscribed during this delivery is not in the snapshot and first hears the next
    // publication.
    for (const Subscriber& subscriber : snapshot) {
        if (*subscriber.active) (*subscriber.handler)(payload);
    }
}

std::size_t EventBus::subscriber_count(const std::string& topic) const {
    auto found = _subscribers.find(topic);
    return found == _subscribers.end() ? 0 : found->second.size();
}

// Clearing the flags as well stops a delivery in progress from calling the rest of its snapshot.
void EventBus::clear() {
    for (auto& [topic, list] : _subscribers) {
        for (auto& subscriber : list) *subscriber.active = false;
    }
    _subscribers.clear();
}

#define ORVANTA_PUBLISH_DEF(CONST, STR, OP, PAYLOAD)                   \
    void AppEvents::OP(const PAYLOAD& payload) {                       \
        EventBus::instance().publish(TOPICS::CONST, &payload);         \
    }
ORVANTA_TOPICS(ORVANTA_PUBLISH_DEF)
#undef ORVANTA_PUBLISH_DEF

#define ORVANTA_SUBSCRIBE_DEF(CONST, STR, OP, PAYLOAD)                                   \
    Subscription AppEventSubscriptions::OP(std::function<void(const PAYLOAD&)> handler) { \
        const SubscriptionId id = EventBus::instance().subscribe(                        \
            TOPICS::CONST, [handler = std::move(handler)](const void* payload) {         \
                handler(*static_cast<const PAYLOAD*>(payload));                          \
            });                                                                          \
        return {id, TOPICS::CONST};                                                      \
    }
ORVANTA_TOPICS(ORVANTA_SUBSCRIBE_DEF)
#undef ORVANTA_SUBSCRIBE_DEF

void AppEventSubscriptions::unsubscribe(SubscriptionId id, const std::string& topic) {
    EventBus::instance().unsubscribe(id, topic);
}

EventSubscriptions::~EventSubscriptions() { clear(); }

EventSubscriptions& EventSubscriptions::operator+=(Subscription subscription) {
    _subscriptions.push_back(std::move(subscription));
    return *this;
}

// Ids already withdrawn from the bus are ignored there, so calling this again, or after the bus
// was cleared, does no harm.
void EventSubscriptions::clear() {
    for (const Subscription& s : _subscriptions) EventBus::instance().unsubscribe(s.id, s.topic);
    _subscriptions.clear();
}

}  // namespace orvanta
