#pragma once

#include <QString>

#include <typeinfo>

namespace softdesk {

// The unqualified class name of a type ("softdesk::RequestTimeout" gives
// "RequestTimeout"); template arguments are kept.
QString demangledTypeName(const std::type_info& info);

template <typename T>
QString typeName() {
    return demangledTypeName(typeid(T));
}

}  // namespace softdesk
