// Skeleton data, skins and the skeleton's slots.
#include "engine/Skeleton.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Resources.h"

namespace engine {

// ---- Skin ---------------------------------------------------------------------

void Skin::SetAttachment(int slotIndex, const std::string& name, Attachment attachment) {
    // Slot and name form the key together: the same name in two slots is two attachments, and
    // setting a pair again replaces what it held.
    attachments_[{slotIndex, name}] = std::move(attachment);
}

// The result points into the skin's own storage, so it must not be kept past the removal of that
// pair or the end of the skin.
const Attachment* Skin::GetAttachment(int slotIndex, const std::string& name) const {
    auto it = attachments_.find({slotIndex, name});
    return it == attachments_.end() ? nullptr : &it->second;
}

void Skin::RemoveAttachment(int slotIndex, const std::string& name) { attachments_.erase({slotIndex, name}); }

void Skin::AddSkin(const Skin& other) {
    if (&other == this) return;
    // Where both skins hold the same slot and name, the other's attachment wins; pairs found only
    // here stay.
    for (auto& [key, a] : other.attachments_) attachments_[key] = a;
}

// ---- SkeletonData -------------------------------------------------------------

namespace {

// Being noreturn, it serves Parse as a one-line guard: the code after a failed check never runs.
[[noreturn]] void Bad(const std::string& source, const std::string& what) {
    throw SkeletonDataError("bad skeleton data ->" + source + "<-: " + what);
}

}  // namespace

// Null means that no text was found at the path; a text that is there but malformed throws from
// Parse, so callers can tell the two apart.
std::shared_ptr<const SkeletonData> SkeletonData::Load(const std::string& resourcePath) {
    auto text = Resources::LoadText(resourcePath);
    if (!text) return nullptr;
    return Parse(text->text, text->file.string(), resourcePath);
}

std::shared_ptr<const SkeletonData> SkeletonData::Parse(const std::string& text, const std::string& source,
                                                        const std::string& path) {
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // The parser counts bytes from 1, while the position is taken from 0: byte 5 becomes
        // offset 4. A byte of 0 stays 0, since subtracting would wrap to a huge offset.
        Bad(source, TextPosition(text, e.byte == 0 ? 0 : e.byte - 1) + ": " + e.what());
    } catch (const nlohmann::json::exception& e) {
        Bad(source, e.what());  // a number too big for a double (1e999): no position to give
    }
    if (!root.is_object()) Bad(source, "the top level must be an object");

    auto data = std::make_shared<SkeletonData>();
    // Without a resource path the source stands in, so that later warnings still have something to
    // name.
    data->path_ = path.empty() ? source : path;
    try {
        data->name_ = root.value("name", std::string());
        // A section that is absent counts as empty. Slots must be read before skins, which turn
        // slot names into indices, and events before animations, which copy their defaults.
        if (auto it = root.find("slots"); it != root.end()) {
            if (!it->is_array()) Bad(source, "\"slots\" must be a list");
            for (const auto& s : *it) {
                SlotData slot;
                slot.name = s.at("name").get<std::string>();
                if (auto a = s.find("attachment"); a != s.end() && !a->is_null()) slot.attachment = a->get<std::string>();
                // Checked before the slot is added, or it would find itself. Lookups by name
                // return the first match, so a second slot of that name could not be reached.
                if (data->FindSlotIndex(slot.name) >= 0) Bad(source, "slot ->" + slot.name + "<- appears twice");
                data->slots_.push_back(std::move(slot));
            }
        }
        if (auto it = root.find("skins"); it != root.end()) {
            if (!it->is_object()) Bad(source, "\"skins\" must be an object of skins");
            // The JSON library keeps an object's keys sorted, so the skins end up in name order,
            // not in the order of the text.
            for (auto& [skinName, slots] : it->items()) {
                auto skin = std::make_shared<Skin>(skinName);
                if (!slots.is_object()) Bad(source, "skin ->" + skinName + "<- must map slots to attachments");
                for (auto& [slotName, atts] : slots.items()) {
                    const int slot = data->FindSlotIndex(slotName);
                    if (slot < 0) Bad(source, "skin ->" + skinName + "<- names unknown slot ->" + slotName + "<-");
                    if (!atts.is_object()) Bad(source, "slot ->" + slotName + "<- of skin ->" + skinName + "<- must be an object");
                    for (auto& [attName, att] : atts.items()) {
                        Attachment a{attName, {}};
                        // An attachment is a sprite path, an object with an optional "sprite", or
                        // null. The last gives an entry without a sprite: it can be selected by
                        // name but draws nothing.
                        if (att.is_string()) a.sprite = att.get<std::string>();
                        else if (att.is_object()) a.sprite = att.value("sprite", std::string());
                        else if (!att.is_null()) Bad(source, "attachment ->" + attName + "<- must be a sprite path");
                        skin->SetAttachment(slot, attName, std::move(a));
                    }
                }
                data->skins_.push_back(std::move(skin));
            }
        }
        if (auto it = root.find("events"); it != root.end()) {
            if (!it->is_object()) Bad(source, "\"events\" must be an object");
            for (auto& [name, e] : it->items()) {
                // A definition holds only the default values, hence the time of 0; each use in an
                // animation brings its own time.
                SkeletonEvent ev{name, 0, e.value("int", 0), e.value("float", 0.0f), e.value("string", std::string())};
                data->events_[name] = ev;
            }
        }
        if (auto it = root.find("animations"); it != root.end()) {
            if (!it->is_object()) Bad(source, "\"animations\" must be an object");
            for (auto& [name, a] : it->items()) {
                SkeletonAnimationData anim;
                anim.name = name;
                anim.duration = a.at("duration").get<float>();
                // The negated comparison also refuses a NaN. The finite check is needed after
                // narrowing: 1e39 is an ordinary double but becomes infinite as a float.
                if (!(anim.duration >= 0) || !std::isfinite(anim.duration))
                    Bad(source, "animation ->" + name + "<- needs a duration of 0 or more");
                if (auto ev = a.find("events"); ev != a.end()) {
                    for (const auto& e : *ev) {
                        const std::string evName = e.at("name").get<std::string>();
                        SkeletonEvent fired;
                        // Fields left out of a fired event come from its definition: with "int" 5
                        // defined, a use giving only a time fires with 5, and one giving "int" 7
                        // fires with 7. An event without a definition is accepted and starts from
                        // plain defaults.
                        if (auto def = data->events_.find(evName); def != data->events_.end()) fired = def->second;
                        fired.name = evName;
                        fired.time = e.value("time", 0.0f);
                        fired.intValue = e.value("int", fired.intValue);
                        fired.floatValue = e.value("float", fired.floatValue);
                        fired.stringValue = e.value("string", fired.stringValue);
                        // An event exactly at the end is allowed, because FireEvents includes the
                        // upper end of its time span.
                        if (!(fired.time >= 0) || fired.time > anim.duration)
                            Bad(source, "event ->" + evName + "<- of ->" + name + "<- lies outside the animation");
                        anim.events.push_back(std::move(fired));
                    }
                    // FireEvents walks the list from front to back, so it must be in time order.
                    // The stable sort keeps events of equal time in the order they were listed.
                    std::stable_sort(anim.events.begin(), anim.events.end(),
                                     [](const SkeletonEvent& x, const SkeletonEvent& y) { return x.time < y.time; });
                }
                data->animations_.push_back(std::move(anim));
            }
        }
    } catch (const nlohmann::json::exception& e) {
        // Missing keys and wrong types met by the reads above arrive here, so callers see them as
        // SkeletonDataError with the source named.
        Bad(source, e.what());
    }
    return data;
}

