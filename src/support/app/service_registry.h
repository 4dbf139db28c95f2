/*
 * Maps a C++ type to one entry that tells how to get an object of it: a ready instance, a deferred
 * creator or a factory. The register methods store everything as shared_ptr<void>, and get() casts
 * back under the same type key, so the cast matches what was stored. Singletons are also noted in
 * m_created as they come into being, and reset() walks that list backwards. Registering a type
 * again replaces its entry.
 */
#pragma once

#include <QString>
#include <any>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "support/errors/app_error.h"

// Thrown for a type without an entry, and also for an entry of the wrong kind for the get()
// overload used; the text after the type name tells these apart.
class ServiceNotRegisteredError : public AppError {
public:
    explicit ServiceNotRegisteredError(const QString& typeName)
        : AppError(
              QStringLiteral("Object/factory with type %1 is not registered inside ServiceRegistry")
                  .arg(typeName)) {}
};

// Process-wide registry of services looked up by type: eager singletons, lazy singletons,
// factories and factories with two parameters. Single-threaded by design (UI loop only).
class ServiceRegistry {
public:
    static ServiceRegistry& instance();

    ServiceRegistry() = default;
    // Going through reset() keeps the teardown order; the containers' own destructors would not
    // promise one.
    ~ServiceRegistry() { reset(); }
    ServiceRegistry(const ServiceRegistry&) = delete;
    ServiceRegistry& operator=(const ServiceRegistry&) = delete;

    template <class T>
    void registerSingleton(std::shared_ptr<T> instance) {
        Entry e;
        e.kind = Kind::Eager;
        e.instance = std::static_pointer_cast<void>(instance);
        noteCreated(e.instance);
        put<T>(std::move(e));
    }

    template <class T>
    void registerLazySingleton(std::function<std::shared_ptr<T>()> create) {
        Entry e;
        e.kind = Kind::Lazy;
        // The wrapper hides T, so creators of every type fit the same field. The shared_ptr<void>
        // keeps the original deleter, so the object is still destroyed as what it was created as.
        e.create = [create = std::move(create)] {
            return std::static_pointer_cast<void>(create());
        };
        put<T>(std::move(e));
    }

    template <class T>
    void registerFactory(std::function<std::shared_ptr<T>()> create) {
        Entry e;
        e.kind = Kind::Factory;
        e.create = [create = std::move(create)] {
            return std::static_pointer_cast<void>(create());
        };
        put<T>(std::move(e));
    }

    template <class T, class P1, class P2>
    void registerFactoryParam(std::function<std::shared_ptr<T>(P1, P2)> create) {
        Entry e;
        e.kind = Kind::FactoryParam;
        // std::any remembers the exact std::function type, P1 and P2 included, and get() has to
        // ask for that same type.
        e.factoryParam = std::move(create);
        put<T>(std::move(e));
    }

    // Singletons come back as the one shared instance; factories as a new one each time.
    template <class T>
    std::shared_ptr<T> get() {
        Entry& e = find<T>();
        switch (e.kind) {
            case Kind::Eager:
                return std::static_pointer_cast<T>(e.instance);
            case Kind::Lazy:
                if (!e.instance) {
                    // Services the creator fetches are noted before this one. If A's creator calls
                    // get() for B, m_created holds B, then A, and reset() drops A while B is still
                    // there. A creator must not ask for its own type, whose instance is still
                    // unset at this point.
                    auto created = e.create();
                    // The constructor may itself have touched the registry; look the entry up
                    // again.
                    Entry& again = find<T>();
                    again.instance = created;
                    noteCreated(created);
                    return std::static_pointer_cast<T>(created);
                }
                return std::static_pointer_cast<T>(e.instance);
            case Kind::Factory:
                return std::static_pointer_cast<T>(e.create());
            case Kind::FactoryParam:
                break;
        }
        // Reached by a FactoryParam entry, which cannot be built without its two arguments.
        throw ServiceNotRegisteredError(typeName<T>() + QStringLiteral(" (without parameters)"));
    }

    template <class T, class P1, class P2>
    std::shared_ptr<T> get(P1 p1, P2 p2) {
        Entry& e = find<T>();
        // The pointer form of any_cast gives null on a mismatch instead of throwing. P1 and P2 are
        // deduced from the arguments unless spelled out, so passing an int where the factory was
        // registered with another type ends in the error below.
        auto* f = std::any_cast<std::function<std::shared_ptr<T>(P1, P2)>>(&e.factoryParam);
        if (e.kind != Kind::FactoryParam || !f) {
            throw ServiceNotRegisteredError(typeName<T>() +
                                            QStringLiteral(" (with these parameters)"));
        }
        return (*f)(std::move(p1), std::move(p2));
    }

    template <class T>
    bool isRegistered() const {
        return m_entries.count(std::type_index(typeid(T))) != 0;
    }

    template <class T>
    void unregister() {
        auto it = m_entries.find(std::type_index(typeid(T)));
        if (it == m_entries.end()) throw ServiceNotRegisteredError(typeName<T>());
        // This copy outlives the entry, so the instance can still be found in m_created. For a
        // factory or an unbuilt lazy singleton it is null and matches nothing there.
        auto instance = it->second.instance;
        m_entries.erase(it);
        std::erase(m_created, instance);
    }

    // Drops every entry; instances go in the reverse order of their creation.
    void reset();

    // The type's name as written in the source, for error messages.
    template <class T>
    static QString typeName() {
        return demangle(typeid(T).name());
    }

private:
    enum class Kind { Eager, Lazy, Factory, FactoryParam };
    struct Entry {
        Kind kind = Kind::Eager;
        // Null for factories, and for a lazy singleton until its first get().
        std::shared_ptr<void> instance;
        std::function<std::shared_ptr<void>()> create;
        std::any factoryParam;
    };

    static QString demangle(const char* mangled);

    template <class T>
    void put(Entry e) {
        const auto key = std::type_index(typeid(T));
        // Without this, m_created would keep the replaced instance alive until reset().
        if (auto it = m_entries.find(key); it != m_entries.end())
            std::erase(m_created, it->second.instance);
        m_entries.insert_or_assign(key, std::move(e));
    }

    template <class T>
    Entry& find() {
        auto it = m_entries.find(std::type_index(typeid(T)));
        if (it == m_entries.end()) throw ServiceNotRegisteredError(typeName<T>());
        // The reference survives insertions of other types, but not the removal of this one.
        return it->second;
    }

    void noteCreated(const std::shared_ptr<void>& p) {
        // Nulls are left out. A lazy creator that returned null is therefore run again on the next
        // get().
        if (p) m_created.push_back(p);
    }

    std::unordered_map<std::type_index, Entry> m_entries;
    // In order of creation; a second owner beside the entry, so both must let go before an
    // instance can die.
    std::vector<std::shared_ptr<void>> m_created;
};

// Shorthand used across the program.
template <class T>
std::shared_ptr<T> sl() {
    return ServiceRegistry::instance().get<T>();
}
