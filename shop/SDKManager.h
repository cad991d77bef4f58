#pragma once
// The kept service objects of the Android side. Init makes, in this order,
// "GoogleIAP", "AndroidManager", "IOSManager", "ADAgent" (which also carries
// the social SDK's start-up component FacebookMgr), "AdsSdkMgr", an empty
// "FacebookMgr" that the first scene change drops, and "AIHelpMgr"; each
// kept one carries the component of its name and lives to the end of the
// runtime. The object names are the addresses of the native messages.
class SDKManager {
public:
    // After the first scene has loaded; once per runtime, later calls do nothing.
    static void Init();
    // Always false: no channel is switched off as a whole.
    static bool IsCloseAllSDK() { return false; }
};

// Registers the shop's component types for templates.
void RegisterShopComponents();
