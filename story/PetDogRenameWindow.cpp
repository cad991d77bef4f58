/*
 * Asks the player for the dog's name and holds back a waiting caller until the window closes.
 * Opening fills the field with the stored name or the proposed one; continue saves the cleaned
 * text and closes, and closing runs the caller's callback. Names pass through the same cleaning
 * when saved and when read back.
 */
#include "story/PetDogRenameWindow.h"

#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "framework/UIManager.h"
#include "story/PlotData.h"
#include "story/PlotHooks.h"
#include "story/PlotTables.h"

void PlotHooks::OpenDogRename(std::function<void()> closed) {
    auto* window = UIManager::OpenUIWindow<PetDogRenameWindow>();
    if (!window) {
        // Without a window no close would ever come, so the waiting step is released at once.
        if (closed) closed();
        return;
    }
    window->closed = std::move(closed);
}

std::string PetDogRenameWindow::CleanName(const std::string& typed) {
    // Tags go whole; a lone bracket goes too, so no tag can be made of the rest.
    std::string text;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        if (typed[i] == '<') {
            const std::size_t close = typed.find('>', i);
            // Jumps to the closing bracket, which the loop then steps past: "<b>Rex" gives "Rex",
            // while the unclosed "a<b" gives "ab".
            if (close != std::string::npos) i = close;
            continue;
        }
        if (typed[i] != '>') text += typed[i];
    }
    std::string kept;
    std::size_t chars = 0;
    const std::string trimmed(StringUtils::Trim(text));
    for (std::size_t pos = 0; pos < trimmed.size() && chars < kMaxName;) {
        const char32_t cp = StringUtils::DecodeUtf8(trimmed, pos);
        // Skipped characters don't count toward the limit, which is in code points, not bytes.
        if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0) || cp == 0x2028 || cp == 0x2029 || cp == 0xfffd) continue;
        StringUtils::AppendUtf8(kept, cp);
        ++chars;
    }
    // Cutting at the limit can leave a space at the end, so it trims again.
    return std::string(StringUtils::Trim(kept));
}

std::string PetDogRenameWindow::DefaultName() { return plottables::Expression("D1", data::PlotExpressionType::EN); }

void PetDogRenameWindow::OnInit() {
    if (auto* input = GetInputField("inputName")) {
        inputName = engine::Ref<engine::InputField>(input);
        input->SetCharacterLimit(static_cast<int>(kMaxName));
    }
    if (auto* b = GetButton("ContinueBtn")) {
        const engine::Ref<PetDogRenameWindow> self(this);
        b->onClick.Add([self] {
            if (self) self->OnContinueClickCB();
        });
    }
}

void PetDogRenameWindow::OnOpen() {
    if (!inputName) return;
    const bool stored = RecordManager::GetData(PlotData::Table).Contains("DogName");
    inputName->SetText(stored ? CleanName(RecordManager::GetStringRecord(PlotData::Table, "DogName", "")) : DefaultName());
}

void PetDogRenameWindow::OnContinueClickCB() {
    // Saved before closing, because the callback run by OnClose may already need the name.
    RecordManager::SaveRecord(PlotData::Table, "DogName", CleanName(inputName ? inputName->text() : std::string()));
    UIManager::CloseUIWindow(this);
}

void PetDogRenameWindow::OnClose() {
    // Emptied before the call, so a repeated close can't run it twice.
    if (auto done = std::exchange(closed, nullptr)) done();
}
