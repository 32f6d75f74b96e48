/*
 * Demangles a runtime type name through the C++ ABI and cuts its outer namespaces; if demangling
 * fails, the raw name is used instead.
 */
#include "base/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace softdesk {

QString demangledTypeName(const std::type_info& info) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> raw(abi::__cxa_demangle(info.name(), nullptr, nullptr, &status),
                                               std::free);
    QString name = status == 0 && raw ? QString::fromUtf8(raw.get()) : QString::fromUtf8(info.name());
    // Drop the namespaces of the outer name only.
    const int angle = name.indexOf('<');
    // In "a::B<c::D>", 4 - 10 - 1 gives -7, which counts from the end as index 3, so "::" is found
    // at 1.
    const int scope = name.lastIndexOf("::", angle < 0 ? -1 : angle - name.size() - 1);
    if (scope >= 0) name = name.mid(scope + 2);
    return name;
}

}  // namespace softdesk
