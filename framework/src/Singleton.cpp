/*
 * Turns type information into readable names and logs missing singletons.
 */
#include "framework/Singleton.h"

#include <cstdlib>
#include <cxxabi.h>

#include "framework/DebugHelper.h"

std::string TypeFullName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && name) ? name : type.name();
    // The demangler allocates with malloc, so the text is copied first and then freed.
    std::free(name);
    return out;
}

void LogSingletonMissing(const std::string& typeName) { DebugHelper::LogError(typeName + "is nothing"); }
