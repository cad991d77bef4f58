#include "social/SocialStart.h"

#include "engine/ComponentRegistry.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "events/EventsSocial.h"
#include "framework/UIManager.h"
#include "lobby/LobbyServices.h"
#include "platform/SocialSdk.h"
#include "shop/AndroidManager.h"
#include "shop/ShopLoadingWindow.h"
#include "social/ChatView.h"
#include "social/CreateTeamManager.h"
#include "social/CreateTeamView.h"
#include "social/DBManager.h"
#include "social/MessageItem.h"
#include "social/MessageItem3.h"
#include "social/FacebookManager.h"
#include "social/FacebookWindows.h"
#include "social/LeaderboardManager.h"
#include "social/SocialServices.h"
#include "social/MyTeamManager.h"
#include "social/TeamItem.h"
#include "social/TeamManager.h"
#include "social/TeamWindows.h"

namespace social {
namespace {

engine::Transform* FindByName(engine::Transform* t, const std::string& name) {
    if (!t) return nullptr;
    if (t->gameObject()->name() == name) return t;
    for (int i = 0; i < t->childCount(); ++i)
        if (auto* found = FindByName(t->GetChild(i), name)) return found;
    return nullptr;
}

// The team page: its panels and controller are put on the lobby's page and
// the start-up chain begins.
class TeamPage : public LobbyTeam {
public:
    void InitTeamManager(engine::GameObject* lobbyRoot) override {
        DBManager::Init();
        engine::Transform* page = FindByName(lobbyRoot ? lobbyRoot->transform() : nullptr, "TeamPage");
        if (!page) {
            engine::Log::Warning("team page: the lobby has no object ->TeamPage<-");
            return;
        }
        engine::GameObject* panels = engine::Instantiate(TeamManager::PanelsTemplate, page);
        TeamManager* manager = panels ? panels->GetComponent<TeamManager>() : nullptr;
        if (!manager) {
            engine::Log::Error(std::string("team page: template ->") + TeamManager::PanelsTemplate +
                               "<- has no TeamManager");
            return;
        }
        // The rank page waits for the team start-up, so it is tied to it
        // before the chain begins.
        InitRankPage(lobbyRoot);
        manager->InitTeamManager();
    }
};

// The database's blocking calls wait behind the shop's loading veil; each
// call gets a ticket so that its timer or late answer closes only the veil
// it opened, never one opened after it.
class ShopVeil : public SocialVeil {
public:
    std::uint64_t Open() override {
        auto* veil = dynamic_cast<ShopLoadingWindow*>(UIManager::OpenUIWindow("ShopLoadingWindow"));
        if (!veil) return 0;
        veil->ticket = ++last_;
        return veil->ticket;
    }
    std::uint64_t Current() override {
        const ShopLoadingWindow* veil = ShopLoadingWindow::Top();
        return veil ? veil->ticket : 0;
    }
    void Close(std::uint64_t ticket) override {
        if (ticket != 0 && ticket == Current()) CloseShopLoadingVeil();
    }

private:
    std::uint64_t last_ = 0;
};

// The like and share windows open for real; every other name goes on to
// the windows service that was there before.
class SocialWindows : public LobbyWindows {
public:
    explicit SocialWindows(std::shared_ptr<LobbyWindows> next) : next_(std::move(next)) {}
    void Open(const std::string& windowName) override {
        if (windowName == "FacebookLikeWindow") {
            UIManager::OpenUIWindow<FacebookLikeWindow>();
            return;
        }
        if (windowName == "FacebookShareWindow") {
            UIManager::OpenUIWindow<FacebookShareWindow>();
            return;
        }
        if (next_) next_->Open(windowName);
        else LobbyWindows::Open(windowName);
    }
    void OpenTreasureChest(std::int32_t chestType) override {
        if (next_) next_->OpenTreasureChest(chestType);
        else LobbyWindows::OpenTreasureChest(chestType);
    }

private:
    std::shared_ptr<LobbyWindows> next_;
};

}  // namespace

void RegisterSocialComponents() {
    engine::ComponentRegistry::Register<DBManager>("DBManager");
    engine::ComponentRegistry::Register<FacebookManager>("FacebookManager");
    engine::ComponentRegistry::Register<FacebookLikeWindow>("FacebookLikeWindow");
    engine::ComponentRegistry::Register<FacebookShareWindow>("FacebookShareWindow");
    RegisterLeaderboardComponents();
    engine::ComponentRegistry::Register<TeamManager>("TeamManager");
    engine::ComponentRegistry::Register<CreateTeamManager>("CreateTeamManager");
    engine::ComponentRegistry::Register<CreateTeamView>("CreateTeamView");
    engine::ComponentRegistry::Register<TeamItem>("TeamItem");
    engine::ComponentRegistry::Register<MyTeamManager>("MyTeamManager");
    engine::ComponentRegistry::Register<RandomTeamView>("RandomTeamView");
    engine::ComponentRegistry::Register<SearchTeamView>("SearchTeamView");
    engine::ComponentRegistry::Register<ChatView>("ChatView");
    engine::ComponentRegistry::Register<MessageItem>("MessageItem");
    engine::ComponentRegistry::Register<MessageItem2>("MessageItem2");
    engine::ComponentRegistry::Register<MessageItem3>("MessageItem3");
    RegisterTeamWindows();
}

void RegisterServices() {
    LobbyServices::SetTeam(std::make_shared<TeamPage>());
    SocialServices::SetVeil(std::make_shared<ShopVeil>());
    RegisterCloudCopy();
    // The pet's and Christmas's shares go out through the social network;
    // what pays is decided by the same rule as our own share window.
    events::SetShareLink([](const events::ShareLinkRequest& req, events::ShareLinkDone done) {
        platform::Social::Share({req.contentAddress, req.title, req.description, req.pictureAddress},
                                [done = std::move(done)](bool, const platform::SocialShareResult& r) {
                                    events::ShareLinkResult out;
                                    out.cancelled = r.cancelled;
                                    out.error = r.error;
                                    out.postId = r.postId;
                                    done(out);
                                });
    });
    // Only once per runtime: a second registration would put us in front
    // of ourselves.
    if (!dynamic_cast<SocialWindows*>(&LobbyServices::Windows()))
        LobbyServices::SetWindows(std::make_shared<SocialWindows>(LobbyServices::WindowsShared()));
}

}  // namespace social
