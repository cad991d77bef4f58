#pragma once
// Addresses and store ids the game talks to, kept out of the code in one
// shipped file, "Data/Config/GameSettings" (a JSON object of texts), so a
// build can point them elsewhere without a code change.
//
//   ipLookupAddress        the IP-geolocation service; the entry asks its "/json"
//   contentVersionAddress  the server of the story pack's version file; the
//                          first scene asks its "/family/version.json" (an
//                          https address; empty: no check, the local
//                          version stands)
//   winStarterPackId, winProPackId, winMasterPackId
//                          store product ids of the three packs the win
//                          window offers (the last part of an id is its
//                          price in cents)
//   storeProductPrefix     the first part of every store product id of the
//                          shop table ("<prefix>.<pack word>.<cents>")
//   storePackageName       the package a store receipt must name to be
//                          credited (also the app's id on its store page)
//   storeAddress           the store whose "/store/apps/details" page the
//                          rate buttons open (empty: they open nothing)
//   supportEmail, supportEmailIOS
//                          the support mail addresses (the second for
//                          iPhone builds)
//   feedbackSubject        the feedback mail's subject, before the app's
//                          version
//   socialAccountsFile     the desktop social stand-in's accounts (a file in
//                          the data folder, or an absolute path; missing:
//                          one local account of the install, no friends)
//   socialTokenKey         the key the stand-in's tokens are signed with, for
//                          installs that share a database server without
//                          users (16 to 128 letters and digits; empty: the
//                          server's key from the operator's login, else the
//                          install's own; see DBManager::CloudTokenKey)
//   socialPageAddress      the game's page on the social network (the like
//                          window opens it)
//   shareContentLink, shareContentTitle, shareContentDescription,
//   shareContentPicture    what a share posts
//
// The file is read once per runtime; a missing or malformed file is logged
// and every setting reads as empty, which switches its feature off.
#include <string>

class GameSettings {
public:
    static constexpr const char* Resource = "Data/Config/GameSettings";
    static constexpr const char* IpLookupAddress = "ipLookupAddress";
    static constexpr const char* ContentVersionAddress = "contentVersionAddress";
    static constexpr const char* WinStarterPackId = "winStarterPackId";
    static constexpr const char* WinProPackId = "winProPackId";
    static constexpr const char* WinMasterPackId = "winMasterPackId";

    // The setting's text, or "" when the file lacks it.
    static std::string Get(const std::string& key);
};
