#pragma once
// A shared library opened when it is first needed rather than bound at every
// start: a library that pulls in a tree of others costs each process that
// loads it, even one that never calls it. The library stays open for the
// rest of the process.
#include <initializer_list>
#include <mutex>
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

    // Binds calls one after the other; complete() while every one was found.
    class Binder {
    public:
        explicit Binder(const SharedLibrary& lib) : lib_(lib) {}
        template <class Fn>
        void operator()(Fn*& fn, const char* symbol) {
            complete_ = lib_.Bind(fn, symbol) && complete_;
        }
        bool complete() const { return complete_; }

    private:
        const SharedLibrary& lib_;
        bool complete_ = true;
    };

private:
    void* Symbol(const char* symbol) const;
    void* lib_ = nullptr;
};

// A table of a library's calls, made once per process (each call site has a
// table of its own): the first of `names` that opens, then `fill(bind,
// table)`, which binds the calls and may start the library, giving "" or why
// the table cannot be used. Null, with the reason in `why`, when the library
// (`what` in the reason) cannot be opened, lacks a call or `fill` refused it.
// The library stays open either way: harmless, and it may be shared.
template <class Table, class Fill>
const Table* OpenLibraryOnce(std::initializer_list<const char*> names, const char* what, Fill fill, std::string& why) {
    static std::once_flag once;
    static Table table{};
    static const Table* loaded = nullptr;
    static std::string failure;
    std::call_once(once, [&] {
        static SharedLibrary lib;
        std::string error;
        if (!lib.Open(names, error)) {
            failure = std::string(what) + " could not be loaded: " + error;
            return;
        }
        SharedLibrary::Binder bind(lib);
        failure = fill(bind, table);
        if (failure.empty() && !bind.complete()) failure = std::string(what) + " lacks a call the game uses";
        if (failure.empty()) loaded = &table;
    });
    why = failure;
    return loaded;
}

}  // namespace engine
