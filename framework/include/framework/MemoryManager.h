#pragma once
// The memory manager's per-frame step (a preload queue that nothing fills in
// this game) and the developer's "free memory" action.
class MemoryManager {
public:
    // Subscribes the per-frame step to ApplicationManager::s_OnAppFrame.
    static void Init();
    static void Update();
    // Dispatches MemoryEvent::FreeHeapMemory and empties the caches of the
    // table reader, the config reader and the record store (the developer key).
    static void FreeHeapMemory();
};
