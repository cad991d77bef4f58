/*
 * Turns lists of bare words into enums and into tables that pair each value with its own spelling,
 * so a value can be written out as text and found again from it. Each list is a macro that applies
 * whatever macro it is handed to its words. It is expanded once for the enumerators and once for
 * the table in EnumInfo, so the two cannot drift apart. MemberNamed walks that table for the way
 * back from text to value. Everything here is fixed at compile time, with no shared state and no
 * set-up call.
 */
#pragma once
// The enums of the three analytics channels. Their member names are sent as
// values, so the names below are part of what the analytics services read:
// never rename a member. Every enum counts from 0 in the order listed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "framework/Json.h"

// Gives one enumerator and its comma. A list has no separators of its own, so the comma has to
// come from here; the one left after the last member is legal in an enum.
#define SHOP_ENUM_MEMBER(n) n,
// Gives one table entry: X(launch) becomes the pair of E::launch and "launch". It compiles only
// where E names the enum, which the alias inside SHOP_ENUM_NAMES provides. The text is the
// member's exact spelling, case and underscores included, so respelling a word in a list changes
// the text paired with it too.
#define SHOP_ENUM_PAIR(n) std::pair<E, std::string_view>{E::n, #n},
// Writes the EnumInfo specialisation for an enum that already exists. Name is passed apart from
// Type because Type may be qualified, and stringising it would put the namespace into the text.
// The array takes its length from the list, so a list must hold at least one word. Expand it at
// global scope, and before any code uses EnumInfo for that type, since a specialisation may not
// follow its first implicit use.
#define SHOP_ENUM_NAMES(Type, Name, LIST)                                                \
    template <>                                                                          \
    struct EnumInfo<Type> {                                                              \
        using E = Type;                                                                  \
        static constexpr std::string_view name = Name;                                   \
        static constexpr std::pair<E, std::string_view> entries[] = {LIST(SHOP_ENUM_PAIR)}; \
    };
