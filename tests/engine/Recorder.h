/*
 * Each lifecycle override appends a word made of the recorder's tag, a dot and the call's name to
 * a journal that several recorders may point at, so the order of calls across objects can be
 * compared as one joined string.
 */
#pragma once
// A behaviour that writes each lifecycle call it gets into a shared journal.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/GameObject.h"

namespace testsupport {

struct Journal {
    std::vector<std::string> calls;
    void Add(const std::string& s) { calls.push_back(s); }
    std::string Joined() const {
        std::string out;
        for (auto& c : calls) out += (out.empty() ? "" : " ") + c;
        return out;
    }
};

class Recorder : public engine::Behaviour {
public:
    explicit Recorder(Journal* j = nullptr, std::string t = "") : journal(j), tag(std::move(t)) {}
    // Not owned: the journal must outlive the recorder, whose OnDestroy still writes to it. Null
    // records nothing.
    Journal* journal = nullptr;
    std::string tag;
    std::function<void(Recorder&)> onUpdate;  // extra work inside Update
    std::function<void(Recorder&)> onDestroy;
    bool recordFrames = true;                  // Update/LateUpdate lines

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        if (recordFrames) Note("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override {
        if (recordFrames) Note("LateUpdate");
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override {
        Note("OnDestroy");
        // The note goes in first, so whatever the hook itself causes to be logged comes after it.
        if (onDestroy) onDestroy(*this);
    }

private:
    void Note(const char* what) {
        if (journal) journal->Add(tag + "." + what);
    }
};

}  // namespace testsupport
