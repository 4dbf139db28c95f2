/*
 * Holds the registry's single instance, its ordered teardown and the demangling of type names.
 */
#include "support/app/service_registry.h"

#include <cxxabi.h>

#include <cstdlib>

QString ServiceRegistry::demangle(const char* mangled) {
    int status = 0;
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString result = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(mangled);
    // __cxa_demangle allocates with malloc, hence free(), which also accepts the null of a failed
    // call.
    std::free(name);
    return result;
}

ServiceRegistry& ServiceRegistry::instance() {
    static ServiceRegistry registry;
    return registry;
}

void ServiceRegistry::reset() {
    // Later services depend on earlier ones, so they go first.
    while (!m_created.empty()) {
        auto last = std::move(m_created.back());
        m_created.pop_back();
        for (auto& [key, entry] : m_entries) {
            // The entry's reference has to go as well, or last.reset() would not be the release
            // that destroys the instance.
            if (entry.instance == last) entry.instance.reset();
        }
        last.reset();
    }
    m_entries.clear();
}
