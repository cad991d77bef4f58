#pragma once
// The social layer's start-up: its component types, and the team feature
// registered for the lobby's team page.
namespace social {

void RegisterSocialComponents();
// Registers the team page with the lobby; the gateway object is made by
// DBManager::Init once the first scene has loaded.
void RegisterServices();

}  // namespace social
