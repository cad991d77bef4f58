#pragma once
// A shared library opened when it is first needed rather than bound at every
// start: a library that pulls in a tree of others costs each process that
// loads it, even one that never calls it. The library stays open for the
// rest of the process.
#include <initializer_list>
#include <string>

namespace engine {

class SharedLibrary {
public:
    // Opens the first of `names` that opens; false, with the loader's reason
    // in `why`, when none does.
    bool Open(std::initializer_list<const char*> names, std::string& why);
    // Points `fn` at `symbol` of the library; false (and `fn` null) when the
    // library lacks it.
    template <class Fn>
    bool Bind(Fn*& fn, const char* symbol) const {
        void* p = Symbol(symbol);
        fn = reinterpret_cast<Fn*>(p);
        return p != nullptr;
    }

private:
    void* Symbol(const char* symbol) const;
    void* lib_ = nullptr;
};

}  // namespace engine
