/*
 * Tries a list of library names in order, keeps the first that loads and looks up symbols in it,
 * giving null while none is open.
 */
#include "engine/SharedLibrary.h"

#include <dlfcn.h>

namespace engine {

bool SharedLibrary::Open(std::initializer_list<const char*> names, std::string& why) {
    for (const char* name : names)
        if ((lib_ = dlopen(name, RTLD_LAZY | RTLD_LOCAL))) return true;
    const char* e = dlerror();
    why = e ? e : (names.size() ? *names.begin() : "");
    return false;
}

void* SharedLibrary::Symbol(const char* symbol) const { return lib_ ? dlsym(lib_, symbol) : nullptr; }

}  // namespace engine