// Declares the enum and its table in one go. With ODADType the list gives interstitial = 0, video
// = 1 and fullvideo = 2, then three pairs in the same order. A word inserted in the middle of a
// list raises the number of each one after it while the names stay put, so code that keeps or
// compares the numbers is affected though code that uses names is not.
#define SHOP_NAMED_ENUM(Name, LIST)                            \
    enum class Name : std::int32_t { LIST(SHOP_ENUM_MEMBER) }; \
    SHOP_ENUM_NAMES(Name, #Name, LIST)

// ---- the partner channel ----
#define SHOP_EMEVENT(X)                                                                                  \
    X(launch) X(userexit) X(levelenter) X(levelresult) X(incentivead) X(shoppurchase) X(interstitialad) \
    X(success) X(failed) X(quit) X(revive_success) X(revive_failed) X(revive_quit) X(resget) X(resuse)
// In the shop's namespace: the framework has an EMEvent of its own with the
// one member it sends (launch), which ShopServices maps onto this one.
namespace shop {
// Written out by hand because SHOP_NAMED_ENUM would place the EnumInfo specialisation inside this
// namespace as well, where the language does not allow it. The values still come from the shared
// list: launch is 0 and resget is 13.
enum class EMEvent : std::int32_t { SHOP_EMEVENT(SHOP_ENUM_MEMBER) };
}
// Stands after the namespace has closed, so that the specialisation lands at global scope. The
// type is qualified but the name is given as plain "EMEvent", so the prefix stays out of the text.
SHOP_ENUM_NAMES(shop::EMEvent, "EMEvent", SHOP_EMEVENT)

#define SHOP_EMCOLUM(X)                                                                                    \
    X(model) X(level_id) X(level_event_count) X(level_fail_count) X(level_target) X(level_move_used)      \
    X(level_result) X(event_page) X(ads_type) X(ads_platform) X(ads_id) X(ads_status) X(purchase_id)      \
    X(purchase_handle) X(purchase_price) X(purchase_currency) X(dollar) X(purchase_order_id)              \
    X(level_time_used) X(level_extraprop_use) X(level_extramatch_use) X(res_type) X(res_source)           \
    X(res_handle) X(coins) X(prop_id) X(res_prop_num)
SHOP_NAMED_ENUM(EMColum, SHOP_EMCOLUM)

#define SHOP_ODRESOURCE(X)                                                                                   \
    X(coin_get_purchase) X(coin_get_signin) X(coin_get_lvbox) X(coin_get_starbox) X(coin_get_keybox)         \
    X(coin_get_vad) X(coin_get_cdkey) X(coin_get_teamhelp) X(coin_use_lifes) X(coin_use_props)               \
    X(coin_use_team) X(coin_use_revive) X(prop_get_purchase) X(prop_get_coincost) X(prop_get_fbfollow)       \
    X(prop_get_signin) X(prop_get_lvbox) X(prop_get_starbox) X(prop_get_keybox) X(prop_get_vad)              \
    X(prop_get_cdkey) X(prop_use_lv) X(piggybank) X(extralife_get_starbox) X(extralife_get_lvbox)            \
    X(extralife_get_vad) X(extralife_use_lv) X(decor_get_lv) X(decor_use_task) X(coin_get_dailytask)         \
    X(prop_get_dailytask) X(coin_get_sketching) X(coin_get_decoration) X(prop_get_sketching)                 \
    X(prop_get_recipe) X(prop_get_garden) X(prop_get_decoration) X(prop_get_checkerboard) X(coin_use_decoration)
SHOP_NAMED_ENUM(ODResource, SHOP_ODRESOURCE)

#define SHOP_ODADLOCALTION(X)                                                                                \
    X(vadsignin) X(vadplay) X(vadretey) X(vadfullstar) X(vadwinpool) X(vaddailylist) X(vadlvbox)             \
    X(vadstarbox) X(vadbuymoves) X(gameads) X(checkerboardads) X(InterstitialWin) X(InterstitialFail)        \
    X(InterstitialQuit) X(adsplot) X(vaddailytask) X(vadrecipe) X(vadonelive) X(none)
SHOP_NAMED_ENUM(ODAdLocaltion, SHOP_ODADLOCALTION)

#define SHOP_ODADTYPE(X) X(interstitial) X(video) X(fullvideo)
SHOP_NAMED_ENUM(ODADType, SHOP_ODADTYPE)

#define SHOP_ODADSTATE(X) \
    X(show_button) X(loadfail) X(show_ad) X(complete_ad) X(reward) X(close_ad) X(click_ad) X(exposure)
SHOP_NAMED_ENUM(ODADState, SHOP_ODADSTATE)

#define SHOP_ODPURCHASESTATE(X) X(launchpayment) X(quit) X(success) X(failed)
SHOP_NAMED_ENUM(ODPurchaseState, SHOP_ODPURCHASESTATE)

#define SHOP_ODPROPTYPE(X) X(Gold) X(Life) X(Prop) X(Ticket) X(piggybank) X(None)
SHOP_NAMED_ENUM(ODPropType, SHOP_ODPROPTYPE)

#define SHOP_LEVELMODEL(X) X(normal) X(champion) X(hard) X(superhard)
SHOP_NAMED_ENUM(LevelModel, SHOP_LEVELMODEL)

// ---- the Aliyun lines ----
#define SHOP_EMLEVELSTATE(X) X(enter) X(pause_quit_quit) X(win) X(fail) X(retry) X(retryad)
SHOP_NAMED_ENUM(EMLevelState, SHOP_EMLEVELSTATE)

#define SHOP_EMADTYPE(X) X(insertads) X(video) X(fullvideo)
SHOP_NAMED_ENUM(EMADType, SHOP_EMADTYPE)

#define SHOP_EMADPLATFORM(X) X(MoPub) X(QiXun) X(admob) X(facebook) X(none)
SHOP_NAMED_ENUM(EMADPlatform, SHOP_EMADPLATFORM)

#define SHOP_EMADSTATE(X) X(adsloading) X(loadfail) X(show) X(over) X(reward) X(close) X(click) X(exposure)
SHOP_NAMED_ENUM(EMADState, SHOP_EMADSTATE)

#define SHOP_EMLOGINSTATE(X) X(leavegame) X(entergame) X(opengame) X(startgame) X(exitgame)
SHOP_NAMED_ENUM(EMLoginState, SHOP_EMLOGINSTATE)

#define SHOP_EMEVENTTYPE(X)                                                                                   \
    X(piggbank) X(sign) X(freereward) X(challenge) X(limitedoffer) X(facebook) X(specialoffer) X(rateus)      \
    X(levelchest) X(starschest) X(xianshi) X(october1) X(october2) X(october3) X(october4) X(october5) X(october6)
SHOP_NAMED_ENUM(EMEventType, SHOP_EMEVENTTYPE)

#define SHOP_EMEVENTSTATE(X) X(popup) X(clickicon) X(receive) X(close)
SHOP_NAMED_ENUM(EMEventState, SHOP_EMEVENTSTATE)

#define SHOP_EMTEAMTYPE(X) \
    X(chick) X(search) X(edit) X(join) X(create) X(leave) X(kick) X(chat) X(report) X(asklife) X(help)
SHOP_NAMED_ENUM(EMTeamType, SHOP_EMTEAMTYPE)

#define SHOP_EMTEAMRANKTYPE(X) X(Click) X(Playersworld) X(PlayersLocal) X(Teams)
SHOP_NAMED_ENUM(EMTeamRankType, SHOP_EMTEAMRANKTYPE)

#define SHOP_EMCHRISTMASTYPE(X) X(Click) X(Select) X(Complete) X(Share) X(Gift)
SHOP_NAMED_ENUM(EMChristmasType, SHOP_EMCHRISTMASTYPE)

#define SHOP_EMPROPSGETLOCALTION(X)                                                                     \
    X(winfreeads) X(dailyrewards) X(levelchest) X(starschest) X(xianshi) X(coinsbuy) X(shopbuy)         \
    X(levegain) X(piggybank) X(freerewards) X(difficultypack) X(facebook) X(christmas) X(none)
SHOP_NAMED_ENUM(EMPropsGetLocaltion, SHOP_EMPROPSGETLOCALTION)

#define SHOP_EMUSEPROPLOCALTION(X) \
    X(prop1) X(prop2) X(prop3) X(prop4) X(prop5) X(prop6) X(buylife) X(buymove) X(leveconsume) X(none)
SHOP_NAMED_ENUM(EMUsePropLocaltion, SHOP_EMUSEPROPLOCALTION)

#define SHOP_EMPURCHASETYPE(X)                                                                                 \
    X(piggybank) X(package1) X(package2) X(package3) X(package4) X(package5) X(package6) X(coin1) X(coin2)     \
    X(coin3) X(coin4) X(coin5) X(coin6) X(SpecialOffer) X(LimitedOffer) X(october1) X(october2) X(october3)    \
    X(october4) X(october5) X(october6) X(Christmas_1) X(Christmas_2) X(Christmas_3) X(NewYear_1) X(NewYear_2) \
    X(NewYear_3)
SHOP_NAMED_ENUM(EMPurchaseType, SHOP_EMPURCHASETYPE)

#define SHOP_EMPURCHASESTATE(X) X(launchpayment) X(closepayment) X(paymentsuccessful) X(paymentfailure)
SHOP_NAMED_ENUM(EMPurchaseState, SHOP_EMPURCHASESTATE)

// ---- the advert places ----
#define SHOP_EMADLOCALTION(X)                                                                                  \
    X(signday) X(freelife) X(playgamebooster) X(rePlaygamebooster) X(buymoves) X(vadwinpool) X(winfreestars)   \
    X(winpropprop1) X(winpropprop2) X(winpropprop3) X(winpropprop4) X(winpropprop5) X(winpropprop6)            \
    X(winproppropcoins1) X(winproppropcoins2) X(winproppropcoins3) X(winproppropcoins4) X(winpropproplife)     \
    X(vaddailylist) X(adswindows1_1) X(adswindows1_2) X(adswindows1_3) X(adswindows2_1) X(adswindows2_2)       \
    X(adswindows2_3) X(adswindows3_1) X(adswindows3_2) X(adswindows3_3) X(gameads) X(checkerboardads) X(chest1) \
    X(chest2) X(InterstitialWin) X(InterstitialFail) X(InterstitialQuit) X(adsplot) X(vaddailytask)           \
    X(vadrecipe) X(vadonelive) X(none)
SHOP_NAMED_ENUM(EMAdLocaltion, SHOP_EMADLOCALTION)

namespace shop {

// The member named exactly `name`; nullopt for any other text (numbers too:
// callers hand names, and a number would not be a name the services know).
template <class E>
    requires NamedEnum<E>
std::optional<E> MemberNamed(std::string_view name) {
    // Compares in list order and is case-sensitive: for EMLevelState, "win" passes enter and
    // pause_quit_quit and returns the third member, value 2, while "Win" matches nothing. An enum
    // cannot declare a name twice, so the first match is the only one.
    for (const auto& [v, n] : EnumInfo<E>::entries)
        if (n == name) return v;
    // Reached for empty text, another case or digits such as "2". Callers must test the optional
    // itself: a found member may have value 0, and the text "none" is a real member of some enums,
    // such as EMADPlatform, not a miss.
    return std::nullopt;
}

}  // namespace shop