// The index is the slot's place in the list, which skins use in their keys and Skeleton uses for
// its own slots; -1 means no such slot.
int SkeletonData::FindSlotIndex(const std::string& name) const {
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].name == name) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<const Skin> SkeletonData::FindSkin(const std::string& name) const {
    for (auto& s : skins_)
        if (s->name() == name) return s;
    return nullptr;
}

// The pointer is good only while this data lives, so whoever needs the animation longer must copy
// it, as AnimationState::MakeEntry does.
const SkeletonAnimationData* SkeletonData::FindAnimation(const std::string& name) const {
    for (auto& a : animations_)
        if (a.name == name) return &a;
    return nullptr;
}

// ---- Skeleton -----------------------------------------------------------------

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) { SetSlotsToSetupPose(); }

// An empty name drops the skin and leaves just the default one to look in. An unknown name changes
// nothing and returns false. Slots keep their attachment names, which are then looked up in the
// new skin.
bool Skeleton::SetSkin(const std::string& name) {
    if (name.empty()) {
        skin_.reset();
        return true;
    }
    auto skin = data_ ? data_->FindSkin(name) : nullptr;
    if (!skin) {
        Log::Warning("skin ->" + name + "<- not found in skeleton ->" + (data_ ? data_->path() : std::string("(none)")) +
                     "<-");
        return false;
    }
    skin_ = std::move(skin);
    return true;
}

void Skeleton::SetSkin(std::shared_ptr<const Skin> skin) { skin_ = std::move(skin); }

// Undoes every SetAttachment. The slots are copied in the data's order, so one index fits both
// lists; without data there are none.
void Skeleton::SetSlotsToSetupPose() {
    slots_.clear();
    if (!data_) return;
    for (auto& s : data_->slots()) slots_.push_back({s.name, s.attachment});
}

int Skeleton::FindSlotIndex(const std::string& name) const { return data_ ? data_->FindSlotIndex(name) : -1; }

// The chosen skin goes first and the default skin fills its gaps: if the chosen one has "body" but
// no "hat" for a slot, "hat" comes from the default.
const Attachment* Skeleton::GetAttachment(int slotIndex, const std::string& name) const {
    if (skin_)
        if (auto* a = skin_->GetAttachment(slotIndex, name)) return a;
    if (data_)
        if (auto def = data_->defaultSkin())
            if (auto* a = def->GetAttachment(slotIndex, name)) return a;
    return nullptr;
}

bool Skeleton::SetAttachment(const std::string& slotName, const std::string& attachmentName) {
    const int slot = FindSlotIndex(slotName);
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots_.size()) return false;
    // An empty name clears the slot. Any other must be found in the skins as they are now, or the
    // slot keeps what it had. A later change of skin can still leave a name that finds nothing.
    if (!attachmentName.empty() && !GetAttachment(slot, attachmentName)) return false;
    slots_[static_cast<std::size_t>(slot)].attachment = attachmentName;
    return true;
}

}  // namespace engine
