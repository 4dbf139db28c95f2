/*
 * Turns a caught exception or plain text into an ErrorValue, so that the text and type name can be
 * read later without rethrowing.
 */
#include "support/libs/rest/request_exception.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

QString demangledTypeName(const char* mangled) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free; on failure the mangled
    // name is used as it is.
    char* out = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = status == 0 && out ? QString::fromLatin1(out) : QString::fromLatin1(mangled);
    std::free(out);
    return name;
}

ErrorValue ErrorValue::fromException(std::exception_ptr e) {
    ErrorValue v;
    v.error = e;
    try {
        // Needs a non-null e. AppError is matched first so that its own toString supplies the
        // text; typeid on the reference names the thrown class, not the base.
        std::rethrow_exception(e);
    } catch (const AppError& ex) {
        v.text = ex.toString();
        v.typeName = demangledTypeName(typeid(ex).name());
    } catch (const std::exception& ex) {
        v.text = QString::fromUtf8(ex.what());
        v.typeName = demangledTypeName(typeid(ex).name());
    } catch (...) {
        v.text = QStringLiteral("unknown error");
        v.typeName = QStringLiteral("unknown");
    }
    return v;
}

ErrorValue ErrorValue::fromText(const QString& text) {
    ErrorValue v;
    v.text = text;
    v.typeName = QStringLiteral("String");
    return v;
}
